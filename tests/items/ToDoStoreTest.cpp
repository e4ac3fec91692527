// To-dos, to-do lists and assignees against real databases: every column read back as written,
// completing repeating to-dos, the schedule flag, the default list (made only when a to-do is
// written), assignment rows that the connected user cannot see, and damaged rows of other programs.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "db/ConnectedUser.h"
#include "db/GrantScript.h"
#include "items/Assignees.h"
#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTaskList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "items/TToDoRepeatInfo.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Stores to-dos, to-do lists and assignees, then reads stored values back through a fresh list or
// plain SQL, so that they come from the database and not from the objects just filled. The helpers
// prepare the list, contacts and to-dos a test starts from, and share the fixture's connection,
// its rights and a clock set to noon of 2024-07-01. A to-do from newToDo has its ID at once but no
// row until it or its list is stored. Store(false) is expected to open and end its own
// transaction, so a test can query right after it.
class ToDoStoreTest : public ItemsDatabaseTest {
protected:
    // Times are day numbers with the time of day as the fraction, so adding 0.5 gives 12:00.
    ToDoStoreTest() : clock_(day("2024-07-01") + 0.5) {}

    // A to-do list every user can see; its ID.
    int32_t newList(const QString& name) {
        // The lists already there are loaded before one is added;
        // EveryColumnAndTheListsReadBackAsWritten expects a list made later to have the higher
        // index.
        TToDoListInfoList lists(db_, rights_);
        lists.LoadAll();
        TTreeInfo* list = lists.AddNew();
        list->SetAccess(kAllAccess);  // new items on a server start private
        list->SetName(name);
        list->Store(false);
        return list->idTree();
    }
    // Adds a to-do in memory only; the caller stores it. An idList of 0 leaves it without a list,
    // which the store then has to find or make.
    TToDo* newToDo(TToDoList& list, const QString& title, int32_t idList) {
        TToDo* toDo = list.AddNew();
        toDo->SetAccess(kAllAccess);
        toDo->SetTitle(title);
        toDo->SetidList(idList);
        return toDo;
    }
    // A contact row as another program writes it; `readAccess` 0 makes it private to its editor.
    void insertContact(int64_t id, const QString& subject, int64_t readAccess = -1, int status = 0) {
        // The subject is pasted between the quotes as it is, so it must hold no apostrophe, and no
        // %4 either, which the last arg() would replace.
        exec(QString("insert into Contacts (idContact,ReadAccess,WriteAccess,Subject,Status) values "
                     "(%1,%2,-1,'%3',%4)")
                 .arg(id)
                 .arg(readAccess)
                 .arg(subject)
                 .arg(status));
    }
    // Takes the first column of a query's result as an integer; the text is read as Latin-1, so
    // names with other characters need readInt and a QString.
    int rows(const char* sql) { return readInt(QString::fromLatin1(sql)); }

    TScopedClock clock_;
};

// What the server does not change: rule arithmetic, damaged rows, statement counts, other users.
class ToDoListTest : public ToDoStoreTest {};

}  // namespace

