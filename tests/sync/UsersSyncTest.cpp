// Users sync end to end: two real databases, Synchronization as the program runs it.

#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "db/ConnectedUser.h"
#include "db/GrantScript.h"
#include "items/TUserList.h"
#include "items/UserAccess.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/UserSync.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// "name:read:write:full name" of one user, or "" when the database has none of that name.
QString userRow(TDB& db, const QString& name) {
    TSQL* q = db.PrepareReadSQL("select ReadAccessMask,WriteAccessMask,FullName from Users where Name=:P0");
    TSQLCloser closer(q);
    q->SetString(0, name);
    q->ExecQuery();
    if (q->Eof())
        return {};
    return QStringLiteral("%1:%2:%3:%4").arg(name).arg(q->AsInt64(0)).arg(q->AsInt64(1)).arg(q->AsUTF8String(2));
}

int64_t userMask(TDB& db, const QString& name) {
    TSQL* q = db.PrepareReadSQL("select UserMask from Users where Name=:P0");
    TSQLCloser closer(q);
    q->SetString(0, name);
    q->ExecQuery();
    return q->Eof() ? -1 : q->AsInt64(0);
}

void setUserTime(TDB& db, const QString& name, const QString& time, const QString& fullName) {
    db.StartTransaction(1);
    StatementHold q =
        db.PrepareWriteSQL(1, "update Users set LastChanged=cast(:P0 as timestamp),FullName=:P1 where Name=:P2");
    q->SetString(0, time);
    q->SetUTF8String(1, fullName);
    q->SetString(2, name);
    q->ExecQuery();
    db.CommitTransaction(1);
}

QStringList userTimes(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL("select Name,LastChanged from Users order by Name");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << q->AsString(0) + "@" + q->AsString(1);
    return out;
}

QStringList recordTimes(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL(
        "select idDatabase,idRecord,idLocalRecord,LastChanged from SyncInfo where idDatabase<>0 order by 1,2,3");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << q->AsString(0) + "/" + q->AsString(1) + "/" + q->AsString(2) + "@" + q->AsString(3);
    return out;
}

// The records as an older program left them, stamped with the moment of a run in 2001.
void backdateRecords(TDB& db) {
    Exec(db, "update SyncInfo set LastChanged='2001-01-01',Hash=0");
}

}  // namespace

class UsersSyncTest : public SyncTest {};

TEST_P(UsersSyncTest, FirstRunPairsByNameAndGivesNewUsersBitsOfTheirOwnDatabase) {
    AddUser(db1(), "ANNA", 2, true, "Anna One");
    AddUser(db1(), "READER", 4, false, "Reads only");
    AddUser(db2(), "BEN", 2, true, "Ben");
    AddUser(db2(), "ANNA", 4, true, "Anna One");
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);

    EXPECT_EQ(UserNames(db1()), UserNames(db2()));
    EXPECT_EQ(UserNames(db1()).size(), 4);
    // ANNA keeps her bit in each database; the new users got the lowest free bit there.
    EXPECT_EQ(userMask(db1(), "ANNA"), 2);
    EXPECT_EQ(userMask(db2(), "ANNA"), 4);
    EXPECT_EQ(userMask(db1(), "BEN"), 8);
    EXPECT_EQ(userMask(db2(), "READER"), 8);
    // A read-only user stays read-only, a writing one writes; each reads its own bit.
    EXPECT_EQ(userRow(db2(), "READER"), "READER:8:0:Reads only");
    EXPECT_EQ(userRow(db1(), "BEN"), "BEN:8:8:Ben");
    // Every pair is recorded, in the second database.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Users), 4);
    EXPECT_EQ(SyncRecordCount(db1()), 0);
    const auto& users = summary.kind(TSyncKindId::Users);
    EXPECT_EQ(users.state, TSyncKindState::Done);
    EXPECT_EQ(users.side(TSyncSide::DB1).copied, 1);
    EXPECT_EQ(users.side(TSyncSide::DB2).copied, 1);
}

