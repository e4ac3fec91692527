/* Schema 7.2, step 2: the views. Each user sees only what the access masks allow: the
   user-data views show the connected user's own rows, the edit views the shared items the
   user may read, and the full views join both. */
CREATE VIEW CONTACTUSERDATAVIEW AS
select * from ContactUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW GROUPUSERDATAVIEW AS
select * from GroupUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW NOTEUSERDATAVIEW AS
select * from NoteUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW NOTETABUSERDATAVIEW AS
select * from NoteTabUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW NOTETREEUSERDATAVIEW AS
select * from NoteTreeUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PASSENTRYUSERDATAVIEW AS
select * from PassEntryUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PASSGROUPUSERDATAVIEW AS
select * from PassGroupUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW REMINDERUSERDATAVIEW AS
select * from ReminderUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW TODOUSERDATAVIEW AS
select * from ToDoUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW TODOLISTUSERDATAVIEW AS
select * from ToDoListUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW CONTACTFIELDUSERDATAVIEW AS
select * from ContactFieldUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW TASKFIELDUSERDATAVIEW AS
select * from TaskFieldUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PASSENTRYFIELDUSERDATAVIEW AS
select * from PassEntryFieldUserData where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PARAMVIEW AS
select * from Params where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PARAM2VIEW AS
select * from Params2 where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW VIEWPARAMVIEW AS
select * from ViewParams where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW FIELDEDITVIEW AS
select * from Fields where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW SYNCINFOVIEW AS
select * from SyncInfo where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW TEMPLATEVIEW AS
select * from Templates where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW THREADVIEW AS
select * from Threads where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW PGPKEYVIEW AS
select * from PGPKeys where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MESSAGEVIEW AS
select * from Messages where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MESSAGEEMAILVIEW AS
select * from MessageEmails where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW RECEIVEDMESSAGEVIEW AS
select * from ReceivedMessages where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILACCOUNTVIEW AS
select * from MailAccounts where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILFOLDERVIEW AS
select * from MailFolders where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILIDENTITYVIEW AS
select * from MailIdentities where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILSMTPSERVERVIEW AS
select * from MailSMTPServers where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILRULEVIEW AS
select * from MailRules where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILRULECONDITIONVIEW AS
select * from MailRuleConditions where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW MAILRULEACTIONVIEW AS
select * from MailRuleActions where (select idUser from Users where Name=USER)=idUser;
CREATE VIEW CONTACTEDITVIEW AS
select * from Contacts where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW GROUPEDITVIEW AS
select * from Groups where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW NOTEEDITVIEW AS
select * from Notes where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW NOTETABEDITVIEW AS
select * from NoteTabs where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW TASKEDITVIEW AS
select * from Tasks where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW TODOEDITVIEW AS
select * from ToDos where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW PASSENTRYEDITVIEW AS
select * from PassEntries where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW PASSGROUPEDITVIEW AS
select * from PassGroups where Status=0 and (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW NOTETREEEDITVIEW AS
select * from NoteTrees where (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW TODOLISTEDITVIEW AS
select * from ToDoLists where (ReadAccess=-1 or BIN_AND(ReadAccess,(select ReadAccessMask from Users where Name=USER))<>0) or (select idUser from Users where Name=USER)=idEditor or (select FullAccess from Users where Name=USER)=1;
CREATE VIEW REMINDEREDITVIEW AS
select * from Reminders R where exists(select 1 from TaskEditView T where T.idTask=R.idTask and T.Status=0) or exists(select 1 from ToDoEditView D where D.idToDo=R.idTask and D.Status=0) or exists(select 1 from ContactEditView C where C.idContact=R.idTask and C.Status=0) or exists(select 1 from GroupEditView G where G.idContact=R.idTask and G.Status=0);
CREATE VIEW REMINDERACTIVEVIEW AS
select * from ReminderEditView R where not exists(select 1 from ReminderUserDataView U where U.idReminder=R.idReminder and U.Status in (1,2));
CREATE VIEW CONTACTFULLVIEW AS
select C.*, U.SELPAGE from ContactEditView C left join ContactUserDataView U on U.idContact=C.idContact;
CREATE VIEW GROUPFULLVIEW AS
select C.*, U.GROUPINDEX, U.EXPANDED from GroupEditView C left join GroupUserDataView U on U.idContact=C.idContact;
CREATE VIEW NOTEFULLVIEW AS
select N.*, U.EXPANDED, U.SELECTEDTAB, U.NOTEINDEX, U.STICKY, U.STRECT, U.STCOLOR, U.STONTOP from NoteEditView N left join NoteUserDataView U on U.idNote=N.idNote;
CREATE VIEW NOTETABFULLVIEW AS
select T.*, U.CARPOS, U.TABINDEX from NoteTabEditView T left join NoteTabUserDataView U on U.idNoteTab=T.idNoteTab;
CREATE VIEW NOTETREEFULLVIEW AS
select T.*, U.SELECTEDNOTE, U.TREEINDEX from NoteTreeEditView T left join NoteTreeUserDataView U on U.idNoteTree=T.idNoteTree;
CREATE VIEW TASKFULLVIEW AS
select T.*, R.IDREMINDER, R.SHOWTIME, R.SOUNDTYPE, R.SOUNDFILE, R.MESSAGETYPE, R.MESSAGETEXT, R.RUNPROGRAM from TaskEditView T left join ReminderActiveView R on R.idReminder=(select first 1 A.idReminder from ReminderActiveView A where A.idTask=T.idTask order by A.ShowTime,A.idReminder);
CREATE VIEW TODOFULLVIEW AS
select T.*, U.EXPANDED, U.TODOINDEX, R.IDREMINDER, R.SHOWTIME, R.SOUNDTYPE, R.SOUNDFILE, R.MESSAGETYPE, R.MESSAGETEXT, R.RUNPROGRAM from ToDoEditView T left join ToDoUserDataView U on U.idToDo=T.idToDo left join ReminderActiveView R on R.idReminder=(select first 1 A.idReminder from ReminderActiveView A where A.idTask=T.idToDo order by A.ShowTime,A.idReminder);
CREATE VIEW TODOLISTFULLVIEW AS
select L.*, U.SELECTEDTODO, U.LISTINDEX from ToDoListEditView L left join ToDoListUserDataView U on U.idToDoList=L.idToDoList;
CREATE VIEW PASSENTRYFULLVIEW AS
select P.*, U.SELPAGE from PassEntryEditView P left join PassEntryUserDataView U on U.idPassEntry=P.idPassEntry;
CREATE VIEW PASSGROUPFULLVIEW AS
select P.*, U.GROUPINDEX, U.EXPANDED from PassGroupEditView P left join PassGroupUserDataView U on U.idPassGroup=P.idPassGroup;
CREATE VIEW CONTACTFIELDFULLVIEW AS
select F.*, coalesce(U.FieldIndex,F.DefFieldIndex) as FIELDINDEX from ContactFields F left join ContactFieldUserDataView U on U.idField=F.idField;
CREATE VIEW TASKFIELDFULLVIEW AS
select F.*, U.FIELDINDEX from TaskFields F left join TaskFieldUserDataView U on U.idField=F.idField;
CREATE VIEW PASSENTRYFIELDFULLVIEW AS
select F.*, coalesce(U.FieldIndex,F.DefFieldIndex) as FIELDINDEX from PassEntryFields F left join PassEntryFieldUserDataView U on U.idField=F.idField;
CREATE VIEW FIELDFULLVIEW AS
select coalesce(U.idTable,D.idTable) as IDTABLE, coalesce(U.idParent,D.idParent) as IDPARENT, coalesce(U.idField,D.idField) as IDFIELD, U.VISIBLE, U.WIDTH, U.FIELDINDEX, D.Visible as DEFVISIBLE, D.Width as DEFWIDTH, D.FieldIndex as DEFFIELDINDEX from (select * from Fields where idUser=-1) D full outer join FieldEditView U on U.idTable=D.idTable and U.idField=D.idField and U.idParent=D.idParent;
CREATE VIEW REMINDERFULLVIEW AS
select R.IDREMINDER, R.IDTASK, R.ITEMTYPE, R.IDFIELD, R.SHOWTIME as REMSHOWTIME, R.SOUNDTYPE, R.SOUNDFILE, R.MESSAGETYPE, R.MESSAGETEXT, R.RUNPROGRAM, U.SHOWTIME, U.STATUS, U.REMINDIN from ReminderEditView R left join ReminderUserDataView U on U.idReminder=R.idReminder;
CREATE VIEW ATTACHMENTNAMEVIEW AS
select idAttachment,idParent,LastChanged,FileName from Attachments;
CREATE VIEW ATTACHMENTFULLVIEW AS
select cast(0 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join ContactEditView O on O.idContact=A.idParent
union all select cast(1 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join GroupEditView O on O.idContact=A.idParent
union all select cast(2 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join NoteEditView O on O.idNote=A.idParent
union all select cast(3 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join TaskEditView O on O.idTask=A.idParent
union all select cast(4 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join ToDoEditView O on O.idToDo=A.idParent
union all select cast(7 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idUser as smallint) as IDEDITOR, cast(0 as bigint) as WRITEACCESS, cast(0 as smallint) as STATUS from Attachments A join MessageView O on O.idMessage=A.idParent
union all select cast(10 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join PassEntryEditView O on O.idPassEntry=A.idParent
union all select cast(11 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idEditor as smallint) as IDEDITOR, cast(O.WriteAccess as bigint) as WRITEACCESS, cast(O.Status as smallint) as STATUS from Attachments A join PassGroupEditView O on O.idPassGroup=A.idParent
union all select cast(14 as smallint) as ITEMTYPE, A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(O.idUser as smallint) as IDEDITOR, cast(0 as bigint) as WRITEACCESS, cast(0 as smallint) as STATUS from Attachments A join MailIdentityView O on O.idIdentity=A.idParent
union all select cast(null as smallint), A.IDATTACHMENT, A.IDPARENT, A.LASTCHANGED, A.FILENAME, A.DATA, cast(-A.idParent as smallint), cast(0 as bigint), cast(0 as smallint) from Attachments A where A.idParent<0 and A.idParent=-(select idUser from Users where Name=USER);
CREATE VIEW ATTACHMENTEDITVIEW AS
select * from Attachments where idAttachment in(select idAttachment from AttachmentFullView);
CREATE VIEW TRASHVIEW AS
select cast(0 as smallint) as ITEMTYPE, idContact as IDITEM, cast(0 as bigint) as IDPARENT, Subject as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from ContactEditView where Status<>0
union all select cast(1 as smallint) as ITEMTYPE, idContact as IDITEM, idParent as IDPARENT, Subject as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from GroupEditView where Status<>0
union all select cast(2 as smallint) as ITEMTYPE, idNote as IDITEM, idParent as IDPARENT, Title as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from NoteEditView where Status<>0
union all select cast(3 as smallint) as ITEMTYPE, idTask as IDITEM, idParent as IDPARENT, Title as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from TaskEditView where Status<>0
union all select cast(4 as smallint) as ITEMTYPE, idToDo as IDITEM, idParent as IDPARENT, Title as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from ToDoEditView where Status<>0
union all select cast(10 as smallint) as ITEMTYPE, idPassEntry as IDITEM, cast(0 as bigint) as IDPARENT, Subject as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from PassEntryEditView where Status<>0
union all select cast(11 as smallint) as ITEMTYPE, idPassGroup as IDITEM, idParent as IDPARENT, Subject as SUBJECT, DELETED, PATH, IDEDITOR, LASTCHANGED from PassGroupEditView where Status<>0;
CREATE VIEW USERVIEW AS
select Name,UserMask,FullName from Users where UserActive=1;
COMMIT;