TEST_P(ToDoStoreTest, EveryColumnAndTheListsReadBackAsWritten) {
    const int32_t home = newList(QString::fromUtf8("Zuhause ✓"));
    const int32_t work = newList("Work");
    // 0x0100 and 0x0200 are the contacts 256 and 512 that SetAssignees names below in decimal.
    insertContact(0x0100, "Ann");
    insertContact(0x0200, QString::fromUtf8("Björn"));

    QString body = QStringLiteral("<b>Steps</b>\r\n");
    // The length is counted in UTF-8 bytes, not characters. The opening has 14 bytes and each
    // round adds 20 characters but 21 bytes because of the ü, so 109 rounds give 2303 bytes in
    // 2194 characters.
    while (body.toUtf8().size() < 2300)
        body += QString::fromUtf8("Schritt für Schritt ");
    TToDoList list(db_, rights_);
    TToDo* parent = newToDo(list, "Move house", home);
    TToDo* child = newToDo(list, "Pack <books>", work);  // a child takes its parent's list
    // The ID of the parent is usable although neither row exists yet; one Store writes both.
    child->SetidParent(parent->idItem());
    child->SetTextHTML(body);
    child->SetStartTime(day("2024-07-03") + 0.375);
    child->SetEndTime(day("2024-07-05") + 0.75);
    // The dates have to be set before this flag: a to-do without a date refuses it, as
    // CompletionAndTheScheduleFlag shows.
    child->SetShowInSchedule(true);
    child->SetLocation("Attic");
    child->SetPriority(2);
    child->SetCompletion(40);
    // The space after the comma does not survive: the tags read back as "home,boxes".
    child->SetTags("home, boxes");
    child->Category().SetidCategory(3);
    // " 256 " is trimmed and then recognised as the first entry again, so three names make two
    // rows.
    child->SetAssignees({"256", "512", " 256 "});
    child->Reminder().SetTime(day("2024-07-03"));
    child->SetExpanded(false);
    child->SetIndex(7);
    child->SetLastChanged(day("2024-06-30") + 0.25);
    // Clears only the category's own flag; category 3 is still expected to be written with the
    // to-do.
    child->Category().ClearModified();
    list.Store(false);
    EXPECT_FALSE(db_.InTransaction(1));
    EXPECT_EQ(rows("select count(*) from Assignees"), 2);

    TToDoList read(db_, rights_);
    read.LoadAll();
    ASSERT_EQ(read.Count(), 2);
    TToDo* back = read.FindToDo(child->idItem());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->idParent(), parent->idItem());
    EXPECT_EQ(back->idList(), home);
    EXPECT_EQ(back->Subject(), "Pack <books>");
    EXPECT_EQ(back->TextHTML(), body);
    EXPECT_DOUBLE_EQ(back->StartTime(), day("2024-07-03") + 0.375);
    EXPECT_DOUBLE_EQ(back->EndTime(), day("2024-07-05") + 0.75);
    EXPECT_TRUE(back->ShowInSchedule());
    EXPECT_EQ(back->Location(), "Attic");
    EXPECT_EQ(back->Priority(), 2);
    EXPECT_EQ(back->Completion(), 40);
    EXPECT_EQ(back->StoredTags(), "home,boxes");
    EXPECT_EQ(back->Category().idCategory(), 3);
    EXPECT_EQ(back->Assignees(), QStringList({"256", "512"}));
    EXPECT_EQ(back->AssignedNames(), QString::fromUtf8("Ann, Björn"));
    EXPECT_DOUBLE_EQ(back->Reminder().Time(), day("2024-07-03"));
    EXPECT_FALSE(back->Expanded());
    EXPECT_EQ(back->Index(), 7);
    EXPECT_DOUBLE_EQ(back->LastChanged(), day("2024-06-30") + 0.25);
    EXPECT_FALSE(back->Modified());
    EXPECT_FALSE(back->AssigneesChanged());
    // Loading links children to parents by pointer: the parent's item is the very object FindToDo
    // returned, not a copy.
    EXPECT_EQ(read.FindToDo(parent->idItem())->ItemCount(), 1);
    EXPECT_EQ(read.FindToDo(parent->idItem())->Items(0), back);
    // The subject keeps its angle brackets because it is plain text, while the HTML body enters
    // without its tags: "<b>Steps</b>" becomes "Steps", right after the names of the assignees.
    EXPECT_TRUE(back->FullText().startsWith("Pack <books>\r\n"));
    EXPECT_TRUE(back->FullText().contains(QString::fromUtf8("Ann, Björn\r\nSteps")));

    TToDoListInfoList lists(db_, rights_);
    lists.LoadAll();
    ASSERT_EQ(lists.Count(), 2);
    EXPECT_EQ(lists.FindTree(home)->Name(), QString::fromUtf8("Zuhause ✓"));
    // The list was stored without a colour being set, and reads back as "no colour" rather than as
    // black, which would be 0.
    EXPECT_EQ(lists.FindTree(home)->Color(), TTreeInfo::kNoColor);
    EXPECT_LT(lists.FindTree(home)->Index(), lists.FindTree(work)->Index());
    lists.FindTree(work)->SetColor(0x00FF00);
    lists.FindTree(work)->SetSelectedItem(child->idItem());
    lists.Store(false);
    // Load replaces what the list held with the rows named, so the count falls from 2 to 1 and the
    // work list is now entry 0.
    lists.Load(QString::number(work));
    ASSERT_EQ(lists.Count(), 1);
    EXPECT_EQ(lists.Get(0)->Color(), 0x00FF00);
    EXPECT_EQ(lists.Get(0)->SelectedItem(), child->idItem());
}

