/*
 * Gives the contract tests their hands on a side's real database: making, changing, deleting and
 * describing elements that carry a name and one test number. Users, categories and field
 * definitions have whole operations, which build a fresh list from the database at every call, so
 * what one call leaves for the next is in the database alone. Contacts, groups, tasks, to-dos and
 * to-do lists supply steps instead: open a loaded list, make a named element, set or read the
 * number, and tell the rest. The two sides are compared as text, so IDs and masks that a database
 * chooses for itself are turned into names or left out.
 */
#include "KindTraits.h"

#include "TestItems.h"

#include "items/TBaseField.h"
#include "items/TCategory.h"
#include "items/TCategoryList.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TContactGroup.h"
#include "items/TTask.h"
#include "items/TTaskField.h"
#include "items/TToDo.h"
#include "items/TTreeInfo.h"
#include "items/TUserList.h"

namespace kivo::test {

namespace {

// The contact field that carries the test's number: value() and setValue() use it, and rest()
// leaves it out so that it is not told twice.
constexpr int32_t kPhone = 3;
constexpr double kTaskStart = 45500 + kNine;  // August 2024

QString number(int value) {
    return QString::number(value);
}

// A new list of `List` made from `args`, loaded.
template <class List, class... Args>
std::unique_ptr<List> loaded(Args&&... args) {
    auto list = std::make_unique<List>(std::forward<Args>(args)...);
    list->LoadAll();
    return list;
}

// ---- Users ----

TUser* findUser(TUserList& users, const QString& name) {
    TUser* user = users.FindUser(name);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. A missing
    // user fails the test but the code runs on, so callers must check for null.
    EXPECT_NE(user, nullptr) << "no user " << name.toStdString();
    return user;
}

// ---- Field definitions ----

// A choice field of `list` whose choices are the value.
template <class FieldList>
TBaseField* findChoiceField(FieldList& list, const QString& name) {
    // Name and type are both part of the search, so an element that lost its choice type is
    // reported as missing. A negative index becomes null, which the callers test before use.
    const int index = list.IndexOfField(name, ftComboBox, /*EnabledOnly=*/true);
    EXPECT_GE(index, 0) << "no field " << name.toStdString();
    return index < 0 ? nullptr : list.Get(index);
}

template <class FieldList>
void changeChoiceField(FieldList& list, const QString& name, int value) {
    if (TBaseField* field = findChoiceField(list, name)) {
        field->SetValues({number(value)});
        list.Store(/*InTransaction=*/false);
    }
}

// DeleteField is told to delete in the database itself, so no Store follows here, unlike after a
// change.
template <class FieldList>
void removeChoiceField(FieldList& list, const QString& name) {
    if (TBaseField* field = findChoiceField(list, name))
        list.DeleteField(field->idField(), /*DeleteInDB=*/true, /*InTransaction=*/false);
}

// Every enabled definition: built-in ones by their ID as well, since their shown names are
// language texts.
QStringList describeFields(const TBaseFieldList& list) {
    // Builds one line per definition, "name|choices|type", with the built-in ID added to the last
    // part. The tests cut these lines at '|', so a name or choice must not contain one. The loop
    // takes the first EnabledCount() entries of the list as the enabled ones.
    QStringList lines;
    for (int i = 0; i < list.EnabledCount(); ++i) {
        const TBaseField& field = *list.Get(i);
        if (list.IsNoteField(field))
            continue;
        // The choices are joined with commas: the single choice that SetValues({number(7)}) leaves
        // reads "7", which is what a test expects as the value.
        lines << field.GetName() + '|' + field.Values().join(',') + '|' +
                     QStringLiteral("type=%1%2")
                         .arg(int(field.GetFieldType()))
                         .arg(field.IsBuiltIn() ? QStringLiteral(" built-in %1").arg(field.idField()) : QString());
    }
    // The lists of two sides are compared position by position, so the order in which a database
    // returns its rows must not count.
    lines.sort();
    return lines;
}

}  // namespace

// Like findUser, this records a failure and returns null when the name is unknown; the caller has
// to check before using the result.
TKivoItem* FindElement(const TKivoItemList& list, const QString& name) {
    TKivoItem* item = list.FindItem(name);
    EXPECT_NE(item, nullptr) << "no element " << name.toStdString();
    return item;
}

// ---- Users ----

void UsersKind::add(SyncTestSide& side, const QString& name, int value) {
    TUserList users(*side.db, side.rights);
    users.Load();
    TUser* user = users.AddNew();
    user->SetName(name);
    // The full name carries the test's number, and describe() puts it second in its line, where
    // the tests look for the value.
    user->SetFullName(number(value));
    user->SetActive(1);
    users.Store();
}

void UsersKind::change(SyncTestSide& side, const QString& name, int value) {
    TUserList users(*side.db, side.rights);
    users.Load();
    if (TUser* user = findUser(users, name)) {
        user->SetFullName(number(value));
        users.Store();
    }
}

void UsersKind::remove(SyncTestSide& side, const QString& name) {
    TUserList users(*side.db, side.rights);
    users.Load();
    if (TUser* user = findUser(users, name))
        users.DeleteUser(user->idUser());
}

QStringList UsersKind::describe(SyncTestSide& side) {
    TUserList users(*side.db, side.rights);
    users.Load();
    QStringList lines;
    // The user bits are each database's own; what they stand for is compared.
    for (int i = 0; i < users.Count(); ++i) {
        // Masks are reduced to whether they are zero: a user with mask 4 in one database and 16 in
        // the other reads the same in both, while one who lost the right to write does not.
        const TUser& u = *users.Get(i);
        lines << u.Name() + '|' + u.FullName() + '|' +
                     QStringLiteral("active=%1 writes=%2 full=%3 categories=%4 fields=%5 icons=%6")
                         .arg(u.Active())
                         .arg(u.WriteAccessMask() != 0)
                         .arg(u.FullAccess())
                         .arg(u.EditCategory())
                         .arg(u.EditContField())
                         .arg(u.EditNoteIcon());
    }
    lines.sort();
    return lines;
}

// ---- Categories ----

void CategoriesKind::add(SyncTestSide& side, const QString& name, int value) {
    TCategoryList categories(*side.db, side.rights);
    categories.Load();
    TCategory* category = categories.AddNew();
    category->SetName(name);
    category->SetColor(value);
    categories.Store(/*InTransaction=*/false);
}

void CategoriesKind::change(SyncTestSide& side, const QString& name, int value) {
    TCategoryList categories(*side.db, side.rights);
    categories.Load();
    const int index = categories.IndexOfCategory(name);
    // ASSERT leaves this function at once, so Get() is not reached with a negative index. The
    // calling test goes on, with the failure recorded.
    ASSERT_GE(index, 0) << "no category " << name.toStdString();
    categories.Get(index)->SetColor(value);
    categories.Store(/*InTransaction=*/false);
}

void CategoriesKind::remove(SyncTestSide& side, const QString& name) {
    TCategoryList categories(*side.db, side.rights);
    categories.Load();
    const int index = categories.IndexOfCategory(name);
    ASSERT_GE(index, 0) << "no category " << name.toStdString();
    categories.DeleteCategory(categories.Get(index)->idCategory(), /*InTransaction=*/false);
}

QStringList CategoriesKind::describe(SyncTestSide& side) {
    TCategoryList categories(*side.db, side.rights);
    categories.Load();
    QStringList lines;
    // User categories have random IDs; built-in ones are the same everywhere.
    for (int i = 0; i < categories.Count(); ++i) {
        const TCategory& c = *categories.Get(i);
        // An ID below 100 is told, as in "built-in 7"; from 100 on the third part stays empty, so
        // the random ID of a user category cannot make two equal sides differ.
        lines << c.StoredName() + '|' + number(c.Color()) + '|' +
                     (c.idCategory() < 100 ? QStringLiteral("built-in %1").arg(c.idCategory()) : QString());
    }
    lines.sort();
    return lines;
}

// ---- Field definitions ----

void ContactFieldsKind::add(SyncTestSide& side, const QString& name, int value) {
    TContactFieldList fields(*side.db, side.rights, /*Group=*/false);
    const int index = fields.AddField(name, ftComboBox);
    ASSERT_GE(index, 0);
    fields.Get(index)->SetValues({number(value)});
    fields.Store(/*InTransaction=*/false);
}

void ContactFieldsKind::change(SyncTestSide& side, const QString& name, int value) {
    TContactFieldList fields(*side.db, side.rights, /*Group=*/false);
    changeChoiceField(fields, name, value);
}

void ContactFieldsKind::remove(SyncTestSide& side, const QString& name) {
    TContactFieldList fields(*side.db, side.rights, /*Group=*/false);
    removeChoiceField(fields, name);
}

QStringList ContactFieldsKind::describe(SyncTestSide& side) {
    // The temporary list lives until describeFields has returned, and the lines are copies of
    // their own, so nothing refers to it afterwards.
    return describeFields(TContactFieldList(*side.db, side.rights, /*Group=*/false));
}

void ToDoFieldsKind::add(SyncTestSide& side, const QString& name, int value) {
    TTaskFieldList fields(*side.db, side.rights, itToDo);
    // The field is added with type 0 and becomes a choice field in the next step. Without that
    // step change() and remove() would not find it, as they search for ftComboBox.
    const int index = fields.AddField(name, 0);
    ASSERT_GE(index, 0);
    fields.Get(index)->SetFieldType(ftComboBox);
    fields.Get(index)->SetValues({number(value)});
    fields.Store(/*InTransaction=*/false);
}

void ToDoFieldsKind::change(SyncTestSide& side, const QString& name, int value) {
    TTaskFieldList fields(*side.db, side.rights, itToDo);
    changeChoiceField(fields, name, value);
}

void ToDoFieldsKind::remove(SyncTestSide& side, const QString& name) {
    TTaskFieldList fields(*side.db, side.rights, itToDo);
    removeChoiceField(fields, name);
}

QStringList ToDoFieldsKind::describe(SyncTestSide& side) {
    return describeFields(TTaskFieldList(*side.db, side.rights, itToDo));
}

// ---- Contacts ----

std::unique_ptr<TContactList> ContactsKind::open(SyncTestSide& side, bool trash) {
    return loaded<TContactList>(*side.db, side.rights, /*Group=*/false, /*CollectedAdr=*/false, trash);
}

TKivoItem* ContactsKind::make(TContactList& list, const QString& name) {
    TContact* contact = list.AddNew();
    contact->SetFieldByID(kContactFirstNameField, name);
    return contact;
}

QString ContactsKind::value(TKivoItem& item) {
    // The cast is unchecked, here and in the other kinds: the item must come from a list that the
    // same kind's open() made.
    return static_cast<TContact&>(item).StoredField(kPhone);
}

void ContactsKind::setValue(TKivoItem& item, int value) {
    static_cast<TContact&>(item).SetFieldByID(kPhone, number(value));
}

// Tells all that a contact stores besides its phone. Empty fields are passed over, so a definition
// that exists on one side but is not filled in makes no difference.
QString ContactsKind::rest(const TContactList& list, TKivoItem& item) {
    auto& contact = static_cast<TContact&>(item);
    const TContactFieldList& fields = list.Fields();
    QStringList values;
    for (int f = 0; f < fields.EnabledCount(); ++f) {
        const TContactField& field = *fields.Get(f);
        const QString stored = contact.StoredField(field.idField());
        if (fields.IsNoteField(field) || field.idField() == kPhone || stored.isEmpty())
            continue;
        // User fields have IDs of their own in each database.
        values << (field.IsBuiltIn() ? number(field.idField()) : field.GetName()) + '=' + stored;
    }
    // Sorted as text, so "10=" comes before "5="; that does no harm, since the order need only be
    // the same on both sides.
    values.sort();
    return values.join(';') + QStringLiteral(" notes=") + contact.NotesHTML() + QStringLiteral(" tags=") +
           contact.StoredTags();
}

// ---- Groups ----

std::unique_ptr<TContactList> GroupsKind::open(SyncTestSide& side, bool trash) {
    return loaded<TContactList>(*side.db, side.rights, /*Group=*/true, /*CollectedAdr=*/false, trash);
}

TKivoItem* GroupsKind::make(TContactList& list, const QString& name) {
    TContact* group = list.AddNew();
    group->SetFieldByID(kGroupNameField, name);
    return group;
}

QString GroupsKind::value(TKivoItem& item) {
    // The notes serve as the value, so the plain number given to SetNotesHTML has to come back
    // unchanged: 7 is expected as "7".
    return static_cast<TContact&>(item).NotesHTML();
}

void GroupsKind::setValue(TKivoItem& item, int value) {
    static_cast<TContact&>(item).SetNotesHTML(number(value));
}

QString GroupsKind::rest(const TContactList& list, TKivoItem& item) {
    // The parent is told by its subject and not by its ID. A group without a parent and one whose
    // parent is not in this list both give an empty text.
    const TKivoItem* parent = item.idParent() ? list.FindItem(item.idParent()) : nullptr;
    return QStringLiteral("parent=") + (parent ? parent->Subject() : QString()) + QStringLiteral(" members=") +
           QString::number(static_cast<TContactGroup&>(item).Contacts().size());
}

// ---- Tasks ----

std::unique_ptr<TTaskList> TasksKind::open(SyncTestSide& side, bool trash) {
    return loaded<TTaskList>(*side.db, side.rights, trash);
}

TKivoItem* TasksKind::make(TTaskList& list, const QString& name) {
    // Every task gets the same start and lasts an hour, so tasks of one test differ in name and
    // location alone.
    return NewTask(list, name, kTaskStart, kTaskStart + kHour);
}

QString TasksKind::value(TKivoItem& item) {
    return static_cast<TTask&>(item).Location();
}

void TasksKind::setValue(TKivoItem& item, int value) {
    static_cast<TTask&>(item).SetLocation(number(value));
}

QString TasksKind::rest(const TTaskList&, TKivoItem& item) {
    const auto& task = static_cast<TTask&>(item);
    // Times are day counts, and six decimals resolve about 0.09 seconds (0.000001 x 86400), so
    // smaller differences between the sides mostly disappear in the rounding.
    return QStringLiteral("%1-%2 repeating=%3")
        .arg(task.StartTime(), 0, 'f', 6)
        .arg(task.EndTime(), 0, 'f', 6)
        .arg(int(task.Repeating()));
}

// ---- To-dos ----

std::unique_ptr<TToDoList> ToDosKind::open(SyncTestSide& side, bool trash) {
    return loaded<TToDoList>(*side.db, side.rights, trash);
}

TKivoItem* ToDosKind::make(TToDoList& list, const QString& name) {
    return NewToDo(list, name);
}

QString ToDosKind::value(TKivoItem& item) {
    return static_cast<TToDo&>(item).Location();
}

void ToDosKind::setValue(TKivoItem& item, int value) {
    static_cast<TToDo&>(item).SetLocation(number(value));
}

QString ToDosKind::rest(const TToDoList& list, TKivoItem& item) {
    const auto& toDo = static_cast<TToDo&>(item);
    // An ID of 0 means no parent, so no search is made; otherwise the parent is looked up in the
    // same list and told by its subject.
    const TKivoItem* parent = toDo.idParent() ? list.FindItem(toDo.idParent()) : nullptr;
    return QStringLiteral("parent=%1 completion=%2 %3-%4")
        .arg(parent ? parent->Subject() : QString())
        .arg(int(toDo.Completion()))
        .arg(toDo.StartTime(), 0, 'f', 6)
        .arg(toDo.EndTime(), 0, 'f', 6);
}

// ---- To-do lists ----

std::unique_ptr<TToDoListInfoList> ToDoListsKind::open(SyncTestSide& side, bool) {
    // The trash flag is ignored, as this list is made without one: asking for the trash would
    // return the same lists as asking without it.
    return loaded<TToDoListInfoList>(*side.db, side.rights);
}

TKivoItem* ToDoListsKind::make(TToDoListInfoList& list, const QString& name) {
    TTreeInfo* toDoList = list.AddNew();
    toDoList->SetName(name);
    return toDoList;
}

QString ToDoListsKind::value(TKivoItem& item) {
    return number(static_cast<TTreeInfo&>(item).Color());
}

void ToDoListsKind::setValue(TKivoItem& item, int value) {
    static_cast<TTreeInfo&>(item).SetColor(value);
}

QString ToDoListsKind::rest(const TToDoListInfoList&, TKivoItem&) {
    // Nothing beyond name and colour is told for a to-do list, so those two are all that a
    // comparison of the sides covers.
    return {};
}

}  // namespace kivo::test
