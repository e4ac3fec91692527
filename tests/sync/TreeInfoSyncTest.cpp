// Tree containers sync with the to-do lists of two real databases.

#include "SyncTestDatabases.h"
#include "items/TToDoListInfoList.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"
#include "sync/TreeInfoSync.h"
#include "sync/UserSync.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs the user and to-do list steps of a sync directly on two databases and compares the stored
// lists, the pairing records in DB2 and the counts in the summary. Each test seeds lists with
// chosen change times, then calls the fixture's run helper one or more times. A later run depends
// on the records the earlier one left in DB2, so the order of runs within a test matters.
int32_t addList(TDB& db, const TUserRights& rights, const QString& name, int32_t color, double lastChanged) {
    TToDoListInfoList lists(db, rights);
    lists.LoadAll();
    TTreeInfo* list = lists.AddNew();
    list->SetAccess(kAllAccess);
    list->SetName(name);
    list->SetColor(color);
    list->SetLastChanged(lastChanged);
    list->Store(false);
    return list->idTree();
}

// "name:colour" of every to-do list, sorted.
QStringList lists(TDB& db) {
    QStringList out;
    TSQL* q = db.ExecReadSQL("select Name,Color from ToDoLists");
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        out << QStringLiteral("%1:%2").arg(q->AsUTF8String(0)).arg(q->AsInteger(1));
    // The query has no "order by", so sorting here is what lets callers compare with a literal
    // list, itself written in sorted order.
    out.sort();
    return out;
}

}  // namespace

class TreeInfoSyncTest : public SyncTest {
protected:
    // The summary is reset on every call, so part() describes the latest run only.
    TStepResult runLists(TSyncDirection direction = dirBoth) {
        summary = TSyncSummary();
        TSyncRun run(db1(), side1.rights, db2(), side2.rights, direction, defaultOptions(), summary);
        // Users go first, as in a full run, because the access masks of lists are translated
        // through paired users.
        EXPECT_EQ(AutoSyncUsers(run), TStepResult::Done);
        return AutoSyncToDoLists(run);
    }
    const TSyncPartSummary& part() const { return *summary.kind(TSyncKindId::ToDos).findPart("todoLists"); }
};

TEST_P(TreeInfoSyncTest, ListsOfOneNamePairOnTheFirstRun) {
    const int32_t home1 = addList(db1(), side1.rights, "Home", 1, 40000);
    const int32_t home2 = addList(db2(), side2.rights, "Home", 2, 41000);
    addList(db1(), side1.rights, "Work", 3, 40000);
    addList(db2(), side2.rights, "Shop", 4, 40000);

    ASSERT_EQ(runLists(), TStepResult::Done);
    const QStringList expected{"Home:2", "Shop:4", "Work:3"};
    EXPECT_EQ(lists(db1()), expected);
    EXPECT_EQ(lists(db2()), expected);
    // The record sits in DB2: idRecord holds DB2's own list and idLocalRecord its partner in DB1.
    EXPECT_EQ(db2().ReadFieldAsInt64(
                  QStringLiteral("select idLocalRecord from SyncInfo where idDatabase=11 and idRecord=%1").arg(home2)),
              home1);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ToDoLists), 3);
    // "Home" is newer in DB2 (41000 against 40000), so DB1's colour 1 becomes 2; "Shop" is copied
    // to DB1 and "Work" to DB2.
    EXPECT_EQ(part().side(TSyncSide::DB1).updated, 1);
    EXPECT_EQ(part().side(TSyncSide::DB1).copied, 1);
    EXPECT_EQ(part().side(TSyncSide::DB2).copied, 1);

    ASSERT_EQ(runLists(), TStepResult::Done);
    EXPECT_TRUE(part().side(TSyncSide::DB1).empty());
    EXPECT_TRUE(part().side(TSyncSide::DB2).empty());
}

TEST_P(TreeInfoSyncTest, AnUnsettledFirstPairingIsRecordedWithTheOlderTime) {
    addList(db1(), side1.rights, "Home", 1, 40000);
    addList(db2(), side2.rights, "Home", 2, 41000);
    // ">>" may not carry DB2's newer list into DB1, yet the pair is recorded (its to-dos need it) …
    ASSERT_EQ(runLists(dirTo2), TStepResult::Done);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ToDoLists), 1);
    EXPECT_EQ(lists(db1()), QStringList{"Home:1"});
    // … and a two-way run still finds DB2's list changed.
    ASSERT_EQ(runLists(dirBoth), TStepResult::Done);
    // Colour 2 arrives only if the record from the first run did not mark DB2's change of 41000 as
    // already synced.
    EXPECT_EQ(lists(db1()), QStringList{"Home:2"});
}

TEST_P(TreeInfoSyncTest, AListDeletedOnOneSideGoesToTheTrashOnTheOther) {
    addList(db1(), side1.rights, "Home", 1, 40000);
    addList(db1(), side1.rights, "Old", 1, 40000);
    // This run records the pairs; without a record, "Old" missing from DB1 would look like a new
    // list in DB2.
    ASSERT_EQ(runLists(), TStepResult::Done);
    Exec(db1(), "delete from ToDoLists where Name='Old'");
    ASSERT_EQ(runLists(), TStepResult::Done);
    EXPECT_EQ(lists(db2()), QStringList{"Home:1"});
    EXPECT_EQ(part().side(TSyncSide::DB2).deleted, 1);
}

// Value-parameterized tests run only once their suite is instantiated.
KIVO_INSTANTIATE_EMBEDDED(TreeInfoSyncTest);
