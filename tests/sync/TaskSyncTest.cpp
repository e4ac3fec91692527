// Calendar tasks sync end to end: series copied whole in both directions, pairing by title and
// times, categories by their records, anniversary tasks left alone, a series that ends, and an
// occurrence that waits for its master.

#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "TestDates.h"
#include "TestItems.h"
#include "db/GrantScript.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TaskDeletion.h"
#include "sync/SyncTypes.h"

using namespace kivo;
using namespace kivo::test;

namespace {

struct SideDb {
    TDB& db;
    const TUserRights& rights;
};

class TaskSyncTest : public SyncTest {
protected:
    // Noon on 1 June 2024 holds for the whole test unless a test nests a later TScopedClock, which
    // makes an edit newer than what the first run left.
    TaskSyncTest() : clock_(day("2024-06-01") + 0.5) {}

    SideDb side(TSyncSide s) { return s == TSyncSide::DB1 ? SideDb{db1(), side1.rights} : SideDb{db2(), side2.rights}; }
    // "standup" daily from 1 July 2024 9:00, three times; the third occurrence then moved an hour
    // on its own. Returns the master's ID.
    int64_t newSeries(TSyncSide s) {
        TTaskList list(side(s).db, side(s).rights);
        TTask* master = NewTask(list, "standup", day("2024-07-01") + kNine, day("2024-07-01") + kNine + kHour);
        master->Store(false);
        master->RepeatInfo().SetStartDate(master->StartTime());
        master->RepeatInfo().SetOccurCount(3);
        master->RepeatInfo().Store(false);
        const int64_t id = master->idItem();
        list.LoadAll();
        for (int i = 0; i < list.Count(); ++i)
            if (list.Get(i)->StartTime() == day("2024-07-03") + kNine) {
                list.Get(i)->SetStartTime(day("2024-07-03") + kNine + kHour);
                list.Get(i)->SetEndTime(day("2024-07-03") + kNine + 2 * kHour);
            }
        list.Store(false);
        return id;
    }
    // "idParent=own|master, Repeating, day" per task, in time order; the master is named "M".
    QStringList seriesShape(TDB& db) {
        QStringList shape;
        const int64_t master = Scalar(db, "select idTask from Tasks where idParent=idTask").toLongLong();
        TSQL* q = db.PrepareReadSQL(
            "select idTask,idParent,Repeating,StartTime from Tasks where Status=0 order by "
            "StartTime");
        TSQLCloser closer(q);
        q->ExecQuery();
        for (; !q->Eof(); q->Next()) {
            const QString parent = q->AsInt64(1) == q->AsInt64(0) ? "M"
                                   : q->AsInt64(1) == master      ? "->M"
                                                                  : QString::number(q->AsInt64(1));
            shape << QString("%1 %2 %3")
                         .arg(parent)
                         .arg(q->AsInteger(2))
                         .arg(DayCountToDateTime(q->AsDateTime(3)).toString("MM-dd hh:mm"));
        }
        return shape;
    }
    bool nothingWritten(const TSyncKindSummary& k) {
        return k.side(TSyncSide::DB1).empty() && k.side(TSyncSide::DB2).empty();
    }

    TScopedClock clock_;
};

}  // namespace

TEST_P(TaskSyncTest, ASeriesTravelsWholeInEitherDirection) {
    const QStringList expected = {"M 1 07-01 09:00", "->M 1 07-02 09:00", "->M 2 07-03 10:00"};
    for (TSyncSide origin : {TSyncSide::DB2, TSyncSide::DB1}) {
        SCOPED_TRACE(origin == TSyncSide::DB1 ? "from DB1" : "from DB2");
        Exec(db1(), "delete from Tasks");
        Exec(db2(), "delete from Tasks");
        Exec(db1(), "delete from SyncInfo");
        Exec(db2(), "delete from SyncInfo");
        newSeries(origin);
        TDB& dest = side(otherSide(origin)).db;
        ASSERT_EQ(seriesShape(side(origin).db), expected);

        ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
        EXPECT_EQ(seriesShape(dest), expected);
        // Only the master has a rule row, on both sides.
        for (TDB* db : {&db1(), &db2()}) {
            EXPECT_EQ(Count(*db, "select count(*) from RepeatInfo"), 1);
            EXPECT_EQ(Count(*db,
                            "select count(*) from RepeatInfo R join Tasks T on T.idTask=R.idTask and "
                            "T.idParent=T.idTask"),
                      1);
        }
        EXPECT_EQ(summary.kind(TSyncKindId::Tasks).side(otherSide(origin)).copied, 3);

        ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
        EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::Tasks))) << "a second run changed something";
    }
}

