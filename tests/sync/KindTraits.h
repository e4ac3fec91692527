#pragma once
// The kinds that the contract suite (KindContractTest.cpp) holds to one set of rules, each told
// by a small traits type: which options select the kind, where the summary counts it, what sort
// of kind it is, and how a test makes, changes, deletes and describes one of its elements in a
// database, the way a person using the program would (through the item model, stamped by the
// clock that the test has fixed).
//
// A traits type has these static members:
//   kName         the kind's name in the test names ("Contacts")
//   kListVariant  a small reference list: an element whose partner vanished while deletions are
//                 off is copied back in the same run (items wait for the next run)
//   kMasks        elements have access masks: private ones can stay home (makePrivate)
//   kTrash        deleting moves an element to the trash (describe(side, /*trash=*/true))
//   kStoredRows   the run log keeps the element's stored row, so that it can be restored
//                 (ListKindTraits and ItemKindTraits give these four the values of their sort)
//   options()     run options that select the kind (and as few others as there are)
//   row()         where the summary counts the kind (KindRow)
//   add(side, name, value)     a new element `name` holding `value`, readable by everybody
//   change(side, name, value)  its value changed, stamped now
//   remove(side, name)         deleted as a user deletes it
//   makePrivate(side, name)    (kMasks) read mask 0, stamped now
//   describe(side[, trash])    every live (or trashed) element as "name|value|everything else the
//                              kind carries", sorted: two databases describe alike exactly when
//                              they hold the same elements, whatever their IDs
// Names are unique per kind and database; a value is a small number, held in the content field
// the kind's copy carries (a phone number, a location, a colour, a full name, a choice list).
//
// Every member takes the side (database and connected user) it works on, so that cases over
// other pairings of databases (byte copies, three partners) use the same traits.
//
// Errors: what the item model throws; a name that is not there fails the test. Thread: the
// test's thread.

#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "items/TContactList.h"
#include "items/TKivoItem.h"
#include "items/TTaskList.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "sync/SyncSummary.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kivo::test {

// Where a run counts a kind: a row of the summary, or a part of one (`part`). A kind that shares
// its row with parts that run before it in the same step names the last of them (`after`): its
// own merge begins when that part is done.
struct KindRow {
    TSyncKindId kind;
    QString part;
    QString after;
};

// The element `name` of a list, or a failed test (nullptr) when there is none.
TKivoItem* FindElement(const TKivoItemList& list, const QString& name);

// What the item kinds share: `Kind` supplies
//   using List;                                    the item list class
//   static std::unique_ptr<List> open(side, trash) the side's items (or its trash), loaded
//   static TKivoItem* make(List&, name)            a new item called `name`
//   static QString value(TKivoItem&), static void setValue(TKivoItem&, int)
//   static QString rest(const List&, TKivoItem&)   everything else a copy carries, as text
template <class Kind>
struct ItemKindTraits {
    static constexpr bool kListVariant = false, kMasks = true, kTrash = true, kStoredRows = true;

    static void add(SyncTestSide& side, const QString& name, int value) {
        auto list = Kind::open(side, /*trash=*/false);
        TKivoItem* item = Kind::make(*list, name);
        // New items on a server start private and read-only.
        item->SetAccess(kAllAccess);
        item->SetStatusReadOnly(false);
        Kind::setValue(*item, value);
        list->Store(/*InTransaction=*/false);
    }
    static void change(SyncTestSide& side, const QString& name, int value) {
        auto list = Kind::open(side, /*trash=*/false);
        if (TKivoItem* item = FindElement(*list, name)) {
            Kind::setValue(*item, value);
            list->Store(/*InTransaction=*/false);
        }
    }
    static void remove(SyncTestSide& side, const QString& name) {
        auto list = Kind::open(side, /*trash=*/false);
        if (TKivoItem* item = FindElement(*list, name))
            list->DeleteItem(item, /*ToTrash=*/true, /*InTransaction=*/false);
    }
    static void makePrivate(SyncTestSide& side, const QString& name) {
        auto list = Kind::open(side, /*trash=*/false);
        if (TKivoItem* item = FindElement(*list, name)) {
            item->SetAccess(0);
            list->Store(/*InTransaction=*/false);
        }
    }
    static QStringList describe(SyncTestSide& side, bool trash = false) {
        auto list = Kind::open(side, trash);
        QStringList lines;
        for (int i = 0; i < list->Count(); ++i) {
            TKivoItem& item = *list->Get(i);
            lines << item.Subject() + '|' + Kind::value(item) + '|' + Kind::rest(*list, item) +
                         QStringLiteral(" masks=%1/%2").arg(item.ReadAccess()).arg(item.WriteAccess());
        }
        lines.sort();
        return lines;
    }
};

// What the list kinds share: no masks, no trash, no stored rows.
struct ListKindTraits {
    static constexpr bool kListVariant = true, kMasks = false, kTrash = false, kStoredRows = false;
};