TEST_P(UsersSyncTest, NewerVersionWinsAndEqualTimesGoToTheSecondDatabase) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db2(), "ANNA", 2);
    AddUser(db1(), "BEN", 4);
    AddUser(db2(), "BEN", 4);
    // First pairing: the newer overwrites the older.
    setUserTime(db1(), "ANNA", "2010-01-01", "Anna from 1");
    setUserTime(db2(), "ANNA", "2011-01-01", "Anna from 2");
    setUserTime(db1(), "BEN", "2012-01-01", "Ben from 1");
    setUserTime(db2(), "BEN", "2011-01-01", "Ben from 2");
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db1(), "ANNA"), "ANNA:2:2:Anna from 2");
    EXPECT_EQ(userRow(db2(), "BEN"), "BEN:4:4:Ben from 1");

    // Both changed since the last run: the later change wins, equal times give DB2's version.
    backdateRecords(db2());
    setUserTime(db1(), "ANNA", "2015-01-01", "Anna 2015 in 1");
    setUserTime(db2(), "ANNA", "2014-01-01", "Anna 2014 in 2");
    setUserTime(db1(), "BEN", "2016-01-01", "Ben in 1");
    setUserTime(db2(), "BEN", "2016-01-01", "Ben in 2");
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db2(), "ANNA"), "ANNA:2:2:Anna 2015 in 1");
    EXPECT_EQ(userRow(db1(), "BEN"), "BEN:4:4:Ben in 2");
}

TEST_P(UsersSyncTest, SecondRunWritesNothing) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db2(), "BEN", 2, false);
    AddCategory(db1(), 500, "Errands", 7, 40000);
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    const QStringList users1 = userTimes(db1()), users2 = userTimes(db2());
    const QStringList records2 = recordTimes(db2());
    const QStringList categories1 = CategoryNames(db1());

    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(userTimes(db1()), users1);
    EXPECT_EQ(userTimes(db2()), users2);
    EXPECT_EQ(recordTimes(db2()), records2);
    EXPECT_EQ(CategoryNames(db1()), categories1);
    EXPECT_EQ(SyncRecordCount(db1()), 0);
    for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
        EXPECT_TRUE(summary.total(side).empty()) << summary.toText().join("\n").toStdString();
}

TEST_P(UsersSyncTest, DatabasesGivenInTheOtherOrderKeepEveryPair) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db2(), "BEN", 2);
    AddCategory(db2(), 700, "Garden", 3, 40000);
    AddCategory(db2(), 701, "Shed", 4, 40000);  // stays, so that deleting "Garden" needs no confirmation
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    const QStringList users = UserNames(db1());
    const QStringList categories = CategoryNames(db1());
    const int recordCount = SyncRecordCount(db2());

    ASSERT_EQ(syncSwapped(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(UserNames(db1()), users);
    EXPECT_EQ(UserNames(db2()), users);
    EXPECT_EQ(CategoryNames(db1()), categories);
    EXPECT_EQ(CategoryNames(db2()), categories);
    EXPECT_EQ(SyncRecordCount(db2()), recordCount);
    EXPECT_EQ(SyncRecordCount(db1()), 0);
    for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
        EXPECT_TRUE(summary.total(side).empty());

    // A change and a deletion travel correctly in the swapped order too.
    backdateRecords(db2());
    setUserTime(db1(), "ANNA", "2005-01-01", "");
    setUserTime(db2(), "ANNA", "2012-01-01", "changed in two");
    Exec(db1(), "delete from Categories where Name='Garden'");
    ASSERT_EQ(syncSwapped(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db1(), "ANNA").section(':', 3), "changed in two");
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where Name='Garden'"), 0);
}

TEST_P(UsersSyncTest, DeletedUserFollowsOnlyWithAllowDelete) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db1(), "BEN", 4);
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    ASSERT_EQ(UserNames(db2()), (QStringList{"ANNA", "BEN", location().login()}));

    // Off: the list variant brings the user back at once.
    Exec(db2(), QStringLiteral("delete from Users where Name='BEN'"));
    TSyncOptions keep = OptionsFor({});
    keep.AllowDelete = false;
    ASSERT_EQ(sync(dirBoth, keep), TSyncOutcome::Finished);
    EXPECT_NE(userRow(db1(), "BEN"), "");
    EXPECT_NE(userRow(db2(), "BEN"), "");

    // On: the deletion travels, with the user's data and bit.
    TUserList users2(db2(), side2.rights);
    users2.Load();
    users2.DeleteUser(users2.FindUser(QString("BEN"))->idUser());
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db1(), "BEN"), "");
    EXPECT_NE(userRow(db1(), "ANNA"), "");
    EXPECT_EQ(summary.kind(TSyncKindId::Users).side(TSyncSide::DB1).deleted, 1);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Users), 2);
}

