// The rules the schema's views, procedures and triggers enforce: who sees an item, who may change
// it, the stamping of users, tree repairs, the propagation of read access and the cascades on
// delete. They are the same on a server, so the embedded engine suffices.

#include "SchemaTestDatabase.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Item ids carry their kind in the top byte (note trees and to-do lists in bits 24-31).
constexpr int64_t contactId(int64_t n) {
    // Contacts are kind 0, so the id is just the number. That is why the tests can write contacts
    // as plain 1 or 2 in their SQL.
    return n;
}
// The cast to int64_t has to come before the shift, since shifting a plain int by 56 bits is
// undefined. groupId(1) is 72057594037927936 + 1, so a group and a contact with the same n never
// share an id.
constexpr int64_t groupId(int64_t n) {
    return (int64_t(1) << 56) + n;
}
constexpr int64_t noteId(int64_t n) {
    return (int64_t(2) << 56) + n;
}
constexpr int64_t noteTabId(int64_t n) {
    return (int64_t(6) << 56) + n;
}
// The kind sits in bits 24-31 here, so the id still fits a 32-bit integer: noteTreeId(1) is 12 *
// 16777216 + 1 = 201326593. n has to stay below 2^24 or it runs into the kind.
constexpr int64_t noteTreeId(int64_t n) {
    return (int64_t(12) << 24) + n;
}

// Names neither creator nor editor: the schema stamps both, so the connection that runs the
// statement decides whose contact it is. The subject goes between the quotes unescaped and must
// not contain a quote itself. It is filled in last, so a percent sign in it cannot be taken for a
// later placeholder.
QString insertContact(int64_t id, int64_t readAccess, int64_t writeAccess, const QString& subject = "c") {
    return QString(
               "insert into ContactEditView (idContact,ReadAccess,WriteAccess,Created,LastChanged,Subject) "
               "values (%1,%2,%3,current_timestamp,current_timestamp,'%4')")
        .arg(id)
        .arg(readAccess)
        .arg(writeAccess)
        .arg(subject);
}

// Parent 0 makes a top-level group. The default access of -1 has all bits set and means open to
// everyone; 0 for both masks makes the group private. As with contacts, the connection that runs
// the statement becomes creator and editor.
QString insertGroup(int64_t id, int64_t parent, int64_t readAccess = -1, int64_t writeAccess = -1) {
    return QString(
               "insert into GroupEditView (idContact,idParent,ReadAccess,WriteAccess,Subject) "
               "values (%1,%2,%3,%4,'g')")
        .arg(id)
        .arg(parent)
        .arg(readAccess)
        .arg(writeAccess);
}

}  // namespace

// Adds nothing to the fixture, but gives these tests a suite name of their own, which the
// instantiation at the end of the file needs.
class SchemaTriggerTest : public SchemaTest {};

TEST_P(SchemaTriggerTest, EditAndFullViewsShowAnItemToWhomItMayConcern) {
    // BOB's contact, readable by BOB's bit only.
    exec(admin, insertContact(contactId(1), 4, 4));
    // The insert stamped the administrator as editor. Without this step the contact would be the
    // administrator's, and the cases below could not tell a stranger's contact from the acting
    // user's own.
    giveToBob("Contacts", "idContact", contactId(1));
    // The acting user's own contact, readable by BOB's bit only.
    exec(user, insertContact(contactId(2), 4, 4));
    // Both queries are templates: arg() returns a filled-in copy and leaves the %1 in place for
    // the next case.
    const QString inEdit = "select count(*) from ContactEditView where idContact=%1";
    const QString inFull = "select count(*) from ContactFullView C where C.idContact=%1";

    // Both contacts carry read access 4 while ALICE's mask is 2, and 2 & 4 = 0, so the mask alone
    // shows neither. What separates the first two cases is only who edited the contact last; the
    // third repeats the first with full access.
    struct Case {
        const char* who;
        bool fullAccess;
        int64_t id;
        int visible;
    } cases[] = {
        {"no shared bit, not the editor", false, contactId(1), 0},
        {"no shared bit, but the last editor", false, contactId(2), 1},
        {"full access", true, contactId(1), 1},
    };
    // The rights are set again for each case because the views judge by the Users row as it stands
    // when the query runs. Both views must give the same answer.
    for (const Case& c : cases) {
        setActingRights(actingMask_, actingMask_, c.fullAccess);
        EXPECT_EQ(value(user, inEdit.arg(c.id)), c.visible) << c.who;
        EXPECT_EQ(value(user, inFull.arg(c.id)), c.visible) << c.who;
    }
    // A read mask sharing the bit makes BOB's contact visible without full access.
    setActingRights(actingMask_ | 4, actingMask_, false);
    // With ALICE's mask the new read mask is 2 | 4 = 6, and 6 & 4 is not 0. Neither the editor nor
    // the full-access flag has changed for contact 1, so the shared bit alone makes the
    // difference.
    EXPECT_EQ(value(user, inEdit.arg(contactId(1))), 1);
}

