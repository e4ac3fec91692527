// Users and their bits against real databases: loading, the store rules, handing out bits,
// deleting a user from every masked table, and the rights of the connected user.

#include "ItemsDatabase.h"
#include "items/TUserList.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class UserListTest : public ItemsDatabaseTest {
protected:
    // Adds the user in memory only. Its access bit is handed out by Store, so Mask() is of use
    // only after that, through the pointer returned here.
    TUser* addUser(TUserList& users, const QString& name) {
        TUser* user = users.AddNew();
        user->SetName(name);
        user->SetActive(1);
        return user;
    }
    // Asks the table itself and not a TUserList, so that it shows what was really written. It
    // returns 0 if there is no such user, which can never be mistaken for a user's bit.
    TAccessMask maskOf(const QString& name) {
        TSQL* query = db_.PrepareReadSQL("select UserMask from Users where Name=:P0");
        TSQLCloser closer(query);
        query->SetString(0, name);
        query->ExecQuery();
        return query->Eof() ? 0 : TAccessMask(query->AsInt64(0));
    }
};

}  // namespace

TEST_P(UserListTest, AFreshDatabaseHoldsItsAdministrator) {
    TUserList users(db_, rights_);
    users.Load();
    ASSERT_EQ(users.Count(), 1);
    TUser* admin = users[0];
    EXPECT_EQ(admin->idUser(), 1);
    // The login may have been given in any case, but user names are held in capitals.
    EXPECT_EQ(admin->Name(), location().login().toUpper());
    EXPECT_EQ(admin->Mask(), 1u);
    EXPECT_EQ(admin->ReadAccessMask(), 1u);
    EXPECT_EQ(admin->WriteAccessMask(), 1u);
    EXPECT_TRUE(admin->FullAccess() && admin->EditCategory() && admin->EditContField() && admin->EditNoteIcon());
    EXPECT_EQ(admin->Active(), 1);
    EXPECT_FALSE(admin->ReadOnly);
    EXPECT_FALSE(admin->Modified());
    EXPECT_EQ(users.UsedMask(), 1u);

    EXPECT_EQ(rights_.CurrentUserID, 1);
    EXPECT_TRUE(rights_.CurrentFullAccess);
    // Full access does not widen the write mask: the administrator still has only its own bit, 1,
    // there.
    EXPECT_EQ(rights_.CurrentWriteAccessMask, 1);
    EXPECT_FALSE(rights_.NoEditCategory || rights_.NoEditContField || rights_.NoEditNoteIcon);
    EXPECT_TRUE(ReadConnectedUser(db_).Active);
}

TEST_P(UserListTest, NewUsersGetTheLowestFreeBits) {
    TUserList users(db_, rights_);
    users.Load();
    TUser* anna = addUser(users, "ANNA");
    anna->SetFullName(QString::fromUtf8("Anna Müller"));
    anna->SetReadAccessMask(0xFF);  // a new user reads only its own bit, whatever was set
    TUser* ben = addUser(users, "BEN");
    TUser* cleo = addUser(users, "CLEO");
    users.Store();
    // The administrator holds bit 1, so the three new users get 2, 4 and 8 in the order in which
    // they were added.
    EXPECT_EQ(anna->Mask(), 2u);
    EXPECT_EQ(ben->Mask(), 4u);
    EXPECT_EQ(cleo->Mask(), 8u);
    EXPECT_GT(anna->idUser(), 1);  // read back for the sync records
    EXPECT_NE(anna->idUser(), ben->idUser());
    EXPECT_EQ(anna->ReadAccessMask(), 2u);
    EXPECT_EQ(anna->WriteAccessMask(), 2u);
    EXPECT_FALSE(anna->Modified());

    // Deleting takes effect in the database at once, without a Store; the fresh list below finds
    // only three users.
    users.DeleteUser(ben->idUser());
    EXPECT_EQ(users.FindUser(QString("BEN")), nullptr);
    // 15 is 1 + 2 + 4 + 8, so BEN's bit 4 still counts as used in this object, and a user added
    // here would not get it.
    EXPECT_EQ(users.UsedMask(), 15u);  // kept until the next load

    TUserList reloaded(db_, rights_);
    reloaded.Load();
    ASSERT_EQ(reloaded.Count(), 3);
    EXPECT_EQ(reloaded.FindUser(QString("ANNA"))->FullName(), QString::fromUtf8("Anna Müller"));
    EXPECT_EQ(reloaded.FindUser(QString("ANNA"))->idUser(), anna->idUser());
    // Looks for the owner of exactly one bit. The 6 in the next check is 2 + 4 and therefore
    // belongs to nobody.
    EXPECT_EQ(reloaded.FindMaskUser(8)->Name(), "CLEO");
    EXPECT_EQ(reloaded.FindMaskUser(6), nullptr);  // more than one bit
    // The fresh load saw only bits 1, 2 and 8 in use, which makes 4 the lowest free bit again.
    addUser(reloaded, "DORA");
    reloaded.Store();
    EXPECT_EQ(maskOf("DORA"), 4u);  // after 1, 2 and 8
}

