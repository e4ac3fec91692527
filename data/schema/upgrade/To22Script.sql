/* 2.2: longer programs to run at a reminder, the order of to-dos per user, two column layouts. */
ALTER TABLE REMINDERS ALTER RUNPROGRAM TYPE VARCHAR(200);
ENSURE COLUMN TODOUSERDATA.TODOINDEX;
ENSURE ROWS FIELDS WHERE IDFIELD IN (311, 312);