// Both contacts have read access -1, so everyone would see them if they were not in the trash. A
// count of 0 therefore comes from the status and not from a missing bit.
TEST_P(SchemaTriggerTest, ATrashedItemStaysVisibleToItsLastEditorOnly) {
    exec(user, insertContact(contactId(1), -1, -1));
    exec(admin, insertContact(contactId(2), -1, -1));
    giveToBob("Contacts", "idContact", contactId(2));
    exec(admin, "update Contacts set Status=1 where idContact in (1,2)");
    // A change of Status is a content change and stamps whoever makes it as editor. The editors
    // are therefore set after the trashing: contact 2 goes to BOB again here, and contact 1 to the
    // acting user in the next statement.
    giveToBob("Contacts", "idContact", contactId(2));
    exec(admin, QString("update Contacts set idEditor=%1 where idContact=1").arg(actingId_));
    setActingRights(actingMask_, actingMask_, false);
    EXPECT_EQ(value(user, "select count(*) from ContactEditView where idContact=1"), 1);
    EXPECT_EQ(value(user, "select count(*) from ContactEditView where idContact=2"), 0);
    // The trash view lists the same item under idItem, so its last editor can still find it there.
    EXPECT_EQ(value(user, "select count(*) from TrashView where idItem=1"), 1);
}

// Values are written through the views as the acting user and checked in the base tables as
// administrator. The views filter by user, so a row stamped with a wrong id could simply be
// missing from them, while the table shows what was stored.
TEST_P(SchemaTriggerTest, InsertStampsCreatorEditorAndUserDataOwner) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, insertContact(contactId(1), -1, -1));
    EXPECT_EQ(value(admin, "select idCreator from Contacts where idContact=1"), actingId_);
    EXPECT_EQ(value(admin, "select idEditor from Contacts where idContact=1"), actingId_);

    // Per-user rows written through the user-data views without IDUSER get the acting user's id.
    exec(user, "insert into ContactUserDataView (idContact,SelPage) values (1,3)");
    exec(user, "insert into FieldEditView (idField,idTable,idParent,Visible,Width,FieldIndex) values (1,1,0,1,80,0)");
    exec(user, "insert into ParamView (ViewMode,ToDosViewMode) values (0,1)");
    EXPECT_EQ(value(admin, "select idUser from ContactUserData where idContact=1"), actingId_);
    EXPECT_EQ(value(admin, "select count(*) from Fields where idField=1 and idTable=1 and idUser=" +
                               QString::number(actingId_)),
              1);
    EXPECT_EQ(value(admin, "select idUser from Params"), actingId_);
    // The defaults of the column layout keep their -1.
    EXPECT_EQ(value(admin, "select count(*) from Fields where idUser=-1"), 139);
    // The acting user sees only its own rows through the user-data views (on the server the
    // administrator is the acting user itself).
    if (location().backend() == Backend::Embedded) {
        // The same contact now has one row per user: SelPage 3 from the acting user and 5 from the
        // administrator. The table holds both, while the acting user's view must give one row with
        // the 3.
        exec(admin, "insert into ContactUserDataView (idContact,SelPage) values (1,5)");
        EXPECT_EQ(value(admin, "select count(*) from ContactUserData"), 2);
        EXPECT_EQ(value(user, "select count(*) from ContactUserDataView"), 1);
        EXPECT_EQ(value(user, "select SelPage from ContactUserDataView"), 3);
    }
}