TEST_P(UserListTest, WriteMasksFollowTheReadOnlyFlag) {
    TUserList users(db_, rights_);
    users.Load();
    addUser(users, "READER")->ReadOnly = true;
    addUser(users, "WRITER");
    users.Store();
    // The old date makes any later write visible, because storing a user renews LastChanged. The
    // write mask 1 is deliberately not the writer's own bit, which is 4.
    exec("update Users set WriteAccessMask=1, LastChanged='2020-01-01' where Name='WRITER'");
    exec("update Users set LastChanged='2020-01-01' where Name='READER'");

    users.Load();
    TUser* reader = users.FindUser(QString("READER"));
    TUser* writer = users.FindUser(QString("WRITER"));
    // The flag comes from the stored write mask: 0 means read-only. The writer's wrong mask is not
    // 0, so it does not count as read-only.
    EXPECT_TRUE(reader->ReadOnly);
    EXPECT_FALSE(writer->ReadOnly);
    reader->SetFullName("changed");
    users.Store();
    EXPECT_EQ(readInt64("select WriteAccessMask from Users where Name='READER'"), 0);
    EXPECT_EQ(readInt("select count(*) from Users where Name='READER' and FullName='changed'"), 1);
    // The writer was not changed, but its write mask differed from its read mask: it is written.
    EXPECT_EQ(TAccessMask(readInt64("select WriteAccessMask from Users where Name='WRITER'")), writer->Mask());
    EXPECT_EQ(readInt("select count(*) from Users where Name='WRITER' and LastChanged>'2020-01-02'"), 1);

    // Unchanged users are not written again.
    exec("update Users set LastChanged='2020-01-01'");
    // Loading again matters here: only then do the objects hold the same values as the rows, so
    // that Store finds nothing to do.
    users.Load();
    users.Store();
    EXPECT_EQ(readInt("select count(*) from Users where LastChanged>'2020-01-02'"), 0);
}

TEST_P(UserListTest, SettersIgnoreEqualValues) {
    TUserList users(db_, rights_);
    users.Load();
    TUser* admin = users[0];
    const double loaded = admin->LastChanged();
    // Each of these calls sets the value the administrator already has. None may mark the user as
    // modified or renew its date, or Store would write rows that did not change.
    admin->SetName(admin->Name());
    admin->SetReadAccessMask(admin->ReadAccessMask());
    admin->SetFullAccess(true);
    admin->SetActive(1);
    admin->SetFullName(admin->FullName());
    EXPECT_FALSE(admin->Modified());
    EXPECT_EQ(admin->LastChanged(), loaded);
    admin->SetEditNoteIcon(false);
    EXPECT_TRUE(admin->Modified());
    EXPECT_NE(admin->LastChanged(), loaded);
}

TEST_P(UserListTest, OnlyTheAdministratorChangesUsers) {
    TUserList setup(db_, rights_);
    setup.Load();
    addUser(setup, "OTHER");
    setup.Store();

    // The connection is still the administrator's. Only this copy of the rights names another
    // user, so the refusals below come from the rights given to the list and not from the
    // database.
    TUserRights notAdmin = rights_;
    notAdmin.CurrentUserID = 50;
    TUserList users(db_, notAdmin);
    users.Load();
    users.Store();  // nothing to write: no error
    addUser(users, "INTRUDER");
    EXPECT_THROW(users.Store(), EKivoError);
    // Deleting is refused in the same way as storing, and neither may leave a transaction open or
    // a row changed: the administrator and OTHER remain.
    EXPECT_THROW(users.DeleteUser(users.FindUser(QString("OTHER"))->idUser()), EKivoError);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(readInt("select count(*) from Users"), 2);
}

TEST_P(UserListTest, TheAdministratorAndTheConnectedUserStay) {
    TUserList users(db_, rights_);
    users.Load();
    // User 1 is both the administrator and the connected user here. Unlike a call without the
    // right to delete, this one is ignored without an error, and so is the unknown ID 999.
    users.DeleteUser(1);
    users.DeleteUser(999);
    EXPECT_EQ(users.Count(), 1);
    EXPECT_EQ(readInt("select count(*) from Users"), 1);
}

TEST_P(UserListTest, AllBitsTakenIsAClearErrorBeforeAnyInsert) {
    TUserList users(db_, rights_);
    users.Load();
    // With the administrator's bit, 62 more users take 63 of the 64 bits and leave exactly one.
    for (int i = 0; i < 62; ++i)
        addUser(users, QString("U%1").arg(i));
    users.Store();
    EXPECT_EQ(users.FreeMaskCount(), 1);
    addUser(users, "LAST1");
    addUser(users, "LAST2");
    try {
        // Two users need bits and one is free. The check has to come before the first insert, so
        // that not even LAST1, for whom there was room, is written.
        users.Store();
        FAIL() << "two users were stored with one free bit";
    } catch (const EKivoError& error) {
        // The message has to name the limit of 64, so that the user can tell why nothing was
        // stored.
        EXPECT_TRUE(error.message().contains("64")) << error.message().toStdString();
    }
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(readInt("select count(*) from Users"), 63);
    EXPECT_EQ(readInt("select count(distinct UserMask) from Users"), 63);
}

