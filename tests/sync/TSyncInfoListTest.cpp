// Sync records against real databases: storing, loading, deleting, both orientations, and the
// hash-indexed lookups.

#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "shell/Status.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// The raw columns of the rows a database holds for one kind: "IDRECORD/IDLOCALRECORD".
QStringList rawRows(TDB& db, int code) {
    QStringList rows;
    TSQL* q =
        db.ExecReadSQL(QStringLiteral("select idRecord,idLocalRecord from SyncInfo where idDatabase=%1").arg(code));
    TSQLCloser closer(q);
    for (; !q->Eof(); q->Next())
        rows << QStringLiteral("%1/%2").arg(q->AsInt64(0)).arg(q->AsInt64(1));
    rows.sort();
    return rows;
}

}  // namespace

class SyncInfoListTest : public SyncTest {};

TEST_P(SyncInfoListTest, StoresNewRecordsInTheSecondDatabaseWithItsOwnItemInIdRecord) {
    auto records = GetSyncInfo(SyncCode::Categories, db1(), db2());
    ASSERT_TRUE(records->IsEmpty());
    EXPECT_EQ(&records->DB(), &db2());
    EXPECT_EQ(records->idDevice(), db1().idDB());
    records->Add(/*DB2 item*/ 2001, /*DB1 item*/ 1001);
    records->Add(2002, 1002, 7, "x");
    records->Store(false, false);
    EXPECT_EQ(rawRows(db2(), SyncCode::Categories), (QStringList{"2001/1001", "2002/1002"}));
    EXPECT_EQ(SyncRecordCount(db1()), 0);

    auto again = GetSyncInfo(SyncCode::Categories, db1(), db2());
    ASSERT_EQ(again->Count(), 2);
    const TSyncInfo* r = again->FindSyncInfo(1002, TSyncSide::DB1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->idRecord(), 2002);
    EXPECT_EQ(r->Hash(), 7);
    EXPECT_EQ(r->IDStr(), "x");
    EXPECT_FALSE(r->IsNew());
    EXPECT_FALSE(r->Changed());
    EXPECT_GT(r->LastChanged(), 40000.0);  // stamped with the current time
}

TEST_P(SyncInfoListTest, DatabasesNamedTheOtherWayRoundReadTheSamePairs) {
    auto first = GetSyncInfo(SyncCode::Users, db1(), db2());
    first->Add(/*DB2*/ 22, /*DB1*/ 11);
    first->Store(false, false);

    // Next run with DB2 named first: the rows are held by the new first database.
    auto swapped = GetSyncInfo(SyncCode::Users, db2(), db1());
    EXPECT_EQ(&swapped->DB(), &db2());
    EXPECT_EQ(swapped->Holder(), TSyncSide::DB1);
    ASSERT_EQ(swapped->Count(), 1);
    const TSyncInfo* r = swapped->Records().front();
    EXPECT_EQ(r->idLocalRecord(), 22);  // the item of the run's first database
    EXPECT_EQ(r->idRecord(), 11);

    // A pair added in this orientation is written with the holder's own item in IDRECORD too.
    swapped->Add(/*DB2 of this run*/ 12, /*DB1 of this run*/ 21);
    swapped->Store(false, false);
    EXPECT_EQ(rawRows(db2(), SyncCode::Users), (QStringList{"21/12", "22/11"}));

    // And the original order reads both pairs correctly again.
    auto back = GetSyncInfo(SyncCode::Users, db1(), db2());
    EXPECT_TRUE(back->FindIDs(11, 22));
    EXPECT_TRUE(back->FindIDs(12, 21));
    EXPECT_FALSE(back->FindIDs(22, 11));
}

