/* 4.2: the values a contact field offers, and the text ID of a sync record (named IDSTR from
   6.5 on). */
ENSURE COLUMN CONTACTFIELDS.FIELDVALUES;
ALTER TABLE SYNCINFO ADD IDSTRD VARCHAR(255);
