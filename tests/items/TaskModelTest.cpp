// Tasks in memory: the setters and their rules (times, all-day, priority, completion, titles and
// texts, occurrences turning into edited ones), copying, and the rights that stop a change. No
// database is attached; the clock is fixed.

#include "TestDates.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"

#include <gtest/gtest.h>

#include <QIODevice>
#include <functional>

using namespace kivo;
using kivo::test::day;

namespace {

// A task kind without the calendar rules: the shared start and end rules as they stand.
class TPlainTask : public TBaseTask {
public:
    // itTask goes to the base as the kind. GetAllDay stays false and SetAllDay does nothing, so no
    // rounding to whole days comes in and what a test sees in the times is the work of TBaseTask.
    explicit TPlainTask(TBaseTaskList& list) : TBaseTask(list, itTask) {}
    bool GetAllDay() const override { return false; }
    void SetAllDay(bool) override {}
    void LoadFromQuery(TSQL&) override {}
    QString GetFullText() const override { return Text(); }
};

class TaskModelTest : public ::testing::Test {
protected:
    // The list works on rights_ itself, so a test that changes rights_ later changes what existing
    // tasks allow. db_ and rights_ are declared before list_ because members are built in that
    // order and destroyed in reverse, which lets both outlive the list.
    TaskModelTest() : clock_(kNow), list_(db_, rights_) {
        rights_.CurrentUserID = 1;
        rights_.CurrentWriteAccessMask = 1;
        rights_.CurrentFullAccess = true;
    }

    // A task straight from AddNew() counts as modified, so the flag is cleared last; a later
    // Modified() then speaks of the test's own change.
    TTask* newTask() {
        TTask* task = list_.AddNew();
        task->SetAttNamesLoaded(true);  // a full copy reads them; there is no database here
        task->SetModified(false);
        return task;
    }
    // A generated occurrence of a master that is not loaded.
    TTask* newOccurrence() {
        TTask* task = newTask();
        // The parent must be neither zero nor the task's own ID, since a task that is its own
        // parent is a master. Repeating 1 stands for a generated occurrence, and an edit turns it
        // into 2.
        task->SetidParent(0x0300000000000001LL);
        task->SetRepeating(1);
        task->SetModified(false);
        return task;
    }

    static constexpr double kNow = 45500.75;  // 29 July 2024, 18:00
    TScopedClock clock_;
    TDB db_;
    TUserRights rights_;
    TTaskList list_;
};

}  // namespace

TEST_F(TaskModelTest, ANewTaskIsNotTrackedAndStampedNow) {
    // Calls AddNew() directly, since newTask() would clear the modified flag that is checked
    // below.
    TTask* task = list_.AddNew();
    EXPECT_EQ(task->Completion(), -1);
    EXPECT_EQ(task->Completed(), 0);
    EXPECT_EQ(task->Category().idCategory(), 0);
    EXPECT_EQ(task->Reminder().Time(), 0);
    EXPECT_EQ(task->Repeating(), 0);
    EXPECT_EQ(task->idParent(), 0);
    EXPECT_EQ(task->RepeatInfo().StartDate(), 0);
    EXPECT_EQ(task->Created(), kNow);
    EXPECT_EQ(task->LastChanged(), kNow);
    EXPECT_TRUE(task->Modified());
    EXPECT_EQ(task->TableKind(), itTask);
    EXPECT_EQ(GetItemType(task->idItem()), itTask);
}

struct TimeCase {
    const char* name;
    bool allDay;
    double start, end;  // set in this order
    double wantStart, wantEnd;
};