// ALICE's write mask 2 shares no bit with the contact's write access 4, and the contact is not
// hers, so a content change has nothing to rest on. Read access -1 keeps the contact visible, so a
// refusal cannot be mistaken for a row that was not found.
TEST_P(SchemaTriggerTest, OnlyContentChangesAreCheckedAndStamped) {
    // BOB's contact: everybody reads it, only BOB writes it.
    exec(admin, insertContact(contactId(1), -1, 4));
    giveToBob("Contacts", "idContact", contactId(1));
    setActingRights(actingMask_, actingMask_, false);

    // Outside the content columns: no rights check, and the editor stays BOB.
    exec(user, "update ContactEditView set Created=current_timestamp where idContact=1");
    EXPECT_EQ(value(admin, "select idEditor from Contacts where idContact=1"), bobId_);
    // Nor can a user make itself the editor (and so gain the editor's rights) by setting it.
    exec(user, QString("update ContactEditView set idEditor=%1 where idContact=1").arg(actingId_));
    EXPECT_EQ(value(admin, "select idEditor from Contacts where idContact=1"), bobId_);

    // One column per statement, so that a column dropped from the check shows up by itself instead
    // of being covered by another. Note that LastChanged is on the list although Created, used
    // above, is not. The helper rolls back after each refusal, so every statement starts from the
    // unchanged row.
    for (const char* change : {"Subject='x'", "LastChanged=current_timestamp", "Status=1", "ReadAccess=0",
                               "WriteAccess=-1", "Tags='t'", "FieldsData='00000001'", "FieldsData2='more'"})
        expectNoRights(QString("update ContactEditView set %1 where idContact=1").arg(change));
    expectNoRights("delete from ContactEditView where idContact=1");
    // 'c' is the default subject of insertContact. Finding it again shows that neither the refused
    // updates nor the refused delete left a trace.
    EXPECT_EQ(value(admin, "select count(*) from Contacts where idContact=1 and Subject='c'"), 1);

    // With a write mask that shares BOB's bit the change goes through and stamps the editor.
    setActingRights(actingMask_, actingMask_ | 4, false);
    // With ALICE's mask, 2 | 4 = 6 shares bit 4 with the contact. The acting user takes over as
    // editor from BOB, which the earlier changes outside the content columns did not bring about.
    exec(user, "update ContactEditView set Subject='x' where idContact=1");
    EXPECT_EQ(value(admin, "select idEditor from Contacts where idContact=1"), actingId_);
}

// A write mask of 0 shares no bit with any value, not even with -1, so the mask test alone would
// refuse both contacts. The test pins down that -1 counts as open to all in its own right, and
// that being the editor does not help without a write mask.
TEST_P(SchemaTriggerTest, AUserWithoutWriteMaskChangesOnlyItemsOpenToAll) {
    exec(admin, insertContact(contactId(1), -1, -1));
    exec(user, insertContact(contactId(2), -1, 4));
    setActingRights(actingMask_, 0, false);
    // Its own item (it is the editor) is closed to a user without a write mask...
    expectNoRights("update ContactEditView set Subject='x' where idContact=2");
    // ...while an item everybody may write stays open.
    exec(user, "update ContactEditView set Subject='x' where idContact=1");
    // Both updates try to set the same subject, so a count of exactly 1 says that contact 1 was
    // changed and contact 2 was not.
    EXPECT_EQ(value(admin, "select count(*) from Contacts where Subject='x'"), 1);
}

