// To-dos sync end to end: trees copied with their parents, a to-do moved under a to-do new in the
// same run, assignees the other side cannot name, field values, completed repeating to-dos and the
// rule.

#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "TestDates.h"
#include "TestItems.h"
#include "items/ItemTime.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "items/TToDoRepeatInfo.h"
#include "items/TTreeInfo.h"
#include "shell/Status.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfoList.h"

using namespace kivo;
using namespace kivo::test;

namespace {

// Base for the to-do tests. A test fills one or both databases through item lists, calls sync,
// then reads the result with plain SQL so that the check doesn't go through the item classes.
// Edits made between two runs are put under a later clock, which keeps the order of edits and runs
// fixed. Many tests end with one more run that must write nothing.
class ToDoSyncTest : public SyncTest {
protected:
    // Day counts are doubles, so 0.5 means noon: items built before a test sets a later clock
    // belong to 1 June, 12:00.
    ToDoSyncTest() : clock_(day("2024-06-01") + 0.5) {}

    // "title<parent title" per live to-do, sorted.
    static QStringList tree(TDB& db) {
        // Titles stand in for IDs, so the trees of two databases can be compared directly. A
        // top-level to-do has no parent row; the left join keeps it, and it reads as "House<" with
        // nothing after the sign.
        QStringList out;
        TSQL* q = db.PrepareReadSQL(
            "select T.Title,P.Title from ToDos T left join ToDos P on P.idToDo=T.idParent "
            "where T.Status=0");
        TSQLCloser closer(q);
        q->ExecQuery();
        for (; !q->Eof(); q->Next())
            out << q->AsUTF8String(0) + "<" + q->AsUTF8String(1);
        // The query has no order by, so the order is made here; without it, equal trees could
        // compare as different.
        out.sort();
        return out;
    }
    // Looks at both sides, because a needless write back to the source is as wrong as one to the
    // target.
    static bool nothingWritten(const TSyncKindSummary& k) {
        return k.side(TSyncSide::DB1).empty() && k.side(TSyncSide::DB2).empty();
    }

    TScopedClock clock_;
};

}  // namespace

// Two stages: first each side has to-dos the other lacks, then Garden moves under a to-do whose
// partner in DB2 doesn't exist until the same run creates it. The parent must not get lost over
// that.
TEST_P(ToDoSyncTest, TreesTravelAndAMoveUnderANewToDoKeepsItsParent) {
    {
        TToDoList one(db1(), side1.rights);
        TToDo* house = NewToDo(one, "House");
        NewToDo(one, "Paint", house);
        NewToDo(one, "Garden");
        one.Store(false);
        TToDoList two(db2(), side2.rights);
        NewToDo(two, "Taxes");
        two.Store(false);
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    const QStringList first = {"Garden<", "House<", "Paint<House", "Taxes<"};
    EXPECT_EQ(tree(db1()), first);
    EXPECT_EQ(tree(db2()), first);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::ToDos)));

    // In DB1 a new to-do, and an existing one moved under it.
    {
        TScopedClock later(day("2024-06-02") + 0.5);
        TToDoList one(db1(), side1.rights);
        one.LoadAll();
        // The ID is used below before the list is stored, so the move relies on a new to-do having
        // its ID from the start.
        TToDo* outdoor = NewToDo(one, "Outdoor");
        for (int i = 0; i < one.Count(); ++i)
            if (one.Get(i)->Subject() == "Garden")
                one.Get(i)->SetidParent(outdoor->idItem());
        one.Store(false);
    }
    TScopedClock later(day("2024-06-03") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Against the first list, Outdoor is added and "Garden<" becomes "Garden<Outdoor"; the other
    // three must stay untouched.
    const QStringList second = {"Garden<Outdoor", "House<", "Outdoor<", "Paint<House", "Taxes<"};
    EXPECT_EQ(tree(db1()), second);
    EXPECT_EQ(tree(db2()), second);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::ToDos)));
}