TEST_F(TaskModelTest, StartAndEndKeepTheirOrder) {
    const double d = day("2024-07-01");
    // Times are day counts with the hour as a fraction, so d + 0.5 is noon. In the third row the
    // end at d + 0.1 is raised to the start; the start does not give way. In the all-day rows d +
    // 0.6 falls on the start's own day and becomes d + 1, while d + 3.7 is cut to d + 3.
    const TimeCase cases[] = {
        {"start after the end moves the end", false, d + 0.5, d + 0.4, d + 0.5, d + 0.5},
        {"end set first follows the start", false, d + 0.25, d + 0.5, d + 0.25, d + 0.5},
        {"end before the start stays at the start", false, d + 0.5, d + 0.1, d + 0.5, d + 0.5},
        {"all-day start is midnight, end at least one day later", true, d + 0.5, d + 0.6, d, d + 1},
        {"all-day end keeps its later day", true, d + 0.5, d + 3.7, d, d + 3},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTask* task = newTask();
        // All-day is set first, so the two time setters have to round by themselves; switching a
        // task that already has times is checked further down.
        task->SetAllDay(c.allDay);
        task->SetStartTime(c.start);
        task->SetEndTime(c.end);
        EXPECT_DOUBLE_EQ(task->StartTime(), c.wantStart);
        EXPECT_DOUBLE_EQ(task->EndTime(), c.wantEnd);
        EXPECT_TRUE(task->Modified());
    }

    // A start moved past the end takes the end along.
    TTask* task = newTask();
    task->SetStartTime(d + 0.25);
    task->SetEndTime(d + 0.5);
    // The end goes to the new start itself; the quarter day that lay between the two is not kept.
    task->SetStartTime(d + 2);
    EXPECT_EQ(task->EndTime(), d + 2);

    // Switching to all-day: the start moves to midnight, the end to at least one day later.
    task->SetEndTime(d + 2.25);
    // The end at d + 2.25 lies on the start's own day, so it becomes d + 3 and the task lasts one
    // full day.
    task->SetAllDay(true);
    EXPECT_EQ(task->StartTime(), d + 2);
    EXPECT_EQ(task->EndTime(), d + 3);
    EXPECT_TRUE(task->AllDay());
}

TEST_F(TaskModelTest, TheSharedRulesMoveTheOtherTime) {
    // Without the calendar rules (to-dos): an end before the start moves the start.
    TPlainTask task(list_);
    task.SetStartTime(day("2024-07-02"));
    // 1 July lies before the start, so the start is pulled back to it. A TTask would keep its
    // start and raise the end instead.
    task.SetEndTime(day("2024-07-01"));
    EXPECT_EQ(task.StartTime(), day("2024-07-01"));
    task.SetStartTime(day("2024-07-05"));
    EXPECT_EQ(task.EndTime(), day("2024-07-05"));
    // Zero means no end, not a very early time. Compared like an ordinary value it would drag the
    // start from 5 July down to 0.
    task.SetEndTime(0);  // no end: the start stays
    EXPECT_EQ(task.StartTime(), day("2024-07-05"));
    EXPECT_EQ(task.EndTime(), 0);
}

TEST_F(TaskModelTest, PriorityAndCompletionAreClamped) {
    // Priority runs from -3 to 3 and completion from -1 to 100. The lower bound of completion is
    // -1 and not 0, so -5 ends up as not tracked.
    const struct {
        int value, want;
    } priorities[] = {{5, 3}, {3, 3}, {-2, -2}, {-9, -3}}, completions[] = {{-5, -1}, {0, 0}, {55, 55}, {120, 100}};
    for (const auto& c : priorities) {
        TTask* task = newTask();
        task->SetPriority(c.value);
        EXPECT_EQ(task->Priority(), c.want) << c.value;
    }
    for (const auto& c : completions) {
        TTask* task = newTask();
        task->SetCompletion(c.value);
        EXPECT_EQ(task->Completion(), c.want) << c.value;
        // The completion time follows the clamped value: 120 becomes 100 and is stamped with the
        // clock, while 55 leaves the time at 0.
        EXPECT_EQ(task->Completed(), c.want == 100 ? kNow : 0) << c.value;
    }
}