TEST_P(SchemaTriggerTest, DeletingAContactRemovesEverythingThatBelongsToIt) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, insertContact(contactId(1), -1, -1));
    exec(user, insertContact(contactId(2), -1, -1, "other"));
    exec(user, insertGroup(groupId(1), 0));
    // The order matters where a row refers to an earlier one: reminder 12 comes before its user
    // data. Link 23 points at contact 1 but belongs to contact 2, so it must survive; the cascade
    // goes by the owning item and not by the link's target.
    const QString rows[] = {
        "insert into AttachmentEditView (idAttachment,idParent,LastChanged,FileName) values "
        "(11,1,current_timestamp,'a.txt')",
        "insert into ReminderEditView (idReminder,idTask,ShowTime) values (12,1,current_timestamp)",
        "insert into ReminderUserDataView (idReminder,Status) values (12,0)",
        "insert into ContactUserDataView (idContact,SelPage) values (1,2)",
        QString("insert into Assignees (idTask,idContact) values (%1,1)").arg(groupId(1)),
        "insert into Links (idLink,idItem,Link) values (13,1,'/contacts/2')",
        // the same kinds of rows for the other contact, which must stay
        "insert into AttachmentEditView (idAttachment,idParent,LastChanged,FileName) values "
        "(21,2,current_timestamp,'b.txt')",
        "insert into ReminderEditView (idReminder,idTask,ShowTime) values (22,2,current_timestamp)",
        QString("insert into Assignees (idTask,idContact) values (%1,2)").arg(groupId(1)),
        "insert into Links (idLink,idItem,Link) values (23,2,'/contacts/1')",
    };
    for (const QString& row : rows)
        exec(user, row);
    // The statement gave no ItemType; the schema derives it from the kind in the top byte of
    // idTask, which is 0 for a contact. The reminder of a task further down gets 3 in the same
    // way.
    EXPECT_EQ(value(admin, "select ItemType from Reminders where idReminder=12"), 0);

    exec(user, "delete from ContactEditView where idContact=1");
    const QString counts[] = {"select count(*) from Attachments where idParent=1",
                              "select count(*) from Reminders where idTask=1",
                              "select count(*) from ReminderUserData where idReminder=12",
                              "select count(*) from ContactUserData where idContact=1",
                              "select count(*) from Assignees where idContact=1",
                              "select count(*) from Links where idItem=1"};
    for (const QString& count : counts)
        EXPECT_EQ(value(admin, count), 0) << count.toStdString();
    // Two rows of each kind went in, one per contact. A total of 1, together with the zero counts
    // above, shows that the other contact's row is the one left.
    EXPECT_EQ(value(admin, "select count(*) from Attachments"), 1);
    EXPECT_EQ(value(admin, "select count(*) from Reminders"), 1);
    EXPECT_EQ(value(admin, "select count(*) from Assignees"), 1);
    EXPECT_EQ(value(admin, "select count(*) from Links"), 1);
}

// A forbidden parent raises no error: the statement succeeds and the group ends up at the top
// level with parent 0. The tests therefore read the stored parent instead of expecting an
// exception.
TEST_P(SchemaTriggerTest, TreesRefuseCyclesAndInvisibleParents) {
    // BOB's private group, which the acting user cannot see.
    exec(admin, insertGroup(groupId(9), 0, 4, 4));
    giveToBob("Groups", "idContact", groupId(9));
    setActingRights(actingMask_, actingMask_, false);
    exec(user, insertGroup(groupId(1), 0));
    exec(user, insertGroup(groupId(2), groupId(1)));
    exec(user, insertGroup(groupId(3), groupId(2)));
    const QString parentOf = "select idParent from Groups where idContact=%1";

    // The cases run in order on one tree, which starts as 1 > 2 > 3. Moving 1 below 3 would close
    // a circle, so 1 stays on top. Moving 2 below itself cuts it loose from 1. Group 3 then loses
    // its parent 2 through the invisible group 9, and finally lands below 1. Reordering them
    // changes the starting point of the later ones.
    struct Case {
        const char* what;
        int64_t group, newParent, expected;
    } cases[] = {
        {"below its own grandchild", groupId(1), groupId(3), 0},
        {"below itself", groupId(2), groupId(2), 0},
        {"below an invisible group", groupId(3), groupId(9), 0},
        {"below a visible group", groupId(3), groupId(1), groupId(1)},
    };
    for (const Case& c : cases) {
        exec(user, QString("update GroupEditView set idParent=%1 where idContact=%2").arg(c.newParent).arg(c.group));
        EXPECT_EQ(value(admin, parentOf.arg(c.group)), c.expected) << c.what;
    }
    exec(user, insertGroup(groupId(4), groupId(9)));
    EXPECT_EQ(value(admin, parentOf.arg(groupId(4))), 0) << "inserted below an invisible group";

    // The first argument is the group and the second the ancestor looked for. After the cases
    // above 3 hangs directly below 1, so the answer is 1 this way round and 0 the other way. A
    // group counts as its own parent, as the last call shows.
    EXPECT_EQ(value(user, QString("select HasParent from GroupHasParent(%1,%2)").arg(groupId(3)).arg(groupId(1))), 1);
    EXPECT_EQ(value(user, QString("select HasParent from GroupHasParent(%1,%2)").arg(groupId(1)).arg(groupId(3))), 0);
    EXPECT_EQ(value(user, QString("select HasParent from GroupHasParent(%1,%1)").arg(groupId(3))), 1);
}

