// Repeating tasks against real databases: a series written from its rule and read back, edited
// occurrences, rules with stored values this program would not write, masters without a start and
// occurrences without a master on both backends; the deletes of one occurrence, the following ones
// or the whole series on the embedded engine.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "TestItems.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TaskDeletion.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// One row of Tasks. rows() fills it by position, so the fields must stay in the order of the
// columns in its select.
struct TaskRow {
    int64_t idTask;
    int64_t idParent;
    // 1 for a master and for generated occurrences, 2 for an occurrence edited by hand.
    int repeating;
    double start;
    double end;
    // 0 for a task in use, 1 for one in the trash.
    int status;
    QString title;
};

class TaskSeriesTest : public ItemsDatabaseTest {
protected:
    TaskSeriesTest() : clock_(day("2024-06-01") + 0.5) {}

    // A master from 1 July 2024, 9:00-10:00, repeating daily `count` times, written with its series.
    TTask* newSeries(TTaskList& list, int16_t count) {
        TTask* master = NewTask(list, "standup", day("2024-07-01") + kNine, day("2024-07-01") + kNine + kHour);
        // The start date has to be set first, since a rule whose start date is 0 counts as no rule
        // and is not stored.
        master->RepeatInfo().SetStartDate(master->StartTime());
        // The count includes the master: 3 gives the master and two occurrences.
        master->RepeatInfo().SetOccurCount(count);
        master->RepeatInfo().Store(false);
        return master;
    }
    // Reads the whole table, trashed rows included, straight from the database and past the task
    // classes. Ordered by start, index i of a daily series is its i-th day and index 0 the master.
    std::vector<TaskRow> rows() {
        std::vector<TaskRow> result;
        TSQL* query = db_.PrepareReadSQL(
            "select idTask,idParent,Repeating,StartTime,EndTime,Status,Title from Tasks order by StartTime,idTask");
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next())
            result.push_back({query->AsInt64(0), query->AsInt64(1), query->AsInteger(2), query->AsDateTime(3),
                              query->AsDateTime(4), query->AsInteger(5), query->AsUTF8String(6)});
        return result;
    }
    QString ruleRow(int64_t id) {
        TSQL* query = db_.PrepareReadSQL(
            "select RepeatType,RepeatEndType,OccurCount,EndDate,Number,NDay,WeekMask,WeekNumber,NWeekDay,NMonth,"
            "Regenerate from RepeatInfo where idTask=:P0");
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        if (query->Eof())
            return "<none>";
        QStringList values;
        for (int i = 0; i < 11; ++i)
            values.append(i == 3 ? DayCountToDate(query->AsDateTime(i)).toString(Qt::ISODate)
                                 : QString::number(query->AsInteger(i)));
        return values.join(',');
    }
    // Writes the row by plain SQL, so a test can set up states that the classes would not produce.
    // An empty start becomes NULL, and the end gets the same value as the start. Passing the same
    // number as ID and parent makes a master.
    void insertRow(int64_t id, int64_t parent, int repeating, const QString& start) {
        exec(QString("insert into Tasks (idTask,idParent,ReadAccess,WriteAccess,Title,StartTime,EndTime,Repeating,"
                     "Completion) values(%1,%2,-1,-1,'row',%3,%3,%4,-1)")
                 .arg(id)
                 .arg(parent)
                 .arg(start.isEmpty() ? QString("null") : "'" + start + "'")
                 .arg(repeating));
    }

    TScopedClock clock_;
};

// The deletes: the same statements and triggers on both backends.
class TaskDeleteTest : public TaskSeriesTest {};

}  // namespace