TEST_P(SyncInfoListTest, DeleteRemovesTheRowAtOnceInEitherOrientation) {
    for (bool swappedOrder : {false, true}) {
        TDB& first = swappedOrder ? db2() : db1();
        TDB& second = swappedOrder ? db1() : db2();
        Exec(db1(), "delete from SyncInfo");
        Exec(db2(), "delete from SyncInfo");
        // Records held by DB1 of this run.
        TSyncInfoList held(first, stKivo, TSyncSide::DB1);
        held.Load(second.idDB(), SyncCode::Tasks);
        held.Add(500, 400);
        held.Add(501, 401);
        held.Store(false, false);
        ASSERT_EQ(SyncRecordCount(first, SyncCode::Tasks), 2);

        TSyncInfoList reread(first, stKivo, TSyncSide::DB1);
        reread.Load(second.idDB(), SyncCode::Tasks);
        reread.Delete(reread.FindSyncInfo(400, TSyncSide::DB1));
        EXPECT_EQ(rawRows(first, SyncCode::Tasks), QStringList{"401/501"});
        EXPECT_EQ(reread.Count(), 1);
        EXPECT_EQ(reread.FindSyncInfo(500, TSyncSide::DB2), nullptr);

        // A record never stored goes from memory only.
        TSyncInfo* fresh = reread.Add(600, 700);
        reread.Delete(fresh);
        EXPECT_EQ(reread.Count(), 1);
        EXPECT_EQ(SyncRecordCount(first, SyncCode::Tasks), 1);
    }
}

TEST_P(SyncInfoListTest, ChangedRecordsAreRewrittenByTheirStoredKey) {
    auto records = GetSyncInfo(SyncCode::Notes, db1(), db2());
    records->Add(20, 10);
    records->Add(21, 11);
    records->Store(false, false);
    Exec(db2(), "update SyncInfo set LastChanged='2001-01-01',Hash=0");

    auto loaded = GetSyncInfo(SyncCode::Notes, db1(), db2());
    TSyncInfo* r = loaded->FindSyncInfo(10, TSyncSide::DB1);
    ASSERT_NE(r, nullptr);
    r->SetidRecord(20);  // the same value: nothing to write
    EXPECT_FALSE(r->Changed());
    r->SetidRecord(25);
    EXPECT_TRUE(r->Changed());
    EXPECT_EQ(loaded->FindSyncInfo(20, TSyncSide::DB2), nullptr);
    EXPECT_EQ(loaded->FindSyncInfo(25, TSyncSide::DB2), r);
    loaded->FindSyncInfo(11, TSyncSide::DB1)->SetChanged(true);
    loaded->Store(false, false);

    EXPECT_EQ(rawRows(db2(), SyncCode::Notes), (QStringList{"21/11", "25/10"}));
    EXPECT_EQ(Count(db2(), "select count(*) from SyncInfo where LastChanged<'2002-01-01'"), 0);
    EXPECT_FALSE(r->Changed());
}

TEST_P(SyncInfoListTest, RecordsWithoutAnItemAreNeverWritten) {
    auto records = GetSyncInfo(SyncCode::Users, db1(), db2());
    records->Add(0, 5);
    records->Add(6, 0);
    records->Add(7, 8);
    records->Store(false, false);
    EXPECT_EQ(rawRows(db2(), SyncCode::Users), QStringList{"7/8"});
    EXPECT_EQ(records->Count(), 1);
}

TEST_P(SyncInfoListTest, RowsOfOtherPartnersKindsAndTypesAreLeftAlone) {
    const int32_t other = db1().idDB() + 1;
    Exec(db2(), QStringLiteral("insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord) "
                               "values(5,%1,8,1,0,2)")
                    .arg(other));
    Exec(db2(), QStringLiteral("insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord) "
                               "values(6,%1,8,3,0,4)")
                    .arg(db1().idDB()));
    Exec(db2(), QStringLiteral("insert into SyncInfoView (SyncType,idDevice,idDatabase,idRecord,Hash,idLocalRecord) "
                               "values(5,%1,9,5,0,6)")
                    .arg(db1().idDB()));
    auto records = GetSyncInfo(SyncCode::Categories, db1(), db2());
    EXPECT_TRUE(records->IsEmpty());
    records->Add(3, 4);
    records->Store(false, false);
    EXPECT_EQ(SyncRecordCount(db2()), 4);
}

TEST_P(SyncInfoListTest, StoreReportsProgressOverBothPasses) {
    StatusRecorder recorder;
    ShowStatus("t", 2, true);
    auto records = GetSyncInfo(SyncCode::Users, db1(), db2());
    for (int i = 1; i <= 3; ++i)
        records->Add(100 + i, 200 + i);
    records->Store(true, false);
    HideStatus();
    // Two passes over three records: positions 0 … 5 of 2 × 3 − 1.
    QVector<int> positions;
    for (const auto& rec : recorder.records())
        if (rec.call == StatusRecorder::Call::Changed && rec.status.Max == 5)
            positions << rec.status.Pos;
    EXPECT_EQ(positions, (QVector<int>{0, 1, 2, 3, 4, 5}));
}