TEST_P(UsersSyncTest, OneWayRunsDeleteUsersTheSourceLacks) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db2(), "BEN", 2);
    // BEN is every user of DB2 that a run may delete: only a confirmed run deletes him.
    TSyncOptions confirmed = OptionsFor({});
    confirmed.ForceDelete = true;
    ASSERT_EQ(sync(dirTo2, confirmed), TSyncOutcome::Finished);
    EXPECT_EQ(UserNames(db2()), (QStringList{"ANNA", location().login()}));
    EXPECT_EQ(UserNames(db1()), (QStringList{"ANNA", location().login()}));

    AddUser(db1(), "CARL", 4);
    ASSERT_EQ(sync(dirTo1, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db1(), "CARL"), "");
    EXPECT_EQ(UserNames(db1()), UserNames(db2()));
}

TEST_P(UsersSyncTest, ACopyNeverLowersTheRightsOfTheAdministrator) {
    // User 1 of both databases is the login that made them; a change of its row in one database
    // that would lower its rights is not copied onto the other database's user 1.
    const QString admin = location().login();
    struct Case {
        const char* change;  // SQL assignments for user 1's row in the source
        const char* what;
    } cases[] = {
        {"UserActive=0", "inactive"},
        {"WriteAccessMask=0", "read-only"},
        {"FullAccess=0", "without full access"},
        {"EditCategory=0", "without the category right"},
    };
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    for (const Case& c : cases) {
        for (TSyncSide source : {TSyncSide::DB1, TSyncSide::DB2}) {
            TDB& from = source == TSyncSide::DB1 ? db1() : db2();
            TDB& to = source == TSyncSide::DB1 ? db2() : db1();
            const QString before = userRow(to, admin);
            const QString flagsBefore =
                Scalar(to, "select UserActive||FullAccess||EditCategory from Users where idUser=1");
            backdateRecords(db2());
            Exec(to, "update Users set LastChanged='2010-01-01' where idUser=1");
            Exec(from, QStringLiteral("update Users set %1,FullName='changed',LastChanged='2015-01-01' where idUser=1")
                           .arg(QString::fromLatin1(c.change)));
            ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
            EXPECT_EQ(userRow(to, admin), before) << c.what;
            EXPECT_EQ(Scalar(to, "select UserActive||FullAccess||EditCategory from Users where idUser=1"), flagsBefore)
                << c.what;
            EXPECT_EQ(summary.kind(TSyncKindId::Users).side(otherSide(source)).skipped[int(TSkipReason::Protected)], 1)
                << c.what << " " << summary.toText().join("\n").toStdString();
            // The protected database still lets its administrator in.
            TConnectedUser connected = ReadConnectedUser(to);
            EXPECT_TRUE(connected.Found && connected.Active) << c.what;
            // Put the source back the way it was, newer, so that both agree again.
            Exec(from, QStringLiteral("update Users set UserActive=1,WriteAccessMask=ReadAccessMask,FullAccess=1,"
                                      "EditCategory=1,FullName='',LastChanged='2016-01-01' where idUser=1"));
            Exec(to, "update Users set FullName='',LastChanged='2016-01-01' where idUser=1");
        }
    }
    // A change that takes no right away is copied as any other.
    backdateRecords(db2());
    Exec(db2(), "update Users set LastChanged='2010-01-01' where idUser=1");
    Exec(db1(), "update Users set FullName='The administrator',LastChanged='2017-01-01' where idUser=1");
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db2(), admin).section(':', 3), "The administrator");
}