TEST_P(TaskSeriesTest, ASeriesIsWrittenFromItsRuleAndReadsBack) {
    TTaskList list(db_, rights_);
    TTask* master = NewTask(list, "standup", day("2024-07-01") + kNine, day("2024-07-01") + kNine + kHour);
    master->Reminder().SetTime(day("2024-07-01") + kNine - kHour);
    // The master is stored as a single task first and gets its rule afterwards, whereas
    // newSeries() leaves the first write of the task to the rule.
    master->Store(false);
    master->RepeatInfo().SetStartDate(master->StartTime());
    master->RepeatInfo().SetOccurCount(3);
    master->RepeatInfo().Store(false);
    EXPECT_FALSE(db_.InTransaction(1));

    const int64_t m = master->idItem();
    const std::vector<TaskRow> written = rows();
    ASSERT_EQ(written.size(), 3u) << "the master and two occurrences";
    const char* days[] = {"2024-07-01", "2024-07-02", "2024-07-03"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(days[i]);
        EXPECT_EQ(written[i].idParent, m);
        EXPECT_EQ(written[i].repeating, 1);
        EXPECT_DOUBLE_EQ(written[i].start, day(days[i]) + kNine);
        EXPECT_DOUBLE_EQ(written[i].end, day(days[i]) + kNine + kHour);
        EXPECT_EQ(written[i].title, "standup");
        // Each occurrence has the master's reminder, one hour before its own start.
        EXPECT_DOUBLE_EQ(
            db_.ReadFieldAsDateTime("select max(ShowTime) from Reminders where idTask=:P0", written[i].idTask),
            day(days[i]) + kNine - kHour);
    }
    EXPECT_EQ(written[0].idTask, m);
    // The stored rule carries values worked out from the start. Three daily dates from 1 July end
    // on 3 July; 1 July 2024 is a Monday, hence day 1, mask 1, week 1, weekday 1 and month 7.
    EXPECT_EQ(ruleRow(m), "0,0,3,2024-07-03,1,1,1,1,1,7,0");
    EXPECT_EQ(readInt("select count(*) from RepeatInfo"), 1) << "occurrences have no rule of their own";

    // Read back through the master and through an occurrence.
    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 3);
    for (int i = 0; i < loaded.Count(); ++i) {
        TTask* task = loaded.Get(i);
        // An occurrence has no rule row, so loading through it must reach the master's rule and
        // give the same start and dates.
        task->RepeatInfo().Load();
        EXPECT_EQ(task->RepeatInfo().StartDate(), day("2024-07-01"));
        EXPECT_EQ(task->RepeatInfo().Dates(), master->RepeatInfo().Dates());
        EXPECT_EQ(task->IsSeriesMaster(), task->idItem() == m);
        EXPECT_TRUE(IsItemRepeating(db_, itTask, task->idItem()));
    }
}

TEST_P(TaskSeriesTest, AnEditedOccurrenceSurvivesANewStoreAndKeepsItsDay) {
    TTaskList list(db_, rights_);
    TTask* master = newSeries(list, 3);
    TTaskList loaded(db_, rights_);
    // The series is read into a second list, so the occurrence edited here is a different object
    // from anything the first list knows, as if another part of the program had changed it.
    loaded.LoadAll();
    TTask* second = nullptr;
    for (int i = 0; i < loaded.Count(); ++i)
        if (std::floor(loaded.Get(i)->StartTime()) == day("2024-07-02"))
            second = loaded.Get(i);
    ASSERT_TRUE(second);
    second->SetTitle("standup, later");
    // 11:00 instead of 9:00 on the same day. The day is what ties the edited task to its place in
    // the series.
    second->SetStartTime(day("2024-07-02") + kNine + 2 * kHour);
    EXPECT_EQ(second->Repeating(), 2);
    second->Store(false);

    master->RepeatInfo().SetOccurCount(4);
    // Storing the rule again makes four dates. 2 July is already taken by the edited task, so no
    // second row appears for it and the total is four, not five.
    master->RepeatInfo().Store(false);
    const std::vector<TaskRow> written = rows();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[1].idTask, second->idItem()) << "the edited occurrence stays";
    EXPECT_EQ(written[1].repeating, 2);
    EXPECT_EQ(written[1].title, "standup, later");
    EXPECT_EQ(std::floor(written[2].start), day("2024-07-03"));
    EXPECT_EQ(std::floor(written[3].start), day("2024-07-04"));
    EXPECT_EQ(written[2].repeating, 1);
    EXPECT_NE(written[2].idTask, written[1].idTask);

    // Deleting the rule takes the generated occurrences; the edited one stays.
    master->RepeatInfo().Delete(false);
    EXPECT_EQ(master->RepeatInfo().StartDate(), 0);
    EXPECT_EQ(ruleRow(master->idItem()), "<none>");
    const std::vector<TaskRow> left = rows();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].idTask, master->idItem());
    EXPECT_EQ(left[1].idTask, second->idItem());
}