TEST_P(SchemaTriggerTest, NotesNeedTheirTreeAndTabsTheirNote) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, QString("insert into NoteTreeEditView (idNoteTree,ReadAccess,WriteAccess,Name) values (%1,-1,-1,'t1')")
                   .arg(noteTreeId(1)));
    exec(user, QString("insert into NoteTreeEditView (idNoteTree,ReadAccess,WriteAccess,Name) values (%1,-1,-1,'t2')")
                   .arg(noteTreeId(2)));
    // Shared by the valid inserts and the refused one. A note with parent 0 has no parent to take
    // its tree from, so the tree it names itself is the one that counts.
    const QString insertNote =
        "insert into NoteEditView (idNote,idParent,idNoteTree,ReadAccess,WriteAccess,Title) "
        "values (%1,%2,%3,-1,-1,'n')";
    exec(user, insertNote.arg(noteId(1)).arg(0).arg(noteTreeId(1)));
    // A child takes its parent's tree, whatever it names itself.
    exec(user, insertNote.arg(noteId(2)).arg(noteId(1)).arg(noteTreeId(2)));
    EXPECT_EQ(value(admin, QString("select idNoteTree from Notes where idNote=%1").arg(noteId(2))), noteTreeId(1));

    // Does what expectNoRights does, but for a message of the caller's choice, so that a refusal
    // for another reason fails the test. The rollback ends the transaction the failed statement
    // leaves behind, and the next statement starts in a new one.
    auto expectRefused = [&](const QString& sql, const char* message) {
        try {
            exec(user, sql);
            ADD_FAILURE() << "not refused: " << sql.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(message)) << e.message().toStdString();
        }
        user.RollbackTransaction(1);
    };
    expectRefused(insertNote.arg(noteId(3)).arg(0).arg(noteTreeId(7)), "NoteTree not exists");
    expectRefused(QString("insert into NoteTabEditView (idNoteTab,idNote,ReadAccess,WriteAccess,Name) "
                          "values (%1,%2,-1,-1,'tab')")
                      .arg(noteTabId(1))
                      .arg(noteId(9)),
                  "Note not exists");
    expectRefused("insert into ToDoEditView (idToDo,idList,ReadAccess,WriteAccess,Title) values (1,5,-1,-1,'t')",
                  "ToDoList not exists");
    expectRefused("insert into MailFolderView (idFolder,idAccount,Name) values (100,100,'f')",
                  "MailAccount not exists");
    // Folder 100 does not exist because its own insert was refused just before. If that insert had
    // gone through, this one would find its folder and the test would fail here as well.
    expectRefused("insert into MessageView (idMessage,idFolder) values (1,100)", "MailFolder not exists");
}