TEST_F(TaskModelTest, CompletingDropsTheReminders) {
    TTask* task = newTask();
    task->Reminder().SetTime(day("2024-08-01"));
    // The set has to exist before the task is completed; otherwise the null from
    // RemindersIfCreated() below would not show that completion dropped it.
    task->Reminders();
    ASSERT_EQ(task->Reminders().Count(), 1) << "a new task's reminder is in its set";
    // Cleared here so that the flag found after SetCompletion(100) can only come from dropping the
    // reminder.
    task->Reminder().SetModified(false);
    task->SetCompletion(100);
    EXPECT_EQ(task->Reminder().Time(), 0);
    EXPECT_TRUE(task->Reminder().Modified()) << "storing it deletes the task's reminders";
    EXPECT_EQ(task->RemindersIfCreated(), nullptr);
    // Going below 100 reopens the task and takes the completion time away again.
    task->SetCompletion(40);
    EXPECT_EQ(task->Completed(), 0);
}

TEST_F(TaskModelTest, SetCompletedStoresTheTimeGiven) {
    TTask* task = newTask();
    const double done = day("2024-07-20") + 0.5;
    // A time other than zero completes the task. It goes into Completed(), while the change stamp
    // stays with the clock, so a completion can be dated back nine days without dating back the
    // change.
    task->SetCompleted(done);
    EXPECT_EQ(task->Completion(), 100);
    EXPECT_EQ(task->Completed(), done) << "not the time of the call";
    EXPECT_EQ(task->LastChanged(), kNow);

    const double later = day("2024-07-21");
    task->SetCompleted(later);  // already complete: only the time changes
    EXPECT_EQ(task->Completed(), later);
    EXPECT_EQ(task->Completion(), 100);

    // Zero reopens the task at 0 percent, not at the -1 of a task that was never tracked.
    task->SetCompleted(0);
    EXPECT_EQ(task->Completion(), 0);
    EXPECT_EQ(task->Completed(), 0);
}

TEST_F(TaskModelTest, TitlesAndTexts) {
    TTask* task = newTask();
    // A title is a single line, so the tab and the line break each become a space. The plain and
    // the HTML form are kept in step: the bare < of one is the &lt; of the other.
    task->SetTitle(QString("a<b\tc\nd"));
    EXPECT_EQ(task->Subject(), "a<b c d");
    EXPECT_EQ(task->SubjectHTML(), "a&lt;b c d");

    // The other direction: tags are dropped and entities decoded to get the plain title.
    task->SetTitleHTML("<b>bold</b> &lt;x&gt;");
    EXPECT_EQ(task->Subject(), "bold <x>");

    // Unlike a title, a text keeps its line breaks; just the markup characters are escaped.
    task->SetText("first line\r\nsecond <line>");
    EXPECT_EQ(task->TextHTML(), "first line\r\nsecond &lt;line&gt;");
    task->SetTextHTML("<i>first</i> line\r\nmore");
    EXPECT_EQ(task->Text(), "first line\r\nmore");

    task->SetLocation("room\t12");
    EXPECT_EQ(task->Location(), "room 12");

    // Without a title the first line of the text stands in.
    TTask* untitled = newTask();
    untitled->SetTextHTML("<b>Call</b> Ann\r\nabout the trip");
    EXPECT_EQ(untitled->Title(), "Call Ann");
    EXPECT_EQ(untitled->TitleHTML(), "<b>Call</b> Ann");
}