// Completes a repeating to-do and checks what the store leaves behind: the finished to-do and,
// unless the rule has run out or the list blocks it, a new open one carrying the rest of the rule.
TEST_P(ToDoStoreTest, CompletingARepeatingToDo) {
    const int32_t home = newList("Home");
    struct Case {
        const char* name;
        TRepeatType type;
        int16_t occurrences;  // 0: the Part's default end
        int16_t regenerate;
        const char* completedOn;
        bool blockRepeat;
        std::optional<const char*> nextDay;  // none: no next to-do
        bool nextHasRule;
    };
    // With 10 occurrences the next to-do falls on July 2 and its rule has 9 left. With 2, only one
    // is left, so the next to-do comes without a rule; with 1, nothing follows. A regenerating
    // rule counts from the day of completion and not from the start: three weeks after March 10 is
    // March 31, although the to-do starts in July.
    const Case cases[] = {
        {"daily from Monday", rtDaily, 10, 0, "2024-07-01", false, "2024-07-02", true},
        {"second to last", rtDaily, 2, 0, "2024-07-01", false, "2024-07-02", false},
        {"the last one", rtDaily, 1, 0, "2024-07-01", false, std::nullopt, false},
        {"regenerated weekly", rtWeekly, 10, 3, "2024-03-10", false, "2024-03-31", true},
        {"blocked by the list", rtDaily, 10, 0, "2024-07-01", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts of 1 and 2 below hold only if each case starts without the to-dos of the one
        // before; the list is kept for them all.
        exec("delete from ToDos");
        // Completion happens at 0.8 of the day, about 19:12, which differs from the to-do's own
        // times, so a next to-do that took over the time of completion would be noticed.
        TScopedClock completed(day(c.completedOn) + 0.8);
        TToDoList list(db_, rights_);
        list.BlockRepeat = c.blockRepeat;
        TToDo* toDo = newToDo(list, "Water the plants", home);
        toDo->SetStartTime(day("2024-07-01") + 0.25);
        toDo->SetEndTime(day("2024-07-01") + 0.3);
        toDo->SetAssignees({});
        toDo->Reminder().SetTime(day("2024-07-01") + 0.2);
        toDo->Store(false);
        TToDoRepeatInfo& rule = toDo->RepeatInfo();
        // The start passed in includes a time of day, 6:00, but the rule keeps whole days: the
        // next rule's StartDate is compared with midnight below.
        rule.SetStartDate(toDo->StartTime());
        rule.SetRepeatType(c.type);
        rule.SetWeekMask(0x7F);
        rule.SetOccurCount(c.occurrences);
        rule.SetRegenerate(c.regenerate);
        rule.Store(false);
        ASSERT_TRUE(toDo->IsRepeating());
        TToDoList repeating(db_, rights_);
        // LoadRepeat picks out to-dos that have a rule, so finding one here shows that the rule
        // reached the database.
        repeating.LoadRepeat();
        EXPECT_EQ(repeating.Count(), 1);

        // As the program sees it on another day: loaded, then completed.
        TToDoList loaded(db_, rights_);
        // BlockRepeat belongs to the list object and not to the row, so the list that does the
        // completing has to be given it again.
        loaded.BlockRepeat = c.blockRepeat;
        loaded.LoadAll();
        ASSERT_EQ(loaded.Count(), 1);
        // 150 is cut to 100, and reaching 100 is what counts as completing.
        loaded.Get(0)->SetCompletion(150);
        EXPECT_EQ(loaded.Get(0)->Completion(), 100);
        EXPECT_TRUE(loaded.Get(0)->CompletedChanged());
        loaded.Store(false);
        EXPECT_FALSE(db_.InTransaction(1));

        TToDoList after(db_, rights_);
        after.LoadAll();
        const TToDo* done = after.FindToDo(toDo->idItem());
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->Completion(), 100);
        // The rule moves on with the completion: the finished to-do loses it even when no other
        // follows. Only a blocked list leaves it where it was.
        EXPECT_EQ(IsItemRepeating(db_, itToDo, done->idItem()), c.blockRepeat);
        // Without a next day there is nothing more to compare, so nextHasRule is not looked at in
        // these cases.
        if (!c.nextDay) {
            EXPECT_EQ(after.Count(), 1);
            continue;
        }
        ASSERT_EQ(after.Count(), 2);
        // The order of the two after loading is not assumed; the next to-do is whichever is not
        // the finished one.
        TToDo* next = after.Get(0) == done ? after.Get(1) : after.Get(0);
        EXPECT_EQ(next->Subject(), "Water the plants");
        // -1 is the value of a to-do that is not completed; the 100 is not carried over.
        EXPECT_EQ(next->Completion(), -1);
        EXPECT_DOUBLE_EQ(next->Completed(), 0);
        // Start and end move by whole days and keep their times, 6:00 and 7:12.
        EXPECT_DOUBLE_EQ(next->StartTime(), day(*c.nextDay) + 0.25);
        EXPECT_DOUBLE_EQ(next->EndTime(), day(*c.nextDay) + 0.3);
        EXPECT_EQ(next->idList(), home);
        EXPECT_EQ(next->IsRepeating(), c.nextHasRule);
        if (c.nextHasRule) {
            EXPECT_DOUBLE_EQ(next->RepeatInfo().StartDate(), day(*c.nextDay));
            EXPECT_EQ(next->RepeatInfo().OccurCount(), c.occurrences - 1);
        }
        // The reminder moves with the dates.
        TReminderList& reminders = next->Reminders();
        ASSERT_EQ(reminders.Count(), 1);
        // The tolerance is a millionth of a day, less than a tenth of a second.
        EXPECT_NEAR(reminders.Get(0)->Time(), day(*c.nextDay) + 0.2, 1e-6);
    }
}

