#include "items/ItemTypes.h"

#include <array>

namespace kivo {

namespace {

TItemKindInfo kind(const char* linkWord, const char* idColumn, const char* parentColumn, const char* editView,
                   const char* fullView, const char* infoView, const char* loadFields) {
    return {QString::fromLatin1(linkWord),  QString::fromLatin1(idColumn), QString::fromLatin1(parentColumn),
            QString::fromLatin1(editView),  QString::fromLatin1(fullView), QString::fromLatin1(infoView),
            QString::fromLatin1(loadFields)};
}

const std::array<TItemKindInfo, kItemTypeCount>& kindTable() {
    static const std::array<TItemKindInfo, kItemTypeCount> table = {
        kind("contacts", "idContact", "", "ContactEditView", "ContactFullView C", "ContactEditView",
             "C.idContact,Created,LastChanged,Subject,FieldsData,Picture,idEditor,ReadAccess,WriteAccess,"
             "FieldsData2,Tags"),
        kind("contacts", "idContact", "idParent", "GroupEditView", "GroupFullView C", "GroupEditView",
             "C.idContact,Created,LastChanged,Subject,FieldsData,Picture,idEditor,ReadAccess,WriteAccess,"
             "FieldsData2,Tags,idParent,GroupIndex,Expanded"),
        kind("notes", "idNote", "idParent", "NoteEditView", "NoteFullView", "NoteFullView",
             "idNote,idParent,idNoteTree,Created,LastChanged,Title,Expanded,IconIndex,SelectedTab,NoteIndex,"
             "idEditor,ReadAccess,WriteAccess,Tags"),
        kind("tasks", "idTask", "idParent", "TaskEditView", "TaskFullView", "TaskFullView",
             "idTask,idParent,Created,LastChanged,StartTime,EndTime,Title,Location,Text,Priority,Completion,"
             "Exclusive,Repeating,AllDay,Completed,Category,idContact,idField,idEditor,ReadAccess,WriteAccess,"
             "Text2,Tags,FieldsData,FieldsData2,idReminder,ShowTime,SoundType,SoundFile,MessageType,"
             "MessageText,RunProgram"),
        kind("todos", "idToDo", "idParent", "ToDoEditView", "ToDoFullView", "ToDoFullView",
             "idToDo,idParent,idList,Created,LastChanged,Title,Text,StartTime,EndTime,Location,Priority,"
             "Completion,Completed,Category,Expanded,ToDoIndex,ShowInSch,idEditor,ReadAccess,WriteAccess,Text2,"
             "Tags,FieldsData,FieldsData2,idReminder,ShowTime,SoundType,SoundFile,MessageType,MessageText,"
             "RunProgram"),
        kind("", "idAttachment", "idParent", "AttachmentEditView", "", "AttachmentFullView", ""),
        kind("", "idNoteTab", "idNote", "NoteTabEditView", "NoteTabFullView", "NoteTabEditView",
             "idNoteTab,LastChanged,Name,Text,FormatedText,CarPos,Color,TabIndex,idEditor,ReadAccess,WriteAccess,"
             "Text2"),
        kind("mails", "idMessage", "", "MessageView", "MessageView", "MessageView",
             "idMessage,idParent,idFolder,idAccount,Created,Subject,LastChanged,Sent,Received,Status,Unread,"
             "MsgSize,CharSet,char_length(Body),Flagged,Tags,PGPFlags,MDNSent,idMessageStr,idThread"),
        kind("", "", "", "", "MailFolderView", "",
             "idFolder,idParent,LastChanged,Name,FolderIndex,Expanded,SyncType,InToday"),
        kind("", "", "", "", "", "", ""),
        kind("passwords", "idPassEntry", "", "PassEntryEditView", "PassEntryFullView", "PassEntryEditView",
             "idPassEntry,Created,LastChanged,Subject,FieldsData,idEditor,ReadAccess,WriteAccess,FieldsData2,"
             "Tags"),
        kind("passwords", "idPassGroup", "idParent", "PassGroupEditView", "PassGroupFullView", "PassGroupEditView",
             "idPassGroup,idParent,Created,LastChanged,Subject,IconIndex,Expanded,GroupIndex,idEditor,ReadAccess,"
             "WriteAccess"),
        kind("", "idNoteTree", "", "NoteTreeEditView", "NoteTreeFullView", "NoteTreeEditView",
             "idNoteTree,LastChanged,Name,Color,SelectedNote,TreeIndex,idEditor,ReadAccess,WriteAccess"),
        kind("", "idToDoList", "", "ToDoListEditView", "ToDoListFullView", "ToDoListEditView",
             "idToDoList,LastChanged,Name,Color,SelectedToDo,ListIndex,idEditor,ReadAccess,WriteAccess"),
        kind("", "idIdentity", "", "", "MailIdentityView", "MailIdentityView",
             "idIdentity,idAccount,LastChanged,UserName,Organization,Email,Reply,Signature,SignatureHTML"),
        kind("", "idServer", "", "", "MailSMTPServerView", "MailSMTPServerView",
             "idServer,LastChanged,Server,Port,SSL,Login"),
    };
    return table;
}

}  // namespace

const TItemKindInfo& ItemKindInfo(TItemType kind) {
    static const TItemKindInfo none;
    return IsKnownItemType(kind) ? kindTable()[kind] : none;
}

QString ItemTypeName(TItemType kind) {
    static const char* const names[kItemTypeCount] = {
        "contact",   "contact group", "note",          "task",         "to-do",          "attachment",
        "note tab",  "message",       "mail folder",   "mail account", "password entry", "password group",
        "note tree", "to-do list",    "mail identity", "SMTP server"};
    return IsKnownItemType(kind) ? QString::fromLatin1(names[kind]) : QStringLiteral("item");
}

}  // namespace kivo