TEST_P(TaskSeriesTest, StoredRuleValuesAreWrittenBackAsRead) {
    // The top byte of an ID holds the item type, so a hand-made ID must carry itTask there to
    // count as a task.
    const int64_t master = (int64_t(itTask) << 56) | 0x10;
    insertRow(master, master, 1, "2024-03-04 08:00");
    // In the third row four dates 300 days apart run from 4 March 2024 over 900 days to 21 August
    // 2026; cut to a byte, 300 would be 44. In the last row the low seven bits of 1000 are 104,
    // which is Thursday, Saturday and Sunday. Six such days after Monday 4 March end on 17 March,
    // the end date in the row.
    const struct {
        const char* values;  // RepeatType … Regenerate
        int dates;
    } cases[] = {
        {"9,0,5,'2024-03-10',1,4,1,1,1,3,0", 0},        // an unknown repeat type
        {"0,7,5,'2024-03-10',1,4,1,1,1,3,0", 0},        // an unknown end type
        {"0,0,4,'2026-08-21',300,4,1,1,1,3,0", 4},      // an interval beyond a byte
        {"1,0,6,'2024-03-17',0,4,1000,9,8,13,700", 6},  // interval 0, a wide week mask
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        exec("delete from RepeatInfo");
        exec(QString("insert into RepeatInfo (RepeatType,RepeatEndType,OccurCount,EndDate,Number,NDay,WeekMask,"
                     "WeekNumber,NWeekDay,NMonth,Regenerate,idTask) values(%1,%2)")
                 .arg(c.values)
                 .arg(master));
        const QString stored = ruleRow(master);
        TTaskList list(db_, rights_);
        list.LoadAll();
        ASSERT_EQ(list.Count(), 1);
        TTaskRepeatInfo& rule = list.Get(0)->RepeatInfo();
        rule.Load();
        EXPECT_EQ(rule.StartDate(), day("2024-03-04"));
        EXPECT_EQ(rule.DateCount(), c.dates);
        // The dates must rise strictly, so no day may come twice, not even with an interval of 0.
        for (int i = 1; i < rule.DateCount(); ++i)
            EXPECT_LT(rule.GetDate(i - 1), rule.GetDate(i));
        // StoreInfo() writes just the rule row and no occurrences; the transaction around it is
        // the caller's.
        db_.StartTransaction(1);
        rule.StoreInfo();
        db_.CommitTransaction(1);
        // Values the program does not know must come back unchanged, although they give no dates.
        // Replacing them with known ones would alter a rule merely by loading and storing it.
        EXPECT_EQ(ruleRow(master), stored);
    }

    // A row of NULLs reads as zeros: no occurrence to place, nothing thrown, and a store writes
    // a rule without dates rather than a series.
    exec("delete from RepeatInfo");
    exec(QString("insert into RepeatInfo (idTask) values(%1)").arg(master));
    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    TTask* task = list.Get(0);
    ASSERT_NO_THROW(task->RepeatInfo().Load());
    EXPECT_EQ(task->RepeatInfo().StartDate(), day("2024-03-04"));
    EXPECT_EQ(task->RepeatInfo().DateCount(), 0);
    // Storing does change this row: the NULLs become zeros and the end date becomes the master's
    // start. Tasks still has just the master.
    task->RepeatInfo().Store(false);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(ruleRow(master), "0,0,0,2024-03-04,0,0,0,0,0,0,0");
}

TEST_P(TaskSeriesTest, ASeriesAtTheEndOfTheYear9999StopsWhereAnOccurrenceNoLongerFits) {
    // Twenty years from today lie past the last storable day, so the rule gives every day up to
    // 31 December 9999; the occurrence of that day would end in the year 10000.
    clock_.Set(day("9990-06-01"));
    TTaskList list(db_, rights_);
    // The task runs from 22:00 to 0:30 on the next day, so each occurrence ends one day after it
    // starts.
    TTask* master = NewTask(list, "late", day("9999-12-29") + 22 * kHour, day("9999-12-30") + kHour / 2);
    master->RepeatInfo().SetStartDate(master->StartTime());
    master->RepeatInfo().SetRepeatEndType(retNoEnd);
    // The rule counts 29, 30 and 31 December, while two rows are written, since the third would
    // end on 1 January 10000.
    ASSERT_EQ(master->RepeatInfo().DateCount(), 3);
    master->RepeatInfo().Store(false);
    const std::vector<TaskRow> written = rows();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_DOUBLE_EQ(written[1].start, day("9999-12-30") + 22 * kHour);
    EXPECT_DOUBLE_EQ(written[1].end, day("9999-12-31") + kHour / 2);
    // The row keeps the count of 3 and the end on 31 December, so it describes the dates of the
    // rule and not the rows written. 29 December 9999 is the fifth Wednesday of its month: week 5,
    // weekday 3, mask 4.
    EXPECT_EQ(ruleRow(master->idItem()), "0,2,3,9999-12-31,1,29,4,5,3,12,0");

    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 2);
    loaded.Get(1)->RepeatInfo().Load();
    EXPECT_EQ(loaded.Get(1)->RepeatInfo().Dates(), master->RepeatInfo().Dates());
}