TEST_F(TaskModelTest, AnEditedOccurrenceIsNoLongerGenerated) {
    // Each entry makes one call with a value that a new task does not have yet, so the first call
    // is a real change and a second call with the same value is none.
    const std::pair<const char*, std::function<void(TTask&)>> edits[] = {
        {"start", [](TTask& t) { t.SetStartTime(day("2024-07-03")); }},
        {"end", [](TTask& t) { t.SetEndTime(day("2024-07-09")); }},
        {"title", [](TTask& t) { t.SetTitle("new"); }},
        {"formatted title", [](TTask& t) { t.SetTitleHTML("<b>new</b>"); }},
        {"text", [](TTask& t) { t.SetText("text"); }},
        {"formatted text", [](TTask& t) { t.SetTextHTML("<i>text</i>"); }},
        {"location", [](TTask& t) { t.SetLocation("here"); }},
        {"priority", [](TTask& t) { t.SetPriority(2); }},
        {"completion", [](TTask& t) { t.SetCompletion(30); }},
        {"busy", [](TTask& t) { t.SetExclusive(true); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        TTask* occurrence = newOccurrence();
        edit(*occurrence);
        EXPECT_EQ(occurrence->Repeating(), 2);
        EXPECT_TRUE(occurrence->Modified());

        // An edit that changes nothing leaves it generated.
        TTask* again = newOccurrence();
        edit(*again);
        // The first edit has already stored the value and moved the state to 2. Put back to 1, the
        // task gets the same value again, and a setter that finds nothing to change must not mark
        // it as edited.
        again->SetRepeating(1);
        edit(*again);
        EXPECT_EQ(again->Repeating(), 1);

        // A master stays a master.
        TTask* master = newTask();
        // Being its own parent makes it the master. Its Repeating stays 1 under the same edits
        // that turn an occurrence into 2.
        master->SetidParent(master->idItem());
        master->SetRepeating(1);
        edit(*master);
        EXPECT_EQ(master->Repeating(), 1);
    }
}

TEST_F(TaskModelTest, ClearingRepeatingClearsTheParent) {
    TTask* occurrence = newOccurrence();
    // Zero takes the task out of its series, so the link to the parent has to go with it.
    occurrence->SetRepeating(0);
    EXPECT_EQ(occurrence->idParent(), 0);
    EXPECT_EQ(occurrence->Repeating(), 0);
    EXPECT_FALSE(occurrence->IsOccurrence());
}

TEST_F(TaskModelTest, AReadOnlyTaskIgnoresItsSetters) {
    TTask* task = newTask();
    task->SetTitle("kept");
    task->SetModified(false);
    TTask* source = newTask();
    source->SetTitle("copy");
    // The rights are taken away after both titles are set, because from here on the setters have
    // no effect. The values expected below are therefore those of a new task, apart from the
    // title.
    rights_.CurrentFullAccess = false;
    rights_.CurrentWriteAccessMask = 0;  // may change nothing
    ASSERT_TRUE(task->NetworkReadOnly());
    task->SetTitle("changed");
    task->SetStartTime(day("2024-01-01"));
    task->SetPriority(2);
    task->SetCompletion(100);
    task->SetCompleted(day("2024-01-01"));
    task->SetExclusive(true);
    EXPECT_EQ(task->Subject(), "kept");
    EXPECT_EQ(task->StartTime(), 0);
    EXPECT_EQ(task->Priority(), 0);
    EXPECT_EQ(task->Completion(), -1);
    EXPECT_EQ(task->Completed(), 0);
    EXPECT_FALSE(task->Exclusive());
    EXPECT_FALSE(task->Modified());

    task->Assign(*source, false);
    EXPECT_EQ(task->Subject(), "kept") << "a copy onto a read-only task does nothing";
    // A full copy passes over the rights that stopped the plain one.
    task->Assign(*source, true);
    EXPECT_EQ(task->Subject(), "copy") << "a full copy still does";
}

TEST_F(TaskModelTest, AssignCopiesWithoutStampingAndMarksTheCopyModifiedWhenItDiffers) {
    // The fields compared further down get values that differ from a new task's, so one that
    // Assign() left out would show.
    TTask* source = newTask();
    source->SetTitle("Dentist");
    source->SetTextHTML("<b>bring</b> card");
    source->SetStartTime(day("2024-09-02") + 0.375);
    source->SetEndTime(day("2024-09-02") + 0.4);
    source->SetLocation("Main street");
    source->SetPriority(1);
    source->SetCompletion(20);
    source->SetExclusive(true);
    source->SetidContact(0x42);
    source->SetidField(7);
    source->SetTags("health");
    source->Category().SetidCategory(3);
    source->SetLastChanged(day("2024-06-01"));
    source->Reminder().SetTime(day("2024-09-01"));

    TTask* copy = newTask();
    copy->SetLastChanged(day("2023-01-01"));
    copy->SetModified(false);
    clock_.Set(kNow + 1);
    copy->Assign(*source, false);
    EXPECT_EQ(copy->Subject(), "Dentist");
    EXPECT_EQ(copy->Text(), "bring card");
    EXPECT_EQ(copy->TextHTML(), "<b>bring</b> card");
    EXPECT_EQ(copy->StartTime(), source->StartTime());
    EXPECT_EQ(copy->EndTime(), source->EndTime());
    EXPECT_EQ(copy->Location(), "Main street");
    EXPECT_EQ(copy->Priority(), 1);
    EXPECT_EQ(copy->Completion(), 20);
    EXPECT_TRUE(copy->Exclusive());
    EXPECT_EQ(copy->idContact(), 0x42);
    EXPECT_EQ(copy->idField(), 7);
    EXPECT_EQ(copy->StoredTags(), "health");
    EXPECT_EQ(copy->Category().idCategory(), 3);
    ASSERT_EQ(copy->Reminders().Count(), 1);
    EXPECT_EQ(copy->Reminders().Get(0)->Time(), day("2024-09-01"));
    EXPECT_NE(copy->Reminders().Get(0)->idReminder(), source->Reminder().idReminder())
        << "a copied reminder is a row of its own";
    EXPECT_TRUE(copy->Modified());
    EXPECT_EQ(copy->Repeating(), 0) << "only a full copy takes the series state";

    // Nothing differs: not modified, so the copy writes nothing; the caller sets LastChanged.
    TTask* same = newTask();
    // The full copy makes the two equal. With the flag cleared, the plain copy that follows finds
    // no difference and has to leave both the flag and the change stamp alone.
    same->Assign(*source, true);
    same->SetModified(false);
    const double before = same->LastChanged();
    same->Assign(*source, false);
    EXPECT_FALSE(same->Modified());
    EXPECT_EQ(same->LastChanged(), before);
    // One field that differs makes it a write.
    same->SetModified(false);
    TTask* moved = newTask();
    // Starts as a full copy of the source, so the location is the one difference that the next
    // Assign() can find.
    moved->Assign(*source, true);
    moved->SetLocation("elsewhere");
    same->Assign(*moved, false);
    EXPECT_TRUE(same->Modified());
}

TEST_F(TaskModelTest, AssignTakesTheRuleExceptOntoAnOccurrenceOfTheSource) {
    TTask* master = newTask();
    master->SetStartTime(day("2024-07-01") + 0.5);
    master->SetidParent(master->idItem());
    master->SetRepeating(1);
    master->RepeatInfo().SetStartDate(day("2024-07-01"));
    master->RepeatInfo().SetRepeatType(rtWeekly);
    master->RepeatInfo().SetOccurCount(4);

    TTask* copy = newTask();
    // A plain copy takes the rule with its four dates but not the series state: Repeating stays 0,
    // so the copy is not yet part of a series.
    copy->Assign(*master, false);
    EXPECT_EQ(copy->RepeatInfo().RepeatType(), rtWeekly);
    EXPECT_EQ(copy->RepeatInfo().DateCount(), 4);
    EXPECT_EQ(copy->Repeating(), 0);

    TTask* occurrence = newTask();
    occurrence->SetidParent(master->idItem());
    // The target already points to the source as its parent, so it belongs to that series. The
    // rule stays with the master, and the start date of 0 shows that none was copied.
    occurrence->Assign(*master, false);
    EXPECT_EQ(occurrence->RepeatInfo().StartDate(), 0);

    TTask* full = newTask();
    full->SetidParent(master->idItem());
    // A full copy takes the rule even onto an occurrence, together with the ID and Repeating, and
    // so becomes the master's double.
    full->Assign(*master, true);
    EXPECT_EQ(full->RepeatInfo().DateCount(), 4);
    EXPECT_EQ(full->Repeating(), 1);
    EXPECT_EQ(full->idItem(), master->idItem());
}
