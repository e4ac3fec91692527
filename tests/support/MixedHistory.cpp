/*
 * Fills two databases in timed stages: contents for each side, one synchronization of both, then
 * separate edits on each side. Each stage sets a scoped clock in days from a common base, and the
 * order of those clock values decides which side's change is the later one. The stages build on
 * each other: after the run, each side looks up items by titles the other side made, and a lookup
 * that finds nothing throws, so a first run that failed to copy them stops the build. Small
 * helpers create items and find them again by subject.
 */
#include "MixedHistory.h"

#include "TestItems.h"

#include "items/ItemTime.h"
#include "items/TCategory.h"
#include "items/TCategoryList.h"
#include "items/TContFieldReminder.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactGroup.h"
#include "items/TContactList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "items/TTreeInfo.h"
#include "sync/Synchronization.h"

#include <stdexcept>

namespace kivo::test {

namespace {

constexpr double kBase = 45500;  // August 2024
// A task of an hour from `start`.
TTask* newTask(TTaskList& list, const QString& title, double start) {
    return NewTask(list, title, start, start + kHour);
}

// Takes the first item whose subject matches exactly, so titles have to stay unique within a list.
// A missing item throws instead of returning null, which lets callers use the result directly.
template <class List>
auto* find(List& list, const QString& subject) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.Get(i)->Subject() == subject)
            return list.Get(i);
    throw std::runtime_error("no item " + subject.toStdString());
}

constexpr int32_t kPhone = 3;
// This id is used both for the stored contact field and for the reminder attached to it, so the
// two have to agree.
constexpr int32_t kBirthday = 19;

// Only adds the contact to the list; the caller still has to call Store on the list. The two names
// make up the subject that findContact looks for: "Ann" and "Lee" are found again as "Ann Lee".
TContact* newContact(TContactList& contacts, const QString& first, const QString& last) {
    TContact* contact = contacts.AddNew();
    contact->SetAccess(kAllAccess);
    contact->SetStatusReadOnly(false);
    contact->SetFieldByID(kContactFirstNameField, first);
    contact->SetFieldByID(kContactLastNameField, last);
    return contact;
}

TContact* findContact(TContactList& contacts, const QString& subject) {
    auto* contact = static_cast<TContact*>(contacts.FindItem(subject));
    if (!contact)
        throw std::runtime_error("no contact " + subject.toStdString());
    return contact;
}

// The marker %2 stands three times in the text and one arg call fills all three, so the user mask
// also becomes the read and write mask. LastChanged comes from the engine's current_timestamp, not
// from the scoped clock of the stage.
void addUser(TDB& db, const QString& name, int64_t mask) {
    db.ExecWriteSQL(1,
                    QStringLiteral("insert into Users (LastChanged,Name,UserMask,ReadAccessMask,WriteAccessMask,"
                                   "FullAccess,EditCategory,EditContField,EditNoteIcon,UserActive) values("
                                   "current_timestamp,'%1',%2,%2,%2,0,1,0,0,1)")
                        .arg(name)
                        .arg(mask),
                    /*inTransaction=*/false);
}

}  // namespace