// Nothing is stored here: the setters themselves keep the values in range and the flag consistent
// with the dates.
TEST_P(ToDoStoreTest, CompletionAndTheScheduleFlag) {
    TToDoList list(db_, rights_);
    TToDo* toDo = newToDo(list, "Call", 0);
    // The first pair names its type so that the others can be written as plain braces. The last
    // one leaves the to-do at 100, which the check after the loop relies on.
    for (const auto& [set, stored] : {std::pair{150, 100}, {-5, -1}, {55, 55}, {100, 100}}) {
        toDo->SetCompletion(set);
        EXPECT_EQ(toDo->Completion(), stored) << set;
    }
    EXPECT_TRUE(toDo->CompletedChanged());

    toDo->SetShowInSchedule(true);
    EXPECT_FALSE(toDo->ShowInSchedule()) << "a to-do without a date has no place in the calendar";
    toDo->SetEndTime(day("2024-07-04"));
    // The flag is set again because the first attempt was refused; now the end date alone is
    // enough.
    toDo->SetShowInSchedule(true);
    ASSERT_TRUE(toDo->ShowInSchedule());
    // An end at midnight means the whole day. The calendar's end is exclusive, so a to-do due on
    // July 4 runs from July 4 to July 5; with a time, as at noon below, the end is taken as it is.
    EXPECT_TRUE(toDo->AllDay());
    EXPECT_DOUBLE_EQ(toDo->CalendarStartTime(), day("2024-07-04"));
    EXPECT_DOUBLE_EQ(toDo->CalendarEndTime(), day("2024-07-05"));
    toDo->SetEndTime(day("2024-07-04") + 0.5);
    EXPECT_DOUBLE_EQ(toDo->CalendarEndTime(), day("2024-07-04") + 0.5);
    toDo->SetEndTime(0);
    EXPECT_FALSE(toDo->ShowInSchedule()) << "clearing the only date clears the flag";
    EXPECT_DOUBLE_EQ(toDo->CalendarStartTime(), 0);
}