TEST_P(TaskSyncTest, TasksPairByTitleAndExactTimes) {
    const double start = day("2024-07-10") + kNine;
    {
        TTaskList one(db1(), side1.rights);
        NewTask(one, "Dentist", start, start + kHour);
        NewTask(one, "Gym", start, start + kHour);
        one.Store(false);
        TTaskList two(db2(), side2.rights);
        NewTask(two, "Dentist", start, start + kHour);
        NewTask(two, "Gym", start, start + kHour + 1.0 / 86400);  // one second longer
        two.Store(false);
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    for (TDB* db : {&db1(), &db2()}) {
        EXPECT_EQ(Count(*db, "select count(*) from Tasks where Title='Dentist'"), 1);
        EXPECT_EQ(Count(*db, "select count(*) from Tasks where Title='Gym'"), 2);
    }
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Tasks), 3);
}

// A task another program wrote with NULL columns arrives with them NULL, not as 0 or an empty text.
TEST_P(TaskSyncTest, NullColumnsArriveAsNull) {
    Exec(db1(), QString("insert into Tasks (idTask,ReadAccess,WriteAccess,Title,StartTime,EndTime,Created,LastChanged) "
                        "values(%1,-1,-1,'bare','2024-07-10 09:00','2024-07-10 10:00','2024-05-01','2024-05-02')")
                    .arg(CreateID(itTask)));
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    const char* bare =
        "select count(*) from Tasks where Title='bare' and Location is null and Text is null and Text2 is null and "
        "idContact is null and idField is null and Priority is null and FieldsData is null and Tags is null";
    EXPECT_EQ(Count(db2(), bare), 1);
    EXPECT_EQ(Count(db1(), bare), 1);
}

TEST_P(TaskSyncTest, CategoriesFollowAndAnniversariesStayHome) {
    AddCategory(db1(), 300, "Errands", 4, day("2024-05-01"));
    const double start = day("2024-07-11") + kNine;
    {
        TTaskList one(db1(), side1.rights);
        NewTask(one, "Shopping", start, start + kHour)->Category().SetidCategory(300);
        NewTask(one, "Meeting", start, start + kHour)->Category().SetidCategory(3);
        TTask* birthday = NewTask(one, "Ann's birthday", day("2024-08-01"), day("2024-08-02"));
        birthday->SetidContact(0x1234);
        birthday->SetidField(40);
        one.Store(false);
    }
    TSyncOptions options = OptionsFor({itTask});
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_EQ(Scalar(db2(),
                     "select C.Name from Tasks T join Categories C on C.idCategory=T.Category where "
                     "T.Title='Shopping'"),
              "Errands");
    EXPECT_EQ(Scalar(db2(), "select Category from Tasks where Title='Meeting'"), "3");
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where idContact<>0"), 0);
    EXPECT_EQ(Count(db1(), "select count(*) from Tasks where idContact<>0"), 1);
    // The copies carry their sources' change times: nothing to do the next time.
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::Tasks)));
}

TEST_P(TaskSyncTest, ASeriesThatEndsEndsInTheOtherDatabaseToo) {
    const int64_t master = newSeries(TSyncSide::DB1);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    {
        TScopedClock later(day("2024-06-02") + 0.5);
        TTaskList one(db1(), side1.rights);
        one.LoadAll();
        TTask* m = one.FindTask(master);
        ASSERT_NE(m, nullptr);
        m->RepeatInfo().Delete(false);  // the generated occurrence goes with the rule
        m->SetRepeating(0);
        m->Store(false);
    }
    ASSERT_EQ(Count(db1(), "select count(*) from Tasks"), 2);
    TScopedClock later(day("2024-06-02") + 0.6);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from RepeatInfo"), 0);
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where Status=0 and Repeating=0 and idParent=0"), 1);
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where Status=0 and Repeating=1"), 0)
        << "a generated occurrence of the ended series stayed";
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where Status=0 and Repeating=2"), 1)
        << "the occurrence edited on its own goes only where its own pair says so";
}

TEST_P(TaskSyncTest, AnOccurrenceWaitsForItsMastersPartner) {
    newSeries(TSyncSide::DB1);
    // The master is private and private items stay home this time; its occurrences are not.
    Exec(db1(), "update Tasks set ReadAccess=0 where idParent=idTask");
    Exec(db1(), "update Tasks set ReadAccess=-1 where idParent<>idTask");
    TSyncOptions options = OptionsFor({itTask});
    options.IncludePrivate = false;
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks"), 0);
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).side(TSyncSide::DB2).skipped[int(TSkipReason::NoPartner)], 2);
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::Tasks), 0);

    options.IncludePrivate = true;
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_EQ(seriesShape(db2()), seriesShape(db1()));
}