// A second login exists only on the embedded engine (the server tests have one login).
class UsersRightsTest : public SyncTest {};

TEST_P(UsersRightsTest, OnlyTheAdministratorOfADatabaseChangesItsUsers) {
    // DB2 is opened by ALICE, an ordinary user there.
    AddUser(db2(), "ALICE", 2);
    ExecuteGrants(db2(), "ALICE", false, false, false, false);
    AddUser(db1(), "ANNA", 2);
    side2.login = "ALICE";
    side2.open(location());
    ASSERT_FALSE(side2.rights.isAdministrator());

    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(userRow(db2(), "ANNA"), "");   // not written into DB2
    EXPECT_NE(userRow(db1(), "ALICE"), "");  // DB1's administrator took ALICE over
    const auto& users = summary.kind(TSyncKindId::Users);
    EXPECT_EQ(users.side(TSyncSide::DB2).skipped[int(TSkipReason::NoRight)], 1);
    // No record for the user that was not written: the next run, as administrator, copies it.
    side2.login.clear();
    side2.open(location());
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_NE(userRow(db2(), "ANNA"), "");
    EXPECT_EQ(UserNames(db1()), UserNames(db2()));
}

TEST_P(UsersSyncTest, ClashingNamesAreSkippedWithoutLossOrDuplicates) {
    AddUser(db1(), "ANNA", 2);
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    // DB2 renames ANNA to BETTY while DB1 gets a user of its own called BETTY.
    backdateRecords(db2());
    setUserTime(db1(), "ANNA", "2005-01-01", "");
    Exec(db2(), "update Users set Name='BETTY',LastChanged='2012-01-01' where Name='ANNA'");
    AddUser(db1(), "BETTY", 4);
    ASSERT_EQ(sync(dirBoth, OptionsFor({})), TSyncOutcome::Finished);
    EXPECT_EQ(UserNames(db1()), (QStringList{"ANNA", "BETTY", location().login()}));
    EXPECT_EQ(UserNames(db2()), (QStringList{"BETTY", location().login()}));
    EXPECT_EQ(summary.kind(TSyncKindId::Users).side(TSyncSide::DB1).skipped[int(TSkipReason::Conflict)], 1);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).side(TSyncSide::DB2).skipped[int(TSkipReason::Conflict)], 1);
}

TEST_P(UsersSyncTest, AccessMasksTranslateByUserName) {
    AddUser(db1(), "ANNA", 2);
    AddUser(db1(), "BEN", 4);
    AddUser(db2(), "BEN", 2);
    AddUser(db2(), "CARL", 4);
    TSyncSummary runSummary;
    TSyncOptions options;
    TSyncRun run(db1(), side1.rights, db2(), side2.rights, dirBoth, options, runSummary);
    ASSERT_EQ(AutoSyncUsers(run), TStepResult::Done);
    const TAccessMask anna2 = TAccessMask(userMask(db2(), "ANNA"));
    const TAccessMask carl1 = TAccessMask(userMask(db1(), "CARL"));
    ASSERT_EQ(anna2, 8u);
    ASSERT_EQ(carl1, 8u);
    struct Case {
        TSyncSide from;
        TAccessMask mask, expected;
    } cases[] = {
        {TSyncSide::DB1, 0, 0},
        {TSyncSide::DB1, kAllAccess, kAllAccess},
        {TSyncSide::DB1, 1 | 2 | 4, 1 | anna2 | 2},
        {TSyncSide::DB1, 4, 2},
        {TSyncSide::DB1, 16 | 32, 0},  // bits without a user are dropped
        {TSyncSide::DB2, 2 | 4, 4 | carl1},
        {TSyncSide::DB2, TAccessMask(1) << 63, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run.convertAccess(c.from, c.mask), c.expected) << "mask " << c.mask;
}

KIVO_INSTANTIATE_EMBEDDED(UsersSyncTest);
KIVO_INSTANTIATE_EMBEDDED(UsersRightsTest);