// A new to-do goes to the end of its list; in a list longer than the index column can count
// (SMALLINT), it is written at the column's last index instead of failing the store, and reads
// back there.
TEST_P(ToDoStoreTest, ANewToDoBeyondTheIndexColumnsRangeStillStores) {
    const int32_t home = newList("Home");
    TToDoList list(db_, rights_);
    // The values lie on both sides of the limit: 7 and 32767 are written unchanged, 32768 and
    // 100000 both become 32767.
    for (const int32_t index : {7, 32767, 32768, 100000}) {
        TToDo* toDo = newToDo(list, QString("To-do %1").arg(index), home);
        toDo->SetIndex(index);
        ASSERT_NO_THROW(toDo->Store(false)) << index;
        EXPECT_EQ(readInt(QString("select ToDoIndex from ToDoUserData where idToDo=%1").arg(toDo->idItem())),
                  std::min(index, 32767))
            << index;
    }
    TToDoList loaded(db_, rights_);
    loaded.LoadAll();
    ASSERT_EQ(loaded.Count(), 4);
    // The sum, 98308, checks the four indexes without relying on the order of loading, since three
    // of them are equal.
    EXPECT_EQ(loaded.Get(0)->Index() + loaded.Get(1)->Index() + loaded.Get(2)->Index() + loaded.Get(3)->Index(),
              7 + 3 * 32767);
}

TEST_P(ToDoStoreTest, ADefaultListIsMadeOnlyWhenAToDoIsWritten) {
    ASSERT_EQ(rows("select count(*) from ToDoLists"), 0);
    {
        TToDoList list(db_, rights_);
        list.LoadAll();
        list.LoadAssignees();
        // 0 means that there is no default list yet. Asking for it, here or through
        // FindDefaultToDoList, must not make one.
        EXPECT_EQ(list.DefaultidList(), 0);
        EXPECT_EQ(FindDefaultToDoList(db_, rights_), 0);
        TToDoListInfoList lists(db_, rights_);
        lists.LoadAll();
        EXPECT_FALSE(db_.InTransaction(1));
        EXPECT_EQ(rows("select count(*) from ToDoLists"), 0) << "loading wrote a list";

        // Both to-dos are added with list 0, and it stays 0 until the store replaces it with the
        // ID of the list it makes.
        TToDo* toDo = newToDo(list, "First", list.DefaultidList());
        newToDo(list, "Second", list.DefaultidList());
        EXPECT_EQ(toDo->idList(), 0);
        list.Store(false);  // one transaction: the list made for the first serves the second
        EXPECT_NE(toDo->idList(), 0);
    }
    EXPECT_EQ(rows("select count(*) from ToDoLists"), 1);
    // The inner select is valid only while it yields a single row, which the check before it
    // establishes.
    EXPECT_EQ(rows("select count(*) from ToDos where idList=(select idToDoList from ToDoLists)"), 2);
    // Unlike FindDefaultToDoList, this makes a list if there is none; here it has to find the one
    // the store made, so the count stays at 1.
    EXPECT_EQ(GetDefaultToDoList(db_, rights_), rows("select idToDoList from ToDoLists"));
    EXPECT_EQ(rows("select count(*) from ToDoLists"), 1);
}