TEST_P(TaskSeriesTest, AMasterWithoutAStartHasNoRule) {
    const int64_t master = (int64_t(itTask) << 56) | 0x20;
    insertRow(master, master, 1, QString());  // start NULL
    exec(QString("insert into RepeatInfo (RepeatType,RepeatEndType,OccurCount,EndDate,Number,NDay,WeekMask,WeekNumber,"
                 "NWeekDay,NMonth,Regenerate,idTask) values(2,2,120,'2030-01-01',1,4,1,1,1,3,0,%1)")
             .arg(master));
    const QString stored = ruleRow(master);
    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    TTask* task = list.Get(0);
    // A rule row exists, but its dates would have to be counted from the master's start. Without
    // one the rule stays empty, and the two stores below must leave the row as it was.
    task->RepeatInfo().Load();
    EXPECT_EQ(task->RepeatInfo().StartDate(), 0) << "not loaded";
    db_.StartTransaction(1);
    task->RepeatInfo().StoreInfo();  // a rule without a start is never written
    db_.CommitTransaction(1);
    task->RepeatInfo().Store(false);  // nor generated
    EXPECT_EQ(ruleRow(master), stored);
    EXPECT_EQ(rows().size(), 1u);
}

TEST_P(TaskSeriesTest, AnOccurrenceWhoseMasterIsGone) {
    const int64_t gone = (int64_t(itTask) << 56) | 0x30;
    const int64_t orphan = (int64_t(itTask) << 56) | 0x31;
    // The parent ID belongs to no row, so every step that looks for the master has to cope with
    // finding nothing.
    insertRow(orphan, gone, 1, "2024-03-05 08:00");
    TTaskList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 1);
    list.LoadRepeating(/*DeleteChild=*/false);
    EXPECT_EQ(list.Count(), 1) << "no master to add";
    TTask* task = list.Get(0);
    task->RepeatInfo().Load();
    EXPECT_EQ(task->RepeatInfo().StartDate(), 0);
    EXPECT_FALSE(IsItemRepeating(db_, itTask, orphan));
    // With DeleteChild the occurrences leave the list, even one whose master was not found. The
    // database row stays, as the next LoadAll() brings it back.
    list.LoadRepeating(/*DeleteChild=*/true);
    EXPECT_EQ(list.Count(), 0);

    list.LoadAll();
    // Asking for the whole series must still delete the orphan's own row, although there is no
    // master to start from.
    DeleteTask(list.Get(0), dtmWholeSeries, /*ToTrash=*/false, /*InTransaction=*/false);
    EXPECT_TRUE(rows().empty());
}

TEST_P(TaskSeriesTest, LoadRepeatingAddsTheMissingMasters) {
    TTaskList list(db_, rights_);
    TTask* master = newSeries(list, 3);
    TTask* single = NewTask(list, "single", day("2024-07-01"), day("2024-07-01"));
    single->Store(false);
    TTaskList window(db_, rights_);
    // The window takes in the occurrences of 2 and 3 July. The master and the single task, both on
    // 1 July, lie outside it.
    window.LoadTimeInterval(day("2024-07-02"), day("2024-07-04"), TItemTypes{itTask});
    ASSERT_EQ(window.Count(), 2);
    // Both occurrences share one master, which is added once: 2 + 1 = 3.
    window.LoadRepeating(/*DeleteChild=*/false);
    EXPECT_EQ(window.Count(), 3);
    EXPECT_TRUE(window.FindTask(master->idItem()));
    window.LoadRepeating(/*DeleteChild=*/true);
    ASSERT_EQ(window.Count(), 1) << "only the master is left";
    EXPECT_EQ(window.Get(0)->idItem(), master->idItem());

    EXPECT_TRUE(IsItemRepeating(db_, itTask, master->idItem()));
    EXPECT_FALSE(IsItemRepeating(db_, itTask, single->idItem()));
    // A fresh ID without a row counts as not repeating.
    EXPECT_FALSE(IsItemRepeating(db_, itToDo, CreateID(itToDo)));
}