TEST_P(SchemaTriggerTest, ReadAccessNarrowsDownAndWidensUpTheTree) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, insertGroup(groupId(1), 0));
    exec(user, insertGroup(groupId(2), groupId(1)));
    exec(user, insertGroup(groupId(3), groupId(2)));
    // Empties the stamp on all groups first. A value found in a descendant afterwards can then
    // only come from the propagation, since the update below names the root alone.
    exec(admin, "update Groups set LastChanged=null");
    const QString readOf = "select ReadAccess from Groups where idContact=%1";

    // Narrowing the root narrows every descendant, and marks them changed for synchronisation.
    const int64_t mask = actingMask_ | 4;
    exec(user, QString("update GroupEditView set ReadAccess=%1,LastChanged=current_timestamp where idContact=%2")
                   .arg(mask)
                   .arg(groupId(1)));
    for (int64_t id : {groupId(2), groupId(3)}) {
        EXPECT_EQ(value(admin, readOf.arg(id)), mask);
        EXPECT_EQ(
            value(admin, QString("select count(*) from Groups where LastChanged is not null and idContact=%1").arg(id)),
            1);
    }

    // A child with a new bit widens its parent and the parent's parent.
    exec(user, insertGroup(groupId(4), groupId(3), 8, 8));
    for (int64_t id : {groupId(1), groupId(2), groupId(3)})
        EXPECT_EQ(value(admin, readOf.arg(id)), mask | 8) << id;
    // A private child widens nothing.
    exec(user, insertGroup(groupId(5), groupId(3), 0, 0));
    EXPECT_EQ(value(admin, readOf.arg(groupId(1))), mask | 8);
}

// The rows are built from the top down, as a note needs its tree and a tab its note. All three
// start with the acting user's mask alone, so any further bit found in the tree or the tab must
// have come from the note.
TEST_P(SchemaTriggerTest, ATopLevelNoteWidensItsTreeAndItsTabsFollowIt) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, QString("insert into NoteTreeEditView (idNoteTree,ReadAccess,WriteAccess,Name) values (%1,%2,%2,'t')")
                   .arg(noteTreeId(1))
                   .arg(actingMask_));
    exec(user, QString("insert into NoteEditView (idNote,idParent,idNoteTree,ReadAccess,WriteAccess,Title) "
                       "values (%1,0,%2,%3,%3,'n')")
                   .arg(noteId(1))
                   .arg(noteTreeId(1))
                   .arg(actingMask_));
    exec(user, QString("insert into NoteTabEditView (idNoteTab,idNote,ReadAccess,WriteAccess,Name) "
                       "values (%1,%2,%3,%3,'tab')")
                   .arg(noteTabId(1))
                   .arg(noteId(1))
                   .arg(actingMask_));
    // Only the note is written. With ALICE's mask its access goes from 2 to 6; the tree above must
    // gain the read bit and the tab below must take over the write access.
    exec(user, QString("update NoteEditView set ReadAccess=%1,WriteAccess=%1 where idNote=%2")
                   .arg(actingMask_ | 4)
                   .arg(noteId(1)));
    EXPECT_EQ(value(admin, QString("select ReadAccess from NoteTrees where idNoteTree=%1").arg(noteTreeId(1))),
              actingMask_ | 4);
    EXPECT_EQ(value(admin, QString("select WriteAccess from NoteTabs where idNoteTab=%1").arg(noteTabId(1))),
              actingMask_ | 4);
    // Trashing the note trashes its tabs.
    exec(user, QString("update NoteEditView set Status=1 where idNote=%1").arg(noteId(1)));
    EXPECT_EQ(value(admin, QString("select Status from NoteTabs where idNoteTab=%1").arg(noteTabId(1))), 1);
}