TEST_P(ToDoListTest, GetDefaultToDoListMakesOneListAndHonoursTheSelection) {
    const int32_t made = GetDefaultToDoList(db_, rights_);
    EXPECT_NE(made, 0);
    EXPECT_EQ(GetDefaultToDoList(db_, rights_), made);
    const int32_t second = newList("Second");
    // The selected item of this view decides over the list made first; no further list is made, so
    // the count below is 2.
    exec(QString("insert into ViewParamView (idView,idParent,SelectedItem) values (3,0,%1)").arg(second));
    EXPECT_EQ(GetDefaultToDoList(db_, rights_), second);
    EXPECT_EQ(rows("select count(*) from ToDoLists"), 2);
}

TEST_P(ToDoListTest, AssigneesOfAWholeListLoadWithOneQuery) {
    const int32_t home = newList("Home");
    // The contacts have to exist: an assignment to a missing contact is kept in the table but not
    // listed, and the total below would be too small.
    for (int c = 1; c <= 3; ++c)
        insertContact(c, QString("Contact %1").arg(c));
    {
        TToDoList list(db_, rights_);
        for (int i = 0; i < 40; ++i)
            newToDo(list, QString("To-do %1").arg(i), home)->SetAssignees({QString::number(i % 3 + 1), "3"});
        list.Store(false);
    }
    TToDoList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 40);
    // Taken after LoadAll, so the difference counts just the statements that reading the assignees
    // causes. The first Assignees() call fetches them for the whole list and the other 39 run
    // nothing.
    const int64_t before = db_.ExecutedStatements();
    int assigned = 0;
    for (int i = 0; i < list.Count(); ++i)
        assigned += int(list.Get(i)->Assignees().size());
    EXPECT_EQ(db_.ExecutedStatements() - before, 1);
    EXPECT_EQ(assigned, 67);  // two each, one where "3" was named twice (13 of 40)
    EXPECT_TRUE(list.AssigneesLoaded());
}

// The rules of a loaded list are read together on first use: each to-do gets what its own load
// would read (its rule, or no rule), and whether it holds a rule needs no further query.
TEST_P(ToDoListTest, RulesOfAWholeListLoadWithOneQuery) {
    const int32_t home = newList("Home");
    std::vector<int64_t> ids;
    {
        TToDoList list(db_, rights_);
        for (int i = 0; i < 6; ++i) {
            TToDo* toDo = newToDo(list, QString("To-do %1").arg(i), home);
            toDo->SetEndTime(day("2024-07-10") + i);
            toDo->Store(false);
            // The IDs outlive the list, so the second half can look up each to-do whatever the
            // order of loading.
            ids.push_back(toDo->idItem());
            // To-dos 0, 2 and 4 get rules with 3, 5 and 7 occurrences. The differing counts would
            // reveal a rule handed to the wrong to-do.
            if (i % 2 == 0) {
                TToDoRepeatInfo& rule = toDo->RepeatInfo();
                rule.SetStartDate(toDo->EndTime());
                rule.SetRepeatType(rtWeekly);
                rule.SetOccurCount(int16_t(3 + i));
                rule.Store(false);
            }
        }
    }
    TToDoList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 6);
    // Counted from here, the six RepeatInfo() and HoldsRule() calls may cost one statement
    // together; reading rule by rule would cost six.
    const int64_t before = db_.ExecutedStatements();
    for (int i = 0; i < 6; ++i) {
        TToDo* toDo = static_cast<TToDo*>(list.FindItem(ids[size_t(i)]));
        ASSERT_TRUE(toDo);
        const TToDoRepeatInfo& rule = toDo->RepeatInfo();
        EXPECT_EQ(toDo->HoldsRule(), i % 2 == 0) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(rule.StartDate(), day("2024-07-10") + i) << "the to-do's due day";
            EXPECT_EQ(rule.RepeatType(), rtWeekly);
            EXPECT_EQ(rule.OccurCount(), 3 + i);
        } else {
            // A to-do without a rule still returns a rule object, an empty one with start date 0,
            // so HoldsRule() is the way to ask.
            EXPECT_EQ(rule.StartDate(), 0) << i;
        }
    }
    EXPECT_EQ(db_.ExecutedStatements() - before, 1);

    // Loaded on its own, a to-do reads the same.
    TToDoList one(db_, rights_);
    one.Load(QString::number(ids[2]));
    // ids[2] is the to-do stored with 3 + 2 occurrences.
    EXPECT_EQ(one.Get(0)->RepeatInfo().OccurCount(), 5);
    EXPECT_TRUE(one.Get(0)->HoldsRule());
}