// An assignee is removed from the target only if the source could have named it. Traced: {10,11}
// in DB1 gives {20} in DB2; {20,21} in DB2 leaves {10,11} in DB1; {11} in DB1 then leaves {21} in
// DB2.
TEST_P(ToDoSyncTest, AssigneesTheOtherSideCannotNameStay) {
    // Contacts 10 (DB1) and 20 (DB2) are one person by their record; 11 and 21 exist on one side only.
    for (auto [db, id, name] :
         {std::tuple{&db1(), 10, "Ann"}, {&db1(), 11, "Only in one"}, {&db2(), 20, "Ann"}, {&db2(), 21, "Only in two"}})
        Exec(*db, QString("insert into Contacts (idContact,ReadAccess,WriteAccess,Subject,Status) values "
                          "(%1,-1,-1,'%2',0)")
                      .arg(id)
                      .arg(name));
    {
        // The runs here cover to-dos only, so the contacts' pair record is written by hand.
        // Without it, 10 and 20 would be strangers despite the equal name.
        std::unique_ptr<TSyncInfoList> contacts = GetSyncInfo(SyncCode::Contacts, db1(), db2());
        contacts->Add(/*DB2*/ 20, /*DB1*/ 10);
        contacts->Store(false, false);
    }
    int64_t shared = 0;
    {
        TToDoList one(db1(), side1.rights);
        TToDo* toDo = NewToDo(one, "Plan trip");
        toDo->SetAssignees({"10", "11"});
        one.Store(false);
        shared = toDo->idItem();
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // A single "20" shows two things: 10 was translated through its record, and 11, which has no
    // partner, was not copied under its own number.
    EXPECT_EQ(Scalar(db2(), "select list(idContact) from Assignees"), "20");

    // DB2 adds its own contact; DB1 then drops Ann: Ann goes in DB2, "Only in two" stays.
    {
        TScopedClock later(day("2024-06-02") + 0.5);
        TToDoList two(db2(), side2.rights);
        two.LoadAll();
        two.Get(0)->SetAssignees({"20", "21"});
        two.Store(false);
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db1(), "select count(*) from Assignees"), 2) << "DB1 keeps 11 and gets nothing for 21";
    {
        TScopedClock later(day("2024-06-03") + 0.5);
        TToDoList one(db1(), side1.rights);
        one.LoadAll();
        TToDo* toDo = one.FindToDo(shared);
        ASSERT_NE(toDo, nullptr);
        toDo->SetAssignees({"11"});
        one.Store(false);
    }
    TScopedClock later(day("2024-06-04") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Dropping 10 in DB1 takes away its partner 20. DB1 has no contact for 21, so its absence
    // there says nothing and 21 stays.
    EXPECT_EQ(Scalar(db2(), "select list(idContact) from Assignees"), "21");
    EXPECT_EQ(Scalar(db1(), "select list(idContact) from Assignees"), "11");
}

// The same rule over more assignees than are looked up one by one: whether the source sees a
// contact is then read for all its contacts at once, with the same outcome.
TEST_P(ToDoSyncTest, AssigneesOfManyToDosFollowTheSameRule) {
    // Must stay above the number up to which contacts are looked up singly, or this test takes the
    // same path as the one before. With 100, the contacts in the trash are i = 0, 10 to 90, ten in
    // all.
    constexpr int kCount = 100;
    {
        std::unique_ptr<TSyncInfoList> contacts = GetSyncInfo(SyncCode::Contacts, db1(), db2());
        for (int i = 0; i < kCount; ++i) {
            // Every tenth contact is in DB1's trash: DB1 cannot name it.
            Exec(db1(), QString("insert into Contacts (idContact,ReadAccess,WriteAccess,Subject,Status) values "
                                "(%1,-1,-1,'C%2',%3)")
                            .arg(1000 + i)
                            .arg(i)
                            .arg(i % 10 == 0 ? 1 : 0));
            Exec(db2(), QString("insert into Contacts (idContact,ReadAccess,WriteAccess,Subject,Status) values "
                                "(%1,-1,-1,'C%2',0)")
                            .arg(2000 + i)
                            .arg(i));
            // Partners share i and so their last digit: 1030 pairs with 2030. The last check of
            // this test depends on that.
            contacts->Add(/*DB2*/ 2000 + i, /*DB1*/ 1000 + i);
        }
        contacts->Store(false, false);
    }
    {
        TToDoList one(db1(), side1.rights);
        for (int i = 0; i < kCount; ++i)
            NewToDo(one, QString("Call %1").arg(i));
        one.Store(false);
    }
    // Copies the to-dos while they have no assignees, so that the assignees set next start out in
    // DB2.
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    {
        TScopedClock later(day("2024-06-02") + 0.5);
        TToDoList two(db2(), side2.rights);
        two.LoadAll();
        ASSERT_EQ(two.Count(), kCount);
        // The contact comes from the title, not from the loop index, so load order doesn't matter:
        // "Call 37" gives 37 and contact 2037.
        for (int i = 0; i < two.Count(); ++i)
            two.Get(i)->SetAssignees({QString::number(2000 + two.Get(i)->Title().mid(5).toInt())});
        two.Store(false);
    }
    TScopedClock later(day("2024-06-03") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // The ten contacts in DB1's trash count too: for an assignee coming in, the pair record is
    // enough.
    EXPECT_EQ(Count(db1(), "select count(*) from Assignees"), kCount) << "every contact has its partner in DB1";
    {
        TScopedClock later2(day("2024-06-04") + 0.5);
        TToDoList one(db1(), side1.rights);
        one.LoadAll();
        // Clears all 100, including the ten whose contacts DB1 cannot see. Only the other 90 may
        // count as removals in DB2.
        for (int i = 0; i < one.Count(); ++i)
            one.Get(i)->SetAssignees({});
        one.Store(false);
    }
    TScopedClock later3(day("2024-06-05") + 0.5);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from Assignees"), kCount / 10)
        << "DB2 keeps exactly the assignees DB1 cannot see";
    // The count alone could be met by the wrong ten; this makes sure they are 2000, 2010 and so on
    // to 2090.
    EXPECT_EQ(Count(db2(), "select count(*) from Assignees where mod(idContact, 10) = 0"), kCount / 10);
}

TEST_P(ToDoSyncTest, ACompletedRepeatingToDoAndItsSuccessorArriveAsTheyAre) {
    {
        TToDoList one(db1(), side1.rights);
        TToDo* toDo = NewToDo(one, "Water the plants");
        toDo->SetStartTime(day("2024-06-03") + 0.25);
        toDo->SetEndTime(day("2024-06-03") + 0.3);
        // The rule row refers to its to-do through idTask, so the to-do is stored before the rule.
        toDo->Store(false);
        toDo->RepeatInfo().SetStartDate(toDo->StartTime());
        toDo->RepeatInfo().SetOccurCount(5);
        toDo->RepeatInfo().Store(false);
        toDo->SetCompletion(100);  // the program creates the next one
        toDo->Store(false);
    }
    ASSERT_EQ(Count(db1(), "select count(*) from ToDos"), 2);
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Storing a completion of 100 made a successor in DB1. If writing the copy did the same in
    // DB2, there would be three rows here.
    EXPECT_EQ(Count(db2(), "select count(*) from ToDos"), 2) << "the sync made a next to-do of its own";
    EXPECT_EQ(Count(db2(), "select count(*) from ToDos where Completion=100"), 1);
    EXPECT_EQ(Count(db2(), "select count(*) from RepeatInfo"), 1);
    // The rule must hang on the open successor, not on the completed to-do, whose Completion is
    // 100.
    EXPECT_EQ(Scalar(db2(), "select T.Completion from RepeatInfo R join ToDos T on T.idToDo=R.idTask"), "-1");
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::ToDos)));
}