// All groups are created while the acting user still has full access, because giveToBob needs the
// administrator's and on a server both are the same user.
TEST_P(SchemaTriggerTest, APrivatisedGroupSendsOthersPrivateChildrenToTheTrash) {
    exec(user, insertGroup(groupId(1), 0));
    exec(admin, insertGroup(groupId(2), groupId(1), 0, 0));  // BOB's private child
    giveToBob("Groups", "idContact", groupId(2));
    exec(user, insertGroup(groupId(3), groupId(1)));  // a public child
    setActingRights(actingMask_, actingMask_, false);

    // BOB's child cannot stay below a group he no longer sees, so it is detached and trashed. He
    // must remain its editor although another user's statement caused the change: a trashed item
    // is visible to its last editor, and with a new stamp he would lose sight of it.
    exec(user, QString("update GroupEditView set ReadAccess=0 where idContact=%1").arg(groupId(1)));
    EXPECT_EQ(value(admin, QString("select Status from Groups where idContact=%1").arg(groupId(2))), 1);
    EXPECT_EQ(value(admin, QString("select idParent from Groups where idContact=%1").arg(groupId(2))), 0);
    EXPECT_EQ(value(admin, QString("select idEditor from Groups where idContact=%1").arg(groupId(2))), bobId_);
    // The public child stays and turns private with its parent.
    EXPECT_EQ(value(admin, QString("select Status from Groups where idContact=%1").arg(groupId(3))), 0);
    EXPECT_EQ(value(admin, QString("select ReadAccess from Groups where idContact=%1").arg(groupId(3))), 0);
}

// The tree is 1 > 2 > 3 with BOB's group 4 also below 1. The delete has to reach 3 through 2, and
// its success depends on the rights to every group on the way and not just to the one named.
TEST_P(SchemaTriggerTest, DeletingAParentDeletesItsLiveChildrenWithTheirRightsChecked) {
    exec(user, insertGroup(groupId(1), 0));
    exec(user, insertGroup(groupId(2), groupId(1)));
    exec(user, insertGroup(groupId(3), groupId(2)));
    exec(admin, insertGroup(groupId(4), groupId(1), -1, 4));  // BOB's, only BOB writes it
    giveToBob("Groups", "idContact", groupId(4));
    setActingRights(actingMask_, actingMask_, false);

    // BOB's child may not be deleted by the acting user, so the whole delete is refused...
    expectNoRights(QString("delete from GroupEditView where idContact=%1").arg(groupId(1)));
    // All four are still there: a refusal at one child undoes the whole statement, including any
    // child deleted before it.
    EXPECT_EQ(value(admin, "select count(*) from Groups"), 4);
    // ...and once it is elsewhere, the subtree goes.
    setActingRights(actingMask_, actingMask_, true);
    exec(admin, QString("update Groups set idParent=0 where idContact=%1").arg(groupId(4)));
    setActingRights(actingMask_, actingMask_, false);
    exec(user, QString("delete from GroupEditView where idContact=%1").arg(groupId(1)));
    // Groups 1, 2 and 3 are gone and BOB's group 4, now at the top level, is left.
    EXPECT_EQ(value(admin, "select count(*) from Groups"), 1);
}

// Note 2 lies below note 1 and carries the tab, so the delete has to pass from the tree to the
// notes, their children and the tabs. Note 3 is the counterexample: it is trashed beforehand and
// must outlive its tree.
TEST_P(SchemaTriggerTest, DeletingANoteTreeDeletesItsLiveNotes) {
    setActingRights(actingMask_, actingMask_, false);
    exec(user, QString("insert into NoteTreeEditView (idNoteTree,ReadAccess,WriteAccess,Name) values (%1,-1,-1,'t')")
                   .arg(noteTreeId(1)));
    const QString insertNote =
        "insert into NoteEditView (idNote,idParent,idNoteTree,ReadAccess,WriteAccess,Title) "
        "values (%1,%2,%3,-1,-1,'n')";
    exec(user, insertNote.arg(noteId(1)).arg(0).arg(noteTreeId(1)));
    exec(user, insertNote.arg(noteId(2)).arg(noteId(1)).arg(noteTreeId(1)));
    exec(user, insertNote.arg(noteId(3)).arg(0).arg(noteTreeId(1)));
    exec(user, QString("insert into NoteTabEditView (idNoteTab,idNote,ReadAccess,WriteAccess,Name) "
                       "values (%1,%2,-1,-1,'tab')")
                   .arg(noteTabId(1))
                   .arg(noteId(2)));
    exec(user, QString("update NoteEditView set Status=1 where idNote=%1").arg(noteId(3)));

    exec(user, QString("delete from NoteTreeEditView where idNoteTree=%1").arg(noteTreeId(1)));
    EXPECT_EQ(value(admin, "select count(*) from Notes"), 1);  // the trashed one stays for undeleting
    EXPECT_EQ(value(admin, QString("select count(*) from Notes where idNote=%1").arg(noteId(3))), 1);
    EXPECT_EQ(value(admin, "select count(*) from NoteTabs"), 0);
}

