/*
 * Holds the constant per-kind names in two arrays indexed by the numeric value of TItemType: the
 * columns and views for SQL, and the words for messages. Both lookups check the value first and
 * fall back to a neutral answer, so neither fails on an unknown kind. The arrays are tied to the
 * enum only by position: a new kind needs its enum value, a higher kItemTypeCount and an entry at
 * the same position in each array.
 */
#include "items/ItemTypes.h"

namespace kivo {

// The position alone decides which kind an entry serves: itTask is 3, so it reads the fourth entry
// and gets "tasks" and "idTask". That is why itMailAccount keeps an empty entry; without it
// itPassEntry, value 10, would read the names of itPassGroup. Members left out of an entry are
// empty, so test a name before building SQL from it: itMailFolder has no IdColumn and itAttachment
// no FullView. A LinkWord does not identify one kind, as "contacts" and "passwords" each serve
// two. The reference stays valid after the call, since the table is static.
const TItemKindInfo& ItemKindInfo(TItemType kind) {
    // One entry per kind, in the order of TItemType.
    static const TItemKindInfo table[kItemTypeCount] = {
        // itContact
        {.LinkWord = "contacts",
         .IdColumn = "idContact",
         .EditView = "ContactEditView",
         .FullView = "ContactFullView C",
         .InfoView = "ContactEditView"},
        // itContGroup
        {.LinkWord = "contacts",
         .IdColumn = "idContact",
         .ParentColumn = "idParent",
         .EditView = "GroupEditView",
         .FullView = "GroupFullView C",
         .InfoView = "GroupEditView"},
        // itNote
        {.LinkWord = "notes",
         .IdColumn = "idNote",
         .ParentColumn = "idParent",
         .EditView = "NoteEditView",
         .FullView = "NoteFullView",
         .InfoView = "NoteFullView",
         .LoadFields = "idNote,idParent,idNoteTree,Created,LastChanged,Title,Expanded,IconIndex,SelectedTab,NoteIndex,"
                       "idEditor,ReadAccess,WriteAccess,Tags"},
        // itTask
        {.LinkWord = "tasks",
         .IdColumn = "idTask",
         .ParentColumn = "idParent",
         .EditView = "TaskEditView",
         .FullView = "TaskFullView",
         .InfoView = "TaskFullView"},
        // itToDo
        {.LinkWord = "todos",
         .IdColumn = "idToDo",
         .ParentColumn = "idParent",
         .EditView = "ToDoEditView",
         .FullView = "ToDoFullView",
         .InfoView = "ToDoFullView"},
        // itAttachment
        {.IdColumn = "idAttachment",
         .ParentColumn = "idParent",
         .EditView = "AttachmentEditView",
         .InfoView = "AttachmentFullView"},
        // itNoteTab
        {.IdColumn = "idNoteTab",
         .ParentColumn = "idNote",
         .EditView = "NoteTabEditView",
         .FullView = "NoteTabFullView",
         .InfoView = "NoteTabEditView",
         .LoadFields = "idNoteTab,LastChanged,Name,Text,FormatedText,CarPos,Color,TabIndex,idEditor,ReadAccess,"
                       "WriteAccess,Text2"},
        // itMessage
        {.LinkWord = "mails",
         .IdColumn = "idMessage",
         .EditView = "MessageView",
         .FullView = "MessageView",
         .InfoView = "MessageView"},
        // itMailFolder
        {.FullView = "MailFolderView",
         .LoadFields = "idFolder,idParent,LastChanged,Name,FolderIndex,Expanded,SyncType,InToday"},
        // itMailAccount: no names
        {},
        // itPassEntry
        {.LinkWord = "passwords",
         .IdColumn = "idPassEntry",
         .EditView = "PassEntryEditView",
         .FullView = "PassEntryFullView",
         .InfoView = "PassEntryEditView",
         .LoadFields =
             "idPassEntry,Created,LastChanged,Subject,FieldsData,idEditor,ReadAccess,WriteAccess,FieldsData2,Tags"},
        // itPassGroup
        {.LinkWord = "passwords",
         .IdColumn = "idPassGroup",
         .ParentColumn = "idParent",
         .EditView = "PassGroupEditView",
         .FullView = "PassGroupFullView",
         .InfoView = "PassGroupEditView",
         .LoadFields =
             "idPassGroup,idParent,Created,LastChanged,Subject,IconIndex,Expanded,GroupIndex,idEditor,ReadAccess,"
             "WriteAccess"},
        // itNoteTree
        {.IdColumn = "idNoteTree",
         .EditView = "NoteTreeEditView",
         .FullView = "NoteTreeFullView",
         .InfoView = "NoteTreeEditView",
         .LoadFields = "idNoteTree,LastChanged,Name,Color,SelectedNote,TreeIndex,idEditor,ReadAccess,WriteAccess"},
        // itToDoList
        {.IdColumn = "idToDoList",
         .EditView = "ToDoListEditView",
         .FullView = "ToDoListFullView",
         .InfoView = "ToDoListEditView"},
        // itMailIdentity
        {.IdColumn = "idIdentity",
         .FullView = "MailIdentityView",
         .InfoView = "MailIdentityView",
         .LoadFields = "idIdentity,idAccount,LastChanged,UserName,Organization,Email,Reply,Signature,SignatureHTML"},
        // itSMTPServer
        {.IdColumn = "idServer",
         .FullView = "MailSMTPServerView",
         .InfoView = "MailSMTPServerView",
         .LoadFields = "idServer,LastChanged,Server,Port,SSL,Login"},
    };
    // Static because the function returns a reference; a local record would be gone by the time
    // the caller read it.
    static const TItemKindInfo none;
    // The enum is a uint8_t underneath, so a number cast from stored data can be, say, 200; the
    // check keeps it from indexing past the 16 entries.
    return IsKnownItemType(kind) ? table[kind] : none;
}

QString ItemTypeName(TItemType kind) {
    // Same order as the enum: value 12 gives "note tree". A list one name short would still
    // compile and leave a null pointer at the end.
    static const char* const names[kItemTypeCount] = {
        "contact",   "contact group", "note",          "task",         "to-do",          "attachment",
        "note tab",  "message",       "mail folder",   "mail account", "password entry", "password group",
        "note tree", "to-do list",    "mail identity", "SMTP server"};
    return IsKnownItemType(kind) ? QString::fromLatin1(names[kind]) : QStringLiteral("item");
}

}  // namespace kivo