TEST_P(TaskSeriesTest, ARuleOfItsOwnItemIsStoredLoadedAndDeleted) {
    TTaskList list(db_, rights_);
    TTask* task = NewTask(list, "owner", day("2024-05-01"), day("2024-05-01"));
    task->Store(false);
    // This rule object is built on the task directly and is separate from the one behind
    // task->RepeatInfo().
    TRepeatInfo rule(task);
    rule.Load();
    EXPECT_EQ(rule.StartDate(), 0) << "no row";
    rule.SetStartDate(day("2024-05-01"));
    rule.SetRepeatType(rtYearly1);
    rule.SetRegenerate(3);
    rule.Store(false);
    // Without a count set, the rule gives ten dates: yearly from 1 May 2024, the tenth falls on 1
    // May 2033. 1 May 2024 is a Wednesday, hence mask 4, week 1 and weekday 3; the last 3 is the
    // Regenerate value set above.
    EXPECT_EQ(ruleRow(task->idItem()), "4,0,10,2033-05-01,1,1,4,1,3,5,3");
    TRepeatInfo back(task);
    // The rule row has no column for the start, so the caller gives it before Load(). Dates() can
    // equal those of the first object only if both count from the same day.
    back.SetStartDate(day("2024-05-01"));
    back.Load();
    EXPECT_EQ(back.RepeatType(), rtYearly1);
    EXPECT_EQ(back.Regenerate(), 3);
    EXPECT_EQ(back.Dates(), rule.Dates());
    back.Delete(false);
    EXPECT_EQ(back.StartDate(), 0);
    EXPECT_EQ(ruleRow(task->idItem()), "<none>");
}

TEST_P(TaskSeriesTest, AnOccurrenceNeverGetsARuleOfItsOwn) {
    TTaskList list(db_, rights_);
    TTask* master = newSeries(list, 3);
    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    TTask* occurrence = nullptr;
    for (int i = 0; i < loaded.Count(); ++i)
        if (loaded.Get(i)->IsOccurrence())
            occurrence = loaded.Get(i);
    ASSERT_TRUE(occurrence);
    // Loading works through the master, so the occurrence holds a complete rule in memory. That is
    // what makes the stores below worth testing: they have something to write and must not write
    // it.
    occurrence->RepeatInfo().Load();
    ASSERT_NE(occurrence->RepeatInfo().StartDate(), 0);
    db_.StartTransaction(1);
    occurrence->RepeatInfo().StoreInfo();
    db_.CommitTransaction(1);
    EXPECT_EQ(readInt("select count(*) from RepeatInfo"), 1);
    EXPECT_EQ(ruleRow(occurrence->idItem()), "<none>");
    // StoreInfo() skips an occurrence silently, but Store() throws. It must do so without leaving
    // a transaction open or touching the rows of the series.
    EXPECT_THROW(occurrence->RepeatInfo().Store(false), EKivoError);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(rows().size(), 3u) << "nothing regenerated";

    // Deleting the master through the list keeps the series whole, like DeleteItems.
    loaded.DeleteItem(loaded.FindTask(master->idItem()), /*ToTrash=*/true, /*InTransaction=*/false);
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.FindTask(master->idItem()), nullptr);
    // The trashed master still has its row and is first by start, so index 1 is the occurrence of
    // 2 July. It has taken over as parent of both tasks left in the list.
    for (int i = 0; i < loaded.Count(); ++i)
        EXPECT_EQ(loaded.Get(i)->idParent(), rows()[1].idTask);
    EXPECT_EQ(readInt("select count(*) from Tasks where Status=1 and Path is null"), 1);
}

// ---- Deleting ----

