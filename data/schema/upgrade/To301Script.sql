/* 3.0.1: groups of collected addresses are no longer kept, with the rows that belonged to them. */
DELETE FROM GROUPUSERDATA WHERE IDCONTACT IN (SELECT IDCONTACT FROM GROUPS WHERE COLLADR=1);
DELETE FROM GROUPS WHERE COLLADR=1;