TEST_P(UserListTest, DeletingAUserClearsOnlyItsBitEverywhere) {
    TUserList users(db_, rights_);
    users.Load();
    TUser* gone = addUser(users, "GONE");
    TUser* stays = addUser(users, "STAYS");
    users.Store();
    const TAccessMask bit = gone->Mask();  // 2
    // Bit 40 belongs to no user. It is there to show that clearing works on the full 64 bits and
    // loses nothing above the lower 32. The cast has to come before the shift, as a plain int is
    // too narrow for it.
    const TAccessMask keep = 1 | stays->Mask() | (TAccessMask(1) << 40);
    // The other user may read the deleted user's items; that grant must not pass to the bit's next owner.
    exec(QString("update Users set ReadAccessMask=%1 where Name='STAYS'").arg(int64_t(stays->Mask() | bit)));

    // Every row gets the bit to be removed next to bits that must survive. The write mask is 1 + 2
    // = 3, so 1 has to remain.
    const int64_t both = int64_t(keep | bit);
    const int64_t write = int64_t(1 | bit);
    // Rows that others refer to go in first: the tree before its note, the note before its tab,
    // the list before its to-do.
    exec(QString("insert into NoteTrees (idNoteTree,ReadAccess,WriteAccess) values(201326593,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString(
             "insert into Notes (idNote,idNoteTree,ReadAccess,WriteAccess) values(144115188075855873,201326593,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into NoteTabs (idNoteTab,idNote,ReadAccess,WriteAccess) "
                 "values(432345564227567617,144115188075855873,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into ToDoLists (idToDoList,ReadAccess,WriteAccess) values(218103809,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into ToDos (idToDo,idList,ReadAccess,WriteAccess) values(288230376151711745,218103809,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into Tasks (idTask,ReadAccess,WriteAccess) values(216172782113783809,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into Groups (idContact,ReadAccess,WriteAccess) values(72057594037927937,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into PassEntries (idPassEntry,ReadAccess,WriteAccess) values(720575940379279361,%1,%2)")
             .arg(both)
             .arg(write));
    exec(QString("insert into PassGroups (idPassGroup,ReadAccess,WriteAccess) values(792633534417207297,%1,%2)")
             .arg(both)
             .arg(write));
    // Three contacts for three cases: one with the bit among others, one open to everyone, and one
    // without the bit, which must stay as it is.
    exec(QString("insert into Contacts (idContact,ReadAccess,WriteAccess) values(1,%1,%2)").arg(both).arg(write));
    exec("insert into Contacts (idContact,ReadAccess,WriteAccess) values(2,-1,-1)");
    exec(QString("insert into Contacts (idContact,ReadAccess,WriteAccess) values(3,%1,%1)").arg(int64_t(keep)));
    // The user's own rows go.
    exec("insert into Templates (idTemplate,Name) values(500,'mine')");
    exec("insert into Templates (idTemplate,Name) values(501,'theirs')");
    // One template is handed to the user who is about to go, and only the other may be left
    // afterwards.
    exec(QString("update Templates set idUser=%1 where idTemplate=501").arg(gone->idUser()));

    users.DeleteUser(gone->idUser());
    EXPECT_FALSE(db_.InTransaction(1));

    const char* const tables[][2] = {
        {"NoteTrees", "idNoteTree"},  {"Notes", "idNote"}, {"NoteTabs", "idNoteTab"}, {"ToDoLists", "idToDoList"},
        {"ToDos", "idToDo"},          {"Tasks", "idTask"}, {"Groups", "idContact"},   {"PassEntries", "idPassEntry"},
        {"PassGroups", "idPassGroup"}};
    for (const auto& table : tables) {
        const QString where = QString(" from %1").arg(table[0]);
        // There is no condition on the ID, so this relies on each table holding just the one row
        // inserted above.
        EXPECT_EQ(TAccessMask(readInt64("select ReadAccess" + where)), keep) << table[0];
        EXPECT_EQ(TAccessMask(readInt64("select WriteAccess" + where)), 1u) << table[0];
    }
    EXPECT_EQ(TAccessMask(readInt64("select ReadAccess from Contacts where idContact=1")), keep);
    // -1 means everyone and is not a sum of single users. Taking out bit 2 would leave -3 and turn
    // an open contact into a restricted one.
    EXPECT_EQ(readInt64("select ReadAccess from Contacts where idContact=2"), -1);
    EXPECT_EQ(readInt64("select WriteAccess from Contacts where idContact=2"), -1);
    EXPECT_EQ(TAccessMask(readInt64("select ReadAccess from Contacts where idContact=3")), keep);
    EXPECT_EQ(readInt("select count(*) from Templates"), 1);
    // The mask was 4 + 2 = 6 before, and only the user's own bit 4 is left.
    EXPECT_EQ(TAccessMask(readInt64("select ReadAccessMask from Users where Name='STAYS'")), stays->Mask());
    EXPECT_EQ(readInt("select count(*) from Users where Name='GONE'"), 0);
}

KIVO_INSTANTIATE_EMBEDDED(UserListTest);
