/* 3.0: to-do lists. The lists get their access masks with 3.2; the to-dos get their list from the
   chain right after this script (and NOT NULL with 3.1, once every to-do has one). */
ENSURE TABLE TODOLISTS WITHOUT READACCESS, WRITEACCESS;
ENSURE TABLE TODOLISTUSERDATA;
ENSURE COLUMN TODOS.IDLIST;
ENSURE INDEX TODOS_IDX5;
ENSURE COLUMN SYNCINFO.TAG;
