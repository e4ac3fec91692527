/* 3.1: note icons, the right to edit them, the icon of a note; every to-do is in a list now. */
ENSURE TABLE NOTEICONS;
ENSURE COLUMN USERS.EDITNOTEICON;
ENSURE COLUMN NOTES.ICONINDEX;
ENSURE COLUMN TODOS.IDLIST;