KIVO_INSTANTIATE_EMBEDDED(SyncInfoListTest);

// Lookups without a database: a list bound to a connection that is never used.
TEST(SyncInfoIndexTest, FindIDLooksOnlyAtTheColumnOfTheGivenSide) {
    TDB unused;
    TSyncInfoList list(unused, stKivo, TSyncSide::DB2);
    list.Add(/*DB2*/ 7, /*DB1*/ 3);
    list.Add(/*DB2*/ 3, /*DB1*/ 9);  // 3 is also a DB2 item here
    int64_t partner = 0;
    ASSERT_TRUE(list.FindID(3, TSyncSide::DB1, partner));
    EXPECT_EQ(partner, 7);
    ASSERT_TRUE(list.FindID(3, TSyncSide::DB2, partner));
    EXPECT_EQ(partner, 9);
    EXPECT_FALSE(list.FindID(7, TSyncSide::DB1, partner));
    EXPECT_TRUE(list.FindIDs(0, 0));
    EXPECT_TRUE(list.FindIDs(3, 7));
    EXPECT_FALSE(list.FindIDs(7, 3));
    EXPECT_FALSE(list.FindIDs(3, 0));
}

TEST(SyncInfoIndexTest, DuplicatesResolveFirstForFindIDAndLastForFindSyncInfo) {
    TDB unused;
    TSyncInfoList list(unused, stKivo, TSyncSide::DB2);
    TSyncInfo* first = list.Add(50, 1);
    TSyncInfo* second = list.Add(60, 1);
    int64_t partner = 0;
    ASSERT_TRUE(list.FindID(1, TSyncSide::DB1, partner));
    EXPECT_EQ(partner, 50);
    EXPECT_EQ(list.FindSyncInfo(1, TSyncSide::DB1), second);
    list.Delete(second);
    EXPECT_EQ(list.FindSyncInfo(1, TSyncSide::DB1), first);
    // Re-keying a record keeps list order in its new chain.
    TSyncInfo* third = list.Add(70, 2);
    third->SetidLocalRecord(1);
    EXPECT_EQ(list.FindSyncInfo(1, TSyncSide::DB1), third);
    ASSERT_TRUE(list.FindID(1, TSyncSide::DB1, partner));
    EXPECT_EQ(partner, 50);
    first->SetidLocalRecord(4);
    ASSERT_TRUE(list.FindID(1, TSyncSide::DB1, partner));
    EXPECT_EQ(partner, 70);
}

TEST(SyncInfoIndexTest, StaysExactThroughManyAdditionsAndDeletions) {
    TDB unused;
    TSyncInfoList list(unused, stKivo, TSyncSide::DB2);
    const int n = 30000;
    for (int i = 1; i <= n; ++i)
        list.Add(1000000 + i, i);
    // Delete every record whose DB1 item is not a multiple of 3, from the last to the first
    // (the slot vector gets compacted on the way).
    for (TSyncInfo* r : [&] {
             auto all = list.Records();
             std::reverse(all.begin(), all.end());
             return all;
         }())
        if (r->idLocalRecord() % 3 != 0)
            list.Delete(r);
    ASSERT_EQ(list.Count(), n / 3);
    int64_t previous = 0;
    for (const TSyncInfo* r : list.Records()) {
        EXPECT_GT(r->idLocalRecord(), previous);  // list order kept
        previous = r->idLocalRecord();
    }
    for (int i = 1; i <= n; ++i) {
        int64_t partner = 0;
        const bool kept = i % 3 == 0;
        EXPECT_EQ(list.FindID(i, TSyncSide::DB1, partner), kept) << i;
        if (kept) {
            EXPECT_EQ(partner, 1000000 + i);
        }
        EXPECT_EQ(list.FindSyncInfo(1000000 + i, TSyncSide::DB2) != nullptr, kept) << i;
    }
}