struct UsersKind : ListKindTraits {
    static constexpr const char* kName = "Users";
    static TSyncOptions options() { return OptionsFor(TItemTypes{}); }
    static KindRow row() { return {TSyncKindId::Users, {}, {}}; }
    static void add(SyncTestSide& side, const QString& name, int value);
    static void change(SyncTestSide& side, const QString& name, int value);
    static void remove(SyncTestSide& side, const QString& name);
    static QStringList describe(SyncTestSide& side);
};

struct CategoriesKind : ListKindTraits {
    static constexpr const char* kName = "Categories";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itTask}); }
    static KindRow row() { return {TSyncKindId::Categories, {}, {}}; }
    static void add(SyncTestSide& side, const QString& name, int value);
    static void change(SyncTestSide& side, const QString& name, int value);
    static void remove(SyncTestSide& side, const QString& name);
    static QStringList describe(SyncTestSide& side);
};

// Field definitions of contacts and of to-dos: choice fields whose one choice is the value.
struct ContactFieldsKind : ListKindTraits {
    static constexpr const char* kName = "ContactFields";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itContact}); }
    static KindRow row() { return {TSyncKindId::Contacts, QStringLiteral("contactFields"), {}}; }
    static void add(SyncTestSide& side, const QString& name, int value);
    static void change(SyncTestSide& side, const QString& name, int value);
    static void remove(SyncTestSide& side, const QString& name);
    static QStringList describe(SyncTestSide& side);
};

struct ToDoFieldsKind : ListKindTraits {
    static constexpr const char* kName = "ToDoFields";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itToDo}); }
    static KindRow row() { return {TSyncKindId::ToDos, QStringLiteral("todoFields"), {}}; }
    static void add(SyncTestSide& side, const QString& name, int value);
    static void change(SyncTestSide& side, const QString& name, int value);
    static void remove(SyncTestSide& side, const QString& name);
    static QStringList describe(SyncTestSide& side);
};

// Contacts named by their first name; the value is the phone number.
struct ContactsKind : ItemKindTraits<ContactsKind> {
    using List = TContactList;
    static constexpr const char* kName = "Contacts";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itContact}); }
    static KindRow row() { return {TSyncKindId::Contacts, {}, QStringLiteral("contactFields")}; }
    static std::unique_ptr<List> open(SyncTestSide& side, bool trash);
    static TKivoItem* make(List& list, const QString& name);
    static QString value(TKivoItem& item);
    static void setValue(TKivoItem& item, int value);
    static QString rest(const List& list, TKivoItem& item);
};

// Contact groups at the top level; the value is the notes.
struct GroupsKind : ItemKindTraits<GroupsKind> {
    using List = TContactList;
    static constexpr const char* kName = "Groups";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itContact}); }
    static KindRow row() { return {TSyncKindId::Contacts, QStringLiteral("groups"), {}}; }
    static std::unique_ptr<List> open(SyncTestSide& side, bool trash);
    static TKivoItem* make(List& list, const QString& name);
    static QString value(TKivoItem& item);
    static void setValue(TKivoItem& item, int value);
    static QString rest(const List& list, TKivoItem& item);
};

// Calendar tasks of one hour, titled by the name; the value is the location.
struct TasksKind : ItemKindTraits<TasksKind> {
    using List = TTaskList;
    static constexpr const char* kName = "Tasks";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itTask}); }
    static KindRow row() { return {TSyncKindId::Tasks, {}, {}}; }
    static std::unique_ptr<List> open(SyncTestSide& side, bool trash);
    static TKivoItem* make(List& list, const QString& name);
    static QString value(TKivoItem& item);
    static void setValue(TKivoItem& item, int value);
    static QString rest(const List& list, TKivoItem& item);
};

// To-dos at the top level, titled by the name; the value is the location.
struct ToDosKind : ItemKindTraits<ToDosKind> {
    using List = TToDoList;
    static constexpr const char* kName = "ToDos";
    static TSyncOptions options() { return OptionsFor(TItemTypes{itToDo}); }
    static KindRow row() { return {TSyncKindId::ToDos, {}, QStringLiteral("todoFields")}; }
    static std::unique_ptr<List> open(SyncTestSide& side, bool trash);
    static TKivoItem* make(List& list, const QString& name);
    static QString value(TKivoItem& item);
    static void setValue(TKivoItem& item, int value);
    static QString rest(const List& list, TKivoItem& item);
};

// To-do lists; the value is the colour. A deleted list goes for good (its to-dos to the trash).
struct ToDoListsKind : ItemKindTraits<ToDoListsKind> {
    using List = TToDoListInfoList;
    static constexpr const char* kName = "ToDoLists";
    static constexpr bool kTrash = false;
    static TSyncOptions options() { return OptionsFor(TItemTypes{itToDo}); }
    static KindRow row() { return {TSyncKindId::ToDos, QStringLiteral("todoLists"), {}}; }
    static std::unique_ptr<List> open(SyncTestSide& side, bool trash);
    static TKivoItem* make(List& list, const QString& name);
    static QString value(TKivoItem& item);
    static void setValue(TKivoItem& item, int value);
    static QString rest(const List& list, TKivoItem& item);
};

}  // namespace kivo::test