TEST_P(TaskDeleteTest, DeletingTheMasterAloneHandsTheSeriesOnInsideTheCallersTransaction) {
    TTaskList list(db_, rights_);
    newSeries(list, 4);
    TTaskList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 4);
    const std::vector<TaskRow> before = rows();
    TTask* master = loaded.FindTask(before[0].idTask);
    const int64_t next = before[1].idTask;

    // The caller's transaction is neither committed nor lost: a rollback takes everything back.
    db_.StartTransaction(1);
    DeleteTask(master, dtmThisOccurrence, /*ToTrash=*/false, /*InTransaction=*/true);
    EXPECT_TRUE(db_.InTransaction(1));
    db_.RollbackTransaction(1);
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_NE(ruleRow(master->idItem()), "<none>");

    // The rollback brought back the rows, but not the list, whose tasks the delete had already
    // pointed to the new master. Hence it is loaded again and the master looked up anew.
    loaded.LoadAll();
    master = loaded.FindTask(before[0].idTask);
    // The series was written on 1 June. With the clock two weeks later, a change stamp set by the
    // hand-over would be 15 June or later and fail the check below.
    clock_.Set(day("2024-06-15") + 0.25);
    db_.StartTransaction(1);
    DeleteTask(master, dtmThisOccurrence, /*ToTrash=*/false, /*InTransaction=*/true);
    db_.CommitTransaction(1);
    const std::vector<TaskRow> after = rows();
    ASSERT_EQ(after.size(), 3u);
    for (const TaskRow& row : after)
        EXPECT_EQ(row.idParent, next) << "the earliest remaining occurrence is the master";
    EXPECT_EQ(ruleRow(master->idItem()), "<none>");
    EXPECT_NE(ruleRow(next), "<none>") << "the rule moved with it";
    // The hand-over is bookkeeping: no occurrence became newer than the person's last change of it
    // (a stamp would let it win over an edit made to it in another database).
    EXPECT_LT(db_.ReadFieldAsDateTime("select max(LastChanged) from Tasks"), day("2024-06-15"));

    // The loaded list was re-pointed the same way.
    for (int i = 0; i < loaded.Count(); ++i) {
        // DeleteTask() leaves the deleted master in the list, so the loop has to pass over it.
        TTask* task = loaded.Get(i);
        if (task == master)
            continue;
        EXPECT_EQ(task->idParent(), next);
        EXPECT_LT(task->LastChanged(), day("2024-06-15"));
        EXPECT_FALSE(task->Modified());
    }
    EXPECT_TRUE(loaded.FindTask(next)->IsSeriesMaster());
    loaded.FindTask(next)->RepeatInfo().Load();
    // The rule now counts from the new master's own day, 2 July.
    EXPECT_EQ(loaded.FindTask(next)->RepeatInfo().StartDate(), day("2024-07-02"));
}

TEST_P(TaskDeleteTest, DeleteModesAgainstRealRows) {
    const struct {
        const char* name;
        int pick;  // which task of the five (by start) is deleted
        TDeleteTaskMode mode;
        bool toTrash;
        // Positions refer to the rows as they were before the delete, ordered by start, so 0 is
        // the master.
        std::vector<int> gone;  // positions that leave (or go to the trash)
    } cases[] = {
        {"an occurrence alone, for good", 2, dtmThisOccurrence, false, {2}},
        {"an occurrence alone, to the trash", 2, dtmThisOccurrence, true, {2}},
        {"this and the following, for good", 2, dtmThisAndFollowing, false, {2, 3, 4}},
        {"this and the following, to the trash", 3, dtmThisAndFollowing, true, {3, 4}},
        {"the whole series from an occurrence", 3, dtmWholeSeries, false, {0, 1, 2, 3, 4}},
        {"the whole series to the trash", 0, dtmWholeSeries, true, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from Tasks");
        TTaskList list(db_, rights_);
        newSeries(list, 5);
        const std::vector<TaskRow> before = rows();
        TTaskList loaded(db_, rights_);
        loaded.LoadAll();
        DeleteTask(loaded.FindTask(before[size_t(c.pick)].idTask), c.mode, c.toTrash, /*InTransaction=*/false);
        EXPECT_FALSE(db_.InTransaction(1));
        const std::vector<TaskRow> after = rows();
        // Goes through all five rows, so a task that should have stayed is checked as well as one
        // that should have gone. In the trash modes the row remains and its status tells;
        // otherwise its absence does.
        for (size_t i = 0; i < before.size(); ++i) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), int(i)) != c.gone.end();
            const auto row = std::find_if(after.begin(), after.end(),
                                          [&](const TaskRow& r) { return r.idTask == before[i].idTask; });
            if (c.toTrash) {
                ASSERT_NE(row, after.end());
                EXPECT_EQ(row->status, gone ? 1 : 0) << i;
            } else {
                EXPECT_EQ(row == after.end(), gone) << i;
            }
        }
        if (c.toTrash) {
            EXPECT_EQ(readInt("select count(*) from Tasks where Status=1 and Path is not null"), 0);
            // The moment of the deletion comes from the clock of the change stamps: a run compares
            // the two.
            for (const TaskRow& row : after) {
                if (row.status == 1) {
                    // The clock stands still, so the two times can be compared for equality.
                    EXPECT_EQ(db_.ReadFieldAsDateTime("select Deleted from Tasks where idTask=:P0", row.idTask),
                              NowDayCount());
                }
            }
        }
    }

    // A task without a series: every mode deletes just the task.
    exec("delete from Tasks");
    TTaskList list(db_, rights_);
    TTask* single = NewTask(list, "single", day("2024-07-01"), day("2024-07-01"));
    TTask* other = NewTask(list, "other", day("2024-07-01"), day("2024-07-01"));
    list.Store(false);
    // The other task has the same day, so this also shows that a task outside a series takes no
    // neighbour with it.
    DeleteTask(single, dtmWholeSeries, /*ToTrash=*/false, /*InTransaction=*/false);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].idTask, other->idItem());
    // A null task must be accepted; the test asks no more than that the call returns.
    DeleteTask(static_cast<TTask*>(nullptr), dtmWholeSeries, false, false);
}