TEST_P(ToDoListTest, AssignmentsTheConnectedUserCannotSeeAreKept) {
    const int32_t home = newList("Home");
    // The contacts are 16, 32 and 48 in the decimal form used for assignees. CARL can see only the
    // first of them.
    insertContact(0x10, "Visible");
    insertContact(0x20, "Private to the administrator", /*readAccess=*/0);
    insertContact(0x30, "In the trash", -1, /*status=*/1);
    int64_t idToDo = 0;
    {
        TToDoList list(db_, rights_);
        TToDo* toDo = newToDo(list, "Shared", home);
        // Four rows are written, the one for the missing contact included: the store does not
        // check that a contact exists.
        toDo->SetAssignees({"16", "32", "48", "99999"});  // 99999: no such contact
        toDo->Store(false);
        idToDo = toDo->idItem();
    }
    // Another user without full access edits the assignees.
    exec(
        "insert into Users (Name,UserMask,ReadAccessMask,WriteAccessMask,FullAccess,EditCategory,EditContField,"
        "EditNoteIcon,UserActive) values ('CARL',2,2,2,0,0,0,0,1)");
    ExecuteGrants(db_, "CARL", false, false, false, false);
    TDB carl;
    carl.DBParams() << "User_Name=CARL";
    carl.Open(name_);
    // CARL's lists need the rights read from his own connection; the fixture's rights_ belong to
    // another user.
    const TUserRights carlRights = ReadConnectedUserRights(carl);
    {
        TToDoList list(carl, carlRights);
        list.LoadAll();
        ASSERT_EQ(list.Count(), 1);
        TToDo* toDo = list.Get(0);
        EXPECT_EQ(toDo->Assignees(), QStringList({"16"}));
        EXPECT_EQ(toDo->AssignedNames(), "Visible");
        // CARL names a contact he cannot see that is already assigned. The total stays at four: 16
        // and 32 keep their rows, and 48 and 99999 are left alone because he was never shown them.
        toDo->SetAssignees({"16", "32", "16"});  // "32" again: its row exists and stays one row
        toDo->Store(false);
    }
    EXPECT_EQ(readInt(QString("select count(*) from Assignees where idTask=%1").arg(idToDo)), 4);
    {
        TToDoList list(carl, carlRights);
        list.LoadAll();
        // Clearing the list removes only what CARL can see, contact 16. Even 32, which he named
        // himself a moment ago, stays, so three rows remain.
        list.Get(0)->SetAssignees({});
        list.Store(false);
    }
    carl.Close();
    EXPECT_EQ(readInt(QString("select count(*) from Assignees where idTask=%1").arg(idToDo)), 3);
    EXPECT_EQ(
        readInt(QString("select count(*) from Assignees where idTask=%1 and idContact in(32,48,99999)").arg(idToDo)),
        3);
}