TEST_P(TaskSyncTest, BothChangedAtTheSameTimeTheSecondDatabaseWinsAndIsWritten) {
    const double start = day("2024-07-12") + kNine;
    {
        TTaskList one(db1(), side1.rights);
        NewTask(one, "Review", start, start + kHour);
        one.Store(false);
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    const double edited = day("2024-06-05") + 0.5;
    for (auto [db, rights, location] :
         {std::tuple{&db1(), &side1.rights, "Room 1"}, {&db2(), &side2.rights, "Room 2"}}) {
        TTaskList list(*db, *rights);
        list.LoadAll();
        list.Get(0)->SetLocation(location);
        list.Get(0)->SetLastChanged(edited);
        list.Store(false);
    }
    TScopedClock later(day("2024-06-06") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    EXPECT_EQ(Scalar(db1(), "select Location from Tasks"), "Room 2");
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).side(TSyncSide::DB1).updated, 1);
}

// TEST_P only defines the tests; googletest runs them for the parameters a suite is instantiated
// with.
KIVO_INSTANTIATE_EMBEDDED(TaskSyncTest);

// An occurrence of a series edited, then the series' first occurrence deleted, on one side:
// handing the series to its next master is bookkeeping, not a change. Stamped, the other side's
// occurrences (handed over when the run carries the deletion there) would read as newer than the
// edit and overwrite it.
TEST_P(TaskSyncTest, DeletingTheMasterKeepsEditsOfTheOtherOccurrences) {
    const int64_t master = newSeries(TSyncSide::DB1);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    clock_.Set(day("2024-06-02") + 0.5);
    {
        TTaskList one(db1(), side1.rights);
        one.LoadAll();
        for (int i = 0; i < one.Count(); ++i)
            if (one.Get(i)->StartTime() == day("2024-07-02") + kNine)
                one.Get(i)->SetLocation("room 4");
        one.Store(false);
        clock_.Set(day("2024-06-03") + 0.5);
        one.LoadAll();
        DeleteTask(one.FindTask(master), dtmThisOccurrence, /*ToTrash=*/true, /*InTransaction=*/false);
    }
    clock_.Set(day("2024-06-04") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    for (TDB* db : {&db1(), &db2()}) {
        EXPECT_EQ(Scalar(*db, "select Location from Tasks where Status=0 and StartTime='2024-07-02 09:00'"), "room 4");
        // The series now belongs to the next occurrence, the one edited on its own.
        EXPECT_EQ(seriesShape(*db), (QStringList{"M 2 07-02 09:00", "->M 2 07-03 10:00"}));
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itTask})), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::Tasks)));
}

// A category that the other side cannot hold (its user may not add categories there) does not
// take the category away from the items of the first side: the copy there has none, and when that
// copy changes and comes back, the first side keeps its category.
TEST_P(TaskSyncTest, ACategoryTheOtherSideCannotHoldIsNotErased) {
    AddUser(db2(), "ALICE", 2);
    Exec(db2(), "update Users set EditCategory=0 where Name='ALICE'");
    ExecuteGrants(db2(), "ALICE", false, false, false, false);
    side2.login = "ALICE";
    side2.open(location());
    ASSERT_TRUE(side2.rights.NoEditCategory);
    AddCategory(db1(), 300, "Errands", 4, day("2024-05-01"));
    const double start = day("2024-07-11") + kNine;
    {
        TTaskList one(db1(), side1.rights);
        NewTask(one, "Shopping", start, start + kHour)->Category().SetidCategory(300);
        one.Store(false);
    }
    TSyncOptions options = OptionsFor({itTask});
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    ASSERT_EQ(Scalar(db2(), "select Category from TaskEditView where Title='Shopping'"), "0");
    // An edit in DB2 travels back: the category stays in DB1.
    clock_.Set(day("2024-06-02") + 0.5);
    {
        TTaskList two(db2(), side2.rights);
        two.LoadAll();
        two.Get(0)->SetLocation("shop");
        two.Store(false);
    }
    clock_.Set(day("2024-06-03") + 0.5);
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_EQ(Scalar(db1(), "select Location from Tasks where Title='Shopping'"), "shop");
    EXPECT_EQ(Scalar(db1(), "select Category from Tasks where Title='Shopping'"), "300");
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::Tasks)));
}
