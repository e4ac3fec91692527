/* A 5.8 database with index columns of messages was left by an upgrade that did not finish: the
   columns go, and the next script makes them again, empty. */
DROP INDEX MESSAGES_IDX3;
DROP INDEX MESSAGES_IDX4;
ALTER TABLE MESSAGES DROP IDMESSAGESTR;
ALTER TABLE MESSAGES DROP IDTHREAD;
ALTER TABLE MESSAGES DROP MDNSENT;