// Each move is valid alone, but carrying both over would make A and B each other's parent. The
// first run only has to avoid the cycle; the trees need to agree after the second, and the third
// must find nothing to do.
TEST_P(ToDoSyncTest, CrossedMovesNeverStoreACycleAndConverge) {
    {
        TToDoList one(db1(), side1.rights);
        NewToDo(one, "A");
        NewToDo(one, "B");
        one.Store(false);
    }
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // A under B in one database, B under A in the other.
    for (auto [db, rights, child, parent, time] :
         {std::tuple{&db1(), &side1.rights, "A", "B", 0.5}, {&db2(), &side2.rights, "B", "A", 0.6}}) {
        // DB1's move happens at 12:00 and DB2's at 14:24, so the two changes never tie.
        TScopedClock later(day("2024-06-02") + time);
        TToDoList list(*db, *rights);
        list.LoadAll();
        TKivoItem* p = list.FindItem(QString(parent));
        list.FindItem(QString(child))->SetidParent(p->idItem());
        list.Store(false);
    }
    // A clock that moves on, as a real one does: the records come after the items they name.
    double now = day("2024-06-03") + 0.5;
    // Each reading moves the time on by a millionth of a day, about 0.09 seconds. The lambda holds
    // a reference to now, which therefore has to be declared before the clock and outlive it.
    TScopedClock moving([&now] { return now += 1e-6; });
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    // Goes from a to-do to its parent and grandparent and looks for itself there. That finds loops
    // of two and a to-do that is its own parent, which is all that two to-dos can form.
    for (TDB* db : {&db1(), &db2()})
        EXPECT_EQ(Count(*db,
                        "select count(*) from ToDos T join ToDos P on P.idToDo=T.idParent join ToDos G on "
                        "G.idToDo=P.idParent and G.idToDo=T.idToDo"),
                  0)
            << "a cycle was stored";
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(tree(db1()), tree(db2()));
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_TRUE(nothingWritten(summary.kind(TSyncKindId::ToDos)));
}