TEST_P(TaskDeleteTest, DeletingListedTasksKeepsSeriesWholeWithLinearWork) {
    // Deleting a whole series through the list costs the same few statements for any length.
    std::vector<int64_t> statements;
    // Two lengths far apart: a statement run per occurrence would add 35 to the second count and
    // break the equality below.
    for (int16_t count : {int16_t(5), int16_t(40)}) {
        exec("delete from Tasks");
        TTaskList list(db_, rights_);
        newSeries(list, count);
        TTaskList loaded(db_, rights_);
        loaded.LoadAll();
        ASSERT_EQ(loaded.Count(), count);
        const int64_t before = db_.ExecutedStatements();
        loaded.DeleteItems(loaded.GetID(), /*ToTrash=*/false, /*InTransaction=*/false);
        statements.push_back(db_.ExecutedStatements() - before);
        EXPECT_EQ(loaded.Count(), 0);
        EXPECT_TRUE(rows().empty());
        EXPECT_EQ(readInt("select count(*) from RepeatInfo"), 0);
    }
    EXPECT_EQ(statements[0], statements[1]);
    EXPECT_LE(statements[1], 2);

    // The master with all occurrences but the last: the occurrences go first (one statement each),
    // then the master hands the rest of its series to the one left.
    for (int16_t count : {int16_t(5), int16_t(40)}) {
        SCOPED_TRACE(count);
        exec("delete from Tasks");
        TTaskList list(db_, rights_);
        newSeries(list, count);
        TTaskList loaded(db_, rights_);
        loaded.LoadAll();
        const std::vector<TaskRow> before = rows();
        const int64_t last = before.back().idTask;
        QStringList ids;
        // The master comes first in this string, yet its occurrences must be handled before it.
        // Taken in the order given, the master would hand the series to an occurrence that is
        // itself about to be deleted.
        for (const TaskRow& row : before)
            if (row.idTask != last)
                ids.append(QString::number(row.idTask));
        ids.append("12345");  // not loaded: skipped
        const int64_t executed = db_.ExecutedStatements();
        loaded.DeleteItems(ids.join(','), /*ToTrash=*/true, /*InTransaction=*/false);
        // The master and the last occurrence are not among the single deletes, so these take count
        // - 2 statements. For 5 tasks that is 3 out of at most 8, which leaves 5 for the hand-over
        // and the rest, whatever the length.
        EXPECT_LE(db_.ExecutedStatements() - executed, count + 3);
        ASSERT_EQ(loaded.Count(), 1);
        EXPECT_TRUE(loaded.Get(0)->IsSeriesMaster()) << "re-pointed in memory";
        // To the trash means that no row disappears: the count stays the same and the last
        // occurrence alone keeps status 0.
        const std::vector<TaskRow> after = rows();
        ASSERT_EQ(after.size(), size_t(count));
        for (const TaskRow& row : after)
            EXPECT_EQ(row.status == 0, row.idTask == last);
        EXPECT_NE(ruleRow(last), "<none>");
    }
}

// The series tests run on both backends, the delete tests on the embedded engine alone. That is
// why the deletes have a fixture class of their own, although it adds nothing to its base.
KIVO_INSTANTIATE_BACKENDS(TaskSeriesTest);
KIVO_INSTANTIATE_EMBEDDED(TaskDeleteTest);
