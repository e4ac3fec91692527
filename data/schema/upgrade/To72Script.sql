/* 7.2: named per-user settings, reminders of contact fields, what a task field belongs to, the
   snooze of a reminder, and the table the triggers mark their own writes in. */
ENSURE TABLE PARAMS2;
ENSURE COLUMN REMINDERS.IDFIELD;
ENSURE COLUMN REMINDERUSERDATA.REMINDIN;
ENSURE COLUMN TASKFIELDS.ITEMTYPE;
ENSURE TABLE SYSTEMWRITES;