TEST_P(ToDoSyncTest, ACancelledRunWritesNoToDo) {
    {
        TToDoList one(db1(), side1.rights);
        for (int i = 0; i < 60; ++i)
            NewToDo(one, QString("To-do %1").arg(i));
        one.Store(false);
    }
    bool cancelledInToDos = false;
    // How many progress reports come before the to-dos' turn is not fixed here, so the cancel
    // point moves on by 5 until it falls among them. A limit beyond the end of the run would let
    // it finish and fail the assertion below.
    for (int reports = 5; reports < 200 && !cancelledInToDos; reports += 5) {
        StatusRecorder recorder;
        ShowStatus(QString(), 1, true);
        StatusNextStep();
        recorder.cancelAfterProgressReports(reports);
        // The outcome is kept in a variable so that HideStatus runs before the assertion, which
        // leaves the test when it fails.
        const TSyncOutcome outcome = sync(dirBoth, OptionsFor({itToDo}));
        HideStatus();
        ASSERT_EQ(outcome, TSyncOutcome::Cancelled);
        cancelledInToDos = summary.kind(TSyncKindId::ToDos).state == TSyncKindState::Cancelled;
    }
    // Without this the zero counts below would prove little: a run cancelled before the to-dos'
    // turn has none to write.
    ASSERT_TRUE(cancelledInToDos);
    EXPECT_EQ(Count(db2(), "select count(*) from ToDos"), 0);
    // A record left behind would name a to-do that DB2 doesn't have.
    EXPECT_EQ(SyncRecordCount(db2(), SyncCode::ToDos), 0);
    EXPECT_FALSE(db1().InTransaction(1));
    EXPECT_FALSE(db2().InTransaction(1));
    // The cancelled runs must leave nothing that hinders a normal one: all 60 arrive.
    ASSERT_EQ(sync(dirBoth, OptionsFor({itToDo})), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db2(), "select count(*) from ToDos"), 60);
}

TEST_P(ToDoSyncTest, AToDoFollowsItsListOrStaysWhenTheListHasNoPartner) {
    // Returns the ID rather than the pointer, since the list object that made the entry ends with
    // the call.
    const auto newList = [](TDB& db, const TUserRights& rights, const QString& name, TAccessMask access) {
        TToDoListInfoList lists(db, rights);
        lists.LoadAll();
        TTreeInfo* list = lists.AddNew();
        list->SetAccess(access);
        list->SetName(name);
        list->Store(false);
        return list->idTree();
    };
    const int32_t home1 = newList(db1(), side1.rights, "Home", kAllAccess);
    const int32_t work1 = newList(db1(), side1.rights, "Work", kAllAccess);
    // With an access mask of 0 the list is private, and the options below keep private items at
    // home.
    const int32_t secret1 = newList(db1(), side1.rights, "Secret", 0);
    newList(db2(), side2.rights, "Home", kAllAccess);
    int64_t id = 0;
    {
        TToDoList one(db1(), side1.rights);
        TToDo* toDo = NewToDo(one);
        toDo->SetTitle("Call the bank");
        toDo->SetidList(home1);
        one.Store(false);
        id = toDo->idItem();
    }
    TSyncOptions options = OptionsFor({itToDo});
    options.IncludePrivate = false;
    ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
    // The inner join gives no row for a copy without a list, so losing the list fails the check as
    // well.
    const QString listOfCopy = "select L.Name from ToDos T join ToDoLists L on L.idToDoList=T.idList";
    EXPECT_EQ(Scalar(db2(), listOfCopy), "Home");
    // Two also means that Home was matched with the Home already in DB2 instead of being added a
    // second time.
    EXPECT_EQ(Count(db2(), "select count(*) from ToDoLists"), 2) << "Work is copied, Secret stays home";

    // The order of the cases matters. Moving to Work takes the copy from Home to Work; moving on
    // to Secret, which has no partner, must leave it there. Run alone, the second case would end
    // in Home.
    for (auto [list, time, expected] : {std::tuple{work1, 0.5, "Work"}, {secret1, 0.7, "Work"}}) {
        TScopedClock later(day("2024-06-02") + time);
        {
            TToDoList one(db1(), side1.rights);
            one.LoadAll();
            one.FindToDo(id)->SetidList(list);
            one.Store(false);
        }
        ASSERT_EQ(sync(dirBoth, options), TSyncOutcome::Finished);
        EXPECT_EQ(Scalar(db2(), listOfCopy), expected);
    }
}

// Tests written with TEST_P run only once their fixture is instantiated.
KIVO_INSTANTIATE_EMBEDDED(ToDoSyncTest);