void BuildMixedHistory(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2) {
    {
        // Declared before the lists, so it is destroyed after them and covers all they do in this
        // block. The later stages follow the same pattern.
        const TScopedClock clock(kBase);
        addUser(db1, "BOB", 2);
        TTaskList tasks(db1, rights1);
        newTask(tasks, kConflictWonBySecond, kBase + 1);
        for (int i = 1; i <= 3; ++i)
            newTask(tasks, QStringLiteral("one %1").arg(i), kBase + 1 + i);
        newTask(tasks, "private", kBase + 9)->SetAccess(0);
        TTask* master = newTask(tasks, "standup", kBase + 20 + 9 * kHour);
        // The task itself is stored first; its repeat info is then filled from the task's start
        // time and saved by a Store of its own. The series has three occurrences, the first at
        // 9:00 on day kBase + 20.
        tasks.Store(false);
        master->RepeatInfo().SetStartDate(master->StartTime());
        master->RepeatInfo().SetOccurCount(3);
        master->RepeatInfo().Store(false);
        TToDoList toDos(db1, rights1);
        TToDo* home = NewToDo(toDos, "Home");
        NewToDo(toDos, "Paint", home);
        NewToDo(toDos, "Clean", home);
        NewToDo(toDos, kConflictWonByFirst);
        toDos.Store(false);
        TContactList contacts(db1, rights1, /*Group=*/false);
        contacts.LoadAll();
        newContact(contacts, "Ann", "Lee")->SetFieldByID(kPhone, "111");
        newContact(contacts, "Bob", "Stone")->SetFieldByID(kPhone, "222");
        newContact(contacts, "Carl", "Diaz");
        contacts.Store(false);
    }
    {
        const TScopedClock clock(kBase + 0.1);
        TTaskList tasks(db2, rights2);
        for (int i = 1; i <= 3; ++i)
            newTask(tasks, QStringLiteral("two %1").arg(i), kBase + 10 + i);
        tasks.Store(false);
        TToDoList toDos(db2, rights2);
        TToDo* work = NewToDo(toDos, "Work");
        NewToDo(toDos, "Report", work);
        toDos.Store(false);
    }
    {
        const TScopedClock clock(kBase + 1);
        TSyncSummary summary;
        // The later stages need the items this run copies, so any outcome other than Finished ends
        // the build here.
        if (Synchronization(db1, rights1, db2, rights2, dirBoth, TSyncOptions(), summary) != TSyncOutcome::Finished)
            throw std::runtime_error("the first run of the mixed history did not finish");
    }
    // The first database goes on alone.
    {
        const TScopedClock clock(kBase + 2);
        TTaskList tasks(db1, rights1);
        tasks.LoadAll();
        // This side changes the task at kBase + 2 and the second database changes it at kBase + 3,
        // so the second change is the later one. "one 1" is edited on this side only.
        find(tasks, kConflictWonBySecond)->SetLocation("changed in one");
        find(tasks, "one 1")->SetLocation("changed in one");
        tasks.DeleteItem(find(tasks, "two 2"), /*ToTrash=*/true, /*InTransaction=*/false);
        newTask(tasks, "new in one", kBase + 30);
        tasks.Store(false);

        TToDoListInfoList lists(db1, rights1);
        lists.LoadAll();
        TTreeInfo* errands = lists.AddNew();
        errands->SetAccess(kAllAccess);
        errands->SetName("Errands");
        // The list is stored before the to-dos below take its idTree as their idList.
        errands->Store(false);
        TToDoList toDos(db1, rights1);
        toDos.LoadAll();
        TToDo* chores = NewToDo(toDos, "Chores");
        // "Clean" leaves "Home" on this side only. In the second database it still sits under
        // "Home" when that is deleted, so the next run meets a moved child and a deleted parent.
        find(toDos, "Clean")->SetidParent(chores->idItem());
        for (const char* title : {"Stamps", "Bread"})
            NewToDo(toDos, title)->SetidList(errands->idTree());
        toDos.Store(false);
        TContactList contacts(db1, rights1, /*Group=*/false);
        contacts.LoadAll();
        findContact(contacts, kContactConflict)->SetFieldByID(kPhone, "from one");
        findContact(contacts, "Bob Stone")->SetFieldByID(kPhone, "333");
        newContact(contacts, "Dora", "Fox");
        // A birthday with its reminder: copies write reminders while the contacts merge.
        TContact* gil = newContact(contacts, "Gil", "Ray");
        const double birthday = kBase - 10000;
        // The date is kept as a whole day number in text, here "35500". The reminder below adds
        // 0.375 of a day, which is 9:00 on that day.
        gil->SetStoredField(kBirthday, QString::number(birthday, 'f', 0));
        contacts.Store(false);
        // The reminder refers to the contact by its item id, so it is made only after the contacts
        // have been stored.
        TContFieldReminder reminder(db1, gil->idItem(), kBirthday);
        reminder.SetTime(birthday + 0.375);
        reminder.SetMessageText("Call Gil");
        reminder.Store(3, /*CheckModified=*/false, /*InTransaction=*/false);
    }
    // The second database, later.
    {
        const TScopedClock clock(kBase + 3);
        addUser(db2, "CAROL", 4);
        TCategoryList categories(db2, rights2);
        categories.Load();
        TCategory* garden = categories.AddNew();
        garden->SetName("Garden");
        garden->SetColor(0x00FF00);
        // Stored before the task "mow" below takes the category's id.
        categories.Store(false);
        TTaskList tasks(db2, rights2);
        tasks.LoadAll();
        find(tasks, kConflictWonBySecond)->SetLocation("changed in two");
        find(tasks, "two 1")->SetLocation("changed in two");
        tasks.DeleteItem(find(tasks, "one 3"), /*ToTrash=*/true, /*InTransaction=*/false);
        newTask(tasks, "mow", kBase + 40)->Category().SetidCategory(garden->idCategory());
        tasks.Store(false);
        TToDoList toDos(db2, rights2);
        toDos.LoadAll();
        find(toDos, "Report")->SetTitle("Report, final");
        toDos.DeleteItem(find(toDos, "Home"), /*ToTrash=*/true, /*InTransaction=*/false);
        NewToDo(toDos, "new in two");
        toDos.Store(false);
        TContactList contacts(db2, rights2, /*Group=*/false);
        contacts.LoadAll();
        findContact(contacts, kContactConflict)->SetFieldByID(kPhone, "from two");
        contacts.DeleteItem(findContact(contacts, "Carl Diaz"), /*ToTrash=*/true, /*InTransaction=*/false);
        TContact* eve = newContact(contacts, "Eve", "Moss");
        contacts.Store(false);
        TContactList groups(db2, rights2, /*Group=*/true);
        groups.LoadAll();
        auto* friends = static_cast<TContactGroup*>(groups.AddNew());
        friends->SetAccess(kAllAccess);
        friends->SetStatusReadOnly(false);
        friends->SetFieldByID(kGroupNameField, "Friends");
        // Members are passed as item ids in text form. Eve's id is read after her list was stored,
        // so the group names a contact that is already in the database.
        friends->ReplaceContacts({QString::number(eve->idItem())});
        groups.Store(false);
    }
    // The to-do both changed: the first database's change is the later one.
    for (auto [db, rights, time, location] :
         {std::tuple{&db2, &rights2, kBase + 4, "two"}, {&db1, &rights1, kBase + 5, "one"}}) {
        const TScopedClock clock(time);
        TToDoList toDos(*db, *rights);
        toDos.LoadAll();
        // The text names the side that wrote it, so a test can tell which change survived:
        // "changed in one", written at kBase + 5, is later than "changed in two" at kBase + 4.
        find(toDos, kConflictWonByFirst)->SetLocation(QStringLiteral("changed in %1").arg(location));
        toDos.Store(false);
    }
}

}  // namespace kivo::test