TEST_P(ToDoListTest, DamagedRowsLoadAndStoreWithoutHarm) {
    const int32_t home = newList("Home");
    // Rows of another program, past the database's own checks: a cycle of parents, a parent that
    // does not exist, a list that does not exist.
    exec("alter trigger TODOS_BI0 inactive");
    // Both triggers are off only while the rows go in. They are active again before the list is
    // stored, so the store has to succeed with the database's checks in force.
    exec("alter trigger TODOS_BU0 inactive");
    exec(QString(
             "insert into ToDos (idToDo,idParent,idList,Title,Status,ReadAccess,WriteAccess,idCreator,idEditor) values "
             "(1,2,%1,'A',0,-1,-1,1,1)")
             .arg(home));
    exec(QString(
             "insert into ToDos (idToDo,idParent,idList,Title,Status,ReadAccess,WriteAccess,idCreator,idEditor) values "
             "(2,1,%1,'B',0,-1,-1,1,1)")
             .arg(home));
    exec(QString(
             "insert into ToDos (idToDo,idParent,idList,Title,Status,ReadAccess,WriteAccess,idCreator,idEditor) values "
             "(3,77,%1,'Orphan',0,-1,-1,1,1)")
             .arg(home));
    exec(
        "insert into ToDos (idToDo,idParent,idList,Title,Status,ReadAccess,WriteAccess,idCreator,idEditor) values "
        "(4,0,4242,'Homeless',0,-1,-1,1,1)");
    exec("alter trigger TODOS_BI0 active");
    exec("alter trigger TODOS_BU0 active");

    TToDoList list(db_, rights_);
    list.LoadAll();
    ASSERT_EQ(list.Count(), 4);
    // To-dos 1 and 2 are each other's parent, so climbing from either would never reach a top;
    // Level() has to stop at some bound. The orphan counts as a top-level to-do.
    EXPECT_LE(list.FindToDo(1)->Level(), 1000);
    EXPECT_EQ(list.FindToDo(3)->Level(), 0);
    // Changing each row forces the store to write all four, the damaged ones included.
    for (int i = 0; i < list.Count(); ++i)
        list.Get(i)->SetLocation("touched");
    list.Store(false);
    EXPECT_EQ(rows("select count(*) from ToDos where Location='touched'"), 4);

    UndeleteToDos(db_, rights_, "", 0);  // nothing named: nothing happens
    // To-do 4 points to list 4242, which does not exist, and is moved to the list passed in.
    UndeleteToDos(db_, rights_, "4", home);
    EXPECT_EQ(rows("select idList from ToDos where idToDo=4"), home);
    EXPECT_EQ(rows("select idParent from ToDos where idToDo=3"), 0);
    // The IDs arrive as text, and text that is not a list of numbers ends in an exception.
    EXPECT_THROW(UndeleteToDos(db_, rights_, "4;drop table ToDos", home), EKivoError);
}

TEST_P(ToDoListTest, DeletingAListToTheTrashTrashesItsToDos) {
    const int32_t home = newList("Home");
    const int32_t work = newList("Work");
    {
        TToDoList list(db_, rights_);
        TToDo* top = newToDo(list, "Top", home);
        // The child is in the same list as its parent, so both count among the two trashed; the
        // to-do in the other list must keep Status 0.
        newToDo(list, "Below", home)->SetidParent(top->idItem());
        newToDo(list, "Elsewhere", work);
        list.Store(false);
    }
    TToDoListInfoList lists(db_, rights_);
    lists.LoadAll();
    const std::vector<int64_t> removed = lists.DeleteItems(QString::number(home), /*ToTrash=*/true, false);
    // The result names the list that was removed and not the to-dos that went with it. The list's
    // own row is gone, while the to-dos stay as rows with Status 1.
    EXPECT_EQ(removed, std::vector<int64_t>{home});
    EXPECT_EQ(rows("select count(*) from ToDoLists"), 1);
    EXPECT_EQ(rows("select count(*) from ToDos where Status=1"), 2);
    EXPECT_EQ(rows("select count(*) from ToDos where Status=0 and Title='Elsewhere'"), 1);
    TToDoList trash(db_, rights_, /*Deleted=*/true);
    trash.LoadAll();
    ASSERT_EQ(trash.Count(), 2);
    // Separate from the trash: a TTaskList refuses to make a to-do and throws.
    EXPECT_THROW(TTaskList(db_, rights_).AddNew(itToDo), EKivoError);
}

KIVO_INSTANTIATE_BACKENDS(ToDoStoreTest);
KIVO_INSTANTIATE_EMBEDDED(ToDoListTest);