TEST_P(SchemaTriggerTest, CategoriesAndTaskCompletionClearWhatDependsOnThem) {
    // The 3 in the top byte is the kind of a task. The category used below happens to be 3 too,
    // but has nothing to do with it.
    const int64_t task = (int64_t(3) << 56) + 1;
    exec(user, QString("insert into TaskEditView (idTask,ReadAccess,WriteAccess,Title,Category,Completion) "
                       "values (%1,-1,-1,'t',3,0)")
                   .arg(task));
    exec(
        user,
        QString("insert into ReminderEditView (idReminder,idTask,ShowTime) values (5,%1,current_timestamp)").arg(task));
    EXPECT_EQ(value(admin, "select ItemType from Reminders where idReminder=5"), 3);
    EXPECT_EQ(value(user, "select ItemCount from CategoryItemCount(3)"), 1);
    EXPECT_EQ(value(user, "select count(*) from NextReminder"), 1);

    // The task must survive the loss of its category and fall back to 0, which stands for none.
    // Its reminder is untouched by this and goes only when the completion reaches 100.
    exec(admin, "delete from Categories where idCategory=3");
    EXPECT_EQ(value(admin, QString("select Category from Tasks where idTask=%1").arg(task)), 0);
    exec(user, QString("update TaskEditView set Completion=100 where idTask=%1").arg(task));
    EXPECT_EQ(value(admin, "select count(*) from Reminders"), 0);
}

TEST_P(SchemaTriggerTest, AnniversaryTasksFollowTheirContactAndDateField) {
    exec(user, insertContact(contactId(1), -1, -1));
    // A task counts as an anniversary when it names a contact and a date field, here always field
    // 19 from the template database. The second task names neither and serves as the control: it
    // must still be there at the end.
    const QString insertTask =
        "insert into TaskEditView (idTask,ReadAccess,WriteAccess,Title,idContact,idField,Category) "
        "values (%1,-1,-1,'birthday',%2,19,0)";
    const int64_t task = (int64_t(3) << 56) + 1;
    const int64_t unrelated = (int64_t(3) << 56) + 2;
    exec(user, insertTask.arg(task).arg(contactId(1)));
    exec(user,
         QString("insert into TaskEditView (idTask,ReadAccess,WriteAccess,Title,Category) values (%1,-1,-1,'x',0)")
             .arg(unrelated));

    // The contact's trash status reaches its anniversary tasks.
    exec(user, "update ContactEditView set Status=1 where idContact=1");
    EXPECT_EQ(value(admin, QString("select Status from Tasks where idTask=%1").arg(task)), 1);
    // The way back is tested too: taking the contact out of the trash must bring its task back
    // with it.
    exec(user, "update ContactEditView set Status=0 where idContact=1");
    EXPECT_EQ(value(admin, QString("select Status from Tasks where idTask=%1").arg(task)), 0);

    // The date field's category is passed on; -1 removes the generated tasks.
    exec(admin, "update ContactFields set TaskCategory=4 where idField=19");
    EXPECT_EQ(value(admin, QString("select Category from Tasks where idTask=%1").arg(task)), 4);
    exec(admin, "update ContactFields set TaskCategory=-1 where idField=19");
    EXPECT_EQ(value(admin, QString("select count(*) from Tasks where idTask=%1").arg(task)), 0);
    EXPECT_EQ(value(admin, QString("select count(*) from Tasks where idTask=%1").arg(unrelated)), 1);
}

// The TEST_P bodies above run only for the parameters supplied here, and this supplies the
// embedded backend alone.
KIVO_INSTANTIATE_EMBEDDED(SchemaTriggerTest);
