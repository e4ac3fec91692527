/*
 * Fills one list with tasks and to-dos from database rows and completes them with data from other
 * tables. Every loading path ends in LoadRows, which creates an item for each row it accepts, and
 * LoadCategories then runs once over the whole list. Reminders wait until a task first asks for
 * them; LoadReminders then reads them for all waiting items together. LoadRows and LoadReminders
 * share FRemindersRead, which tells whether that query still has to run. Custom-field definitions
 * are likewise created on first use, one set for each kind.
 */
#include "items/TBaseTaskList.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "items/TBaseTask.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTask.h"
#include "items/TTaskField.h"
#include "items/TToDo.h"
#include "shell/KivoError.h"

#include <QStringList>
#include <unordered_map>
#include <vector>

namespace kivo {

namespace {

// The position of a column by name (case-insensitive); -1 when the query has none.
int columnNamed(const TSQL& query, const QString& name) {
    // Returns the first match when several columns carry the name.
    for (int i = 0; i < query.FieldCount(); ++i)
        if (query.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

}  // namespace

TBaseTaskList::TBaseTaskList(TDB& db, const TUserRights& rights, TItemType itemType)
    : TKivoItemList(db, rights, itemType) {}

TBaseTaskList::~TBaseTaskList() = default;

// Anything other than itToDo becomes a TTask. Add takes over the object, so the returned pointer
// must not be deleted by the caller.
TBaseTask* TBaseTaskList::AddNew(TItemType kind) {
    if (kind == itToDo)
        return static_cast<TBaseTask*>(Add(std::make_unique<TToDo>(*this)));
    return static_cast<TBaseTask*>(Add(std::make_unique<TTask>(*this)));
}

TBaseTask* TBaseTaskList::AddNew() {
    return AddNew(ItemType());
}

// Creates the definitions on first use and keeps them, so later calls return the same object;
// FieldsIfLoaded returns null instead of creating them.
TTaskFieldList& TBaseTaskList::Fields(TItemType kind) const {
    std::unique_ptr<TTaskFieldList>& fields = kind == itToDo ? FToDoFields : FTaskFields;
    if (!fields)
        fields = std::make_unique<TTaskFieldList>(DB(), Rights(), kind == itToDo ? itToDo : itTask);
    return *fields;
}

TTaskFieldList* TBaseTaskList::FieldsIfLoaded(TItemType kind) const {
    return kind == itToDo ? FToDoFields.get() : FTaskFields.get();
}

TBaseTask* TBaseTaskList::Task(int index) const {
    return static_cast<TBaseTask*>(Get(index));
}

TBaseTask* TBaseTaskList::FindTask(int64_t ID) const {
    return static_cast<TBaseTask*>(FindItem(ID));
}

// Empty conditions are left out: "", "a=1" and "b=2" give " where a=1 and b=2". The parts are
// joined without brackets, so a condition containing "or" must bring its own.
QString TBaseTaskList::WhereClause(std::initializer_list<QString> conditions) {
    QStringList parts;
    for (const QString& condition : conditions)
        if (!condition.isEmpty())
            parts.append(condition);
    return parts.isEmpty() ? QString() : QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
}

// ---- Loading ----

void TBaseTaskList::LoadRows(TSQL& query, TItemType kind) {
    FRemindersRead = false;  // the new items' reminders are read by the next LoadReminders
    // -2 means not looked up yet and -1 means the query has no such column, so the search by name
    // runs once per query and not once per row.
    int readAccess = -2;     // found on the first row
    for (; !query.Eof(); query.Next()) {
        if (readAccess == -2)
            readAccess = columnNamed(query, QStringLiteral("ReadAccess"));
        // Without a ReadAccess column every row is kept; with one, rows holding 0 are skipped
        // unless LoadPrivate is set.
        if (!LoadPrivate && readAccess >= 0 && query.AsInt64(readAccess) == 0)
            continue;
        AddNew(kind)->LoadFromQuery(query);
    }
    query.Close();
}

void TBaseTaskList::LoadFromQuery(TSQL& query) {
    LoadRows(query, ItemType());
    LoadCategories();
}

void TBaseTaskList::LoadReminders() {
    if (FRemindersRead)
        return;
    // Further calls return at once until LoadRows adds items and clears the flag.
    FRemindersRead = true;
    // Which of two items with one ID gets the rows: the one FindItem finds, the later one.
    std::unordered_map<int64_t, TBaseTask*> waiting;
    for (int i = 0; i < Count(); ++i) {
        TBaseTask* task = Task(i);
        // New items have no rows to read, and a set that already exists is left alone because it
        // may hold changes.
        if (task->KnownStored() && !task->RemindersIfCreated())
            waiting[task->idItem()] = task;
    }
    if (waiting.empty())
        return;
    // The rows of the reminder view (the per-user state the full view joins is not read).
    std::unordered_map<int64_t, std::unique_ptr<TReminderList>> sets;
    // The view is read whole, without a filter on the list's items. idTask takes column 0, which
    // is why ReadRow starts at column 1, and the order by ShowTime fills each set from the
    // earliest reminder on.
    TSQL* query = DB().PrepareReadSQL(QStringLiteral("select idTask,%1 from ReminderEditView order by idTask,ShowTime")
                                          .arg(TReminder::DeclaredRow().SelectList()));
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        const auto task = waiting.find(query->AsInt64(0));
        if (task == waiting.end())
            continue;
        std::unique_ptr<TReminderList>& set = sets[task->first];
        if (!set)
            set = std::make_unique<TReminderList>(task->second);
        set->AddNew()->ReadRow(*query, /*firstColumn=*/1);
    }
    query->Close();
    // Items without rows are told so with a null. If 20 of 500 waiting tasks have reminders, the
    // other 480 learn here that they need no query of their own.
    for (auto& [id, task] : waiting) {
        const auto set = sets.find(id);
        task->TakeLoadedReminders(set == sets.end() ? nullptr : std::move(set->second));
    }
}

// Runs the statement once for each ID, so the SQL must take the ID as its only parameter.
void TBaseTaskList::LoadByIDs(const QString& sql, const QString& ID, TItemType kind) {
    for (int64_t id : ParseIdList(ID)) {
        TSQL* query = DB().PrepareReadSQL(sql);
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        LoadRows(*query, kind);
    }
}

// Adds to what the list already holds; unlike LoadTimeInterval it does not clear first.
void TBaseTaskList::Load(const QString& ID) {
    const QString sql = QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable) +
                        WhereClause({SelectStr, KindInfo().IdColumn + QStringLiteral("=:P0")});
    LoadByIDs(sql, ID, ItemType());
    LoadCategories();
}

void TBaseTaskList::Load(const QString& ID, TItemTypes kinds) {
    [[maybe_unused]] const std::vector<int64_t> ids = ParseIdList(ID);  // refuse a bad list before anything is read
    if (kinds.Contains(itTask)) {
        const TItemKindInfo& tasks = ItemKindInfo(itTask);
        LoadByIDs(QStringLiteral("select %1 from %2").arg(TTask::DeclaredRow().SelectList(), tasks.FullView) +
                      WhereClause({SelectStr, tasks.IdColumn + QStringLiteral("=:P0")}),
                  ID, itTask);
    }
    if (kinds.Contains(itToDo)) {
        const TItemKindInfo& toDos = ItemKindInfo(itToDo);
        // To-dos are restricted to ShowInSch=1 here, so an ID can find a to-do through the
        // single-kind Load and yet find none through this one.
        LoadByIDs(QStringLiteral("select %1 from %2").arg(TToDo::DeclaredRow().SelectList(), toDos.FullView) +
                      WhereClause({SelectStr, toDos.IdColumn + QStringLiteral("=:P0"), QStringLiteral("ShowInSch=1")}),
                  ID, itToDo);
    }
    LoadCategories();
}

void TBaseTaskList::LoadTimeInterval(double FromTime, double ToTime, TItemTypes kinds) {
    Clear();
    if (kinds.Contains(itTask)) {
        const TItemKindInfo& tasks = ItemKindInfo(itTask);
        // The interval includes its start and excludes its end. For 9:00 to 10:00, a task from
        // 8:00 to 9:00 is left out, one of zero length at 9:00 is found by the second condition,
        // and one starting at 10:00 is left out. "and" binds tighter than "or", so the StartTime
        // comparison belongs to the zero-length case alone.
        TSQL* query = DB().PrepareReadSQL(
            QStringLiteral("select %1 from %2 where (EndTime>:P0 or EndTime=:P1 and EndTime=StartTime) and "
                           "StartTime<:P2 and Status=0")
                .arg(TTask::DeclaredRow().SelectList(), tasks.FullView));
        TSQLCloser closer(query);
        query->SetDateTime(0, FromTime);
        query->SetDateTime(1, FromTime);
        query->SetDateTime(2, ToTime);
        query->ExecQuery();
        LoadRows(*query, itTask);
    }
    if (kinds.Contains(itToDo)) {
        const TItemKindInfo& toDos = ItemKindInfo(itToDo);
        // Wider than for tasks: a to-do ending exactly at FromTime still counts, whatever its
        // start. P1 is set to 0, so a to-do without an end is found as long as it starts before
        // ToTime.
        TSQL* query = DB().PrepareReadSQL(
            QStringLiteral("select %1 from %2 where (EndTime>=:P0 or EndTime=:P1) and StartTime<:P2 and Status=0 "
                           "and ShowInSch=1")
                .arg(TToDo::DeclaredRow().SelectList(), toDos.FullView));
        TSQLCloser closer(query);
        query->SetDateTime(0, FromTime);
        query->SetDateTime(1, 0);
        query->SetDateTime(2, ToTime);
        query->ExecQuery();
        LoadRows(*query, itToDo);
    }
    LoadCategories();
}

void TBaseTaskList::LoadCategories() {
    if (Empty())
        return;
    // Grouping by ID lets a single pass over Categories serve the whole list. Tasks with ID 0 have
    // no category, and if no task has one the query is not run.
    std::unordered_map<int32_t, std::vector<TBaseTask*>> byCategory;
    for (int i = 0; i < Count(); ++i) {
        TBaseTask* task = Task(i);
        if (task->Category().idCategory() != 0)
            byCategory[task->Category().idCategory()].push_back(task);
    }
    if (byCategory.empty())
        return;
    const auto& row = TCategory::DeclaredRow();
    TSQL* query = DB().PrepareReadSQL(QStringLiteral("select %1 from Categories").arg(row.SelectList()));
    TSQLCloser closer(query);
    query->ExecQuery();
    const int idColumn = row.SelectPositionOf(u"idCategory");
    for (; !query->Eof(); query->Next()) {
        const auto tasks = byCategory.find(query->AsInteger(idColumn));
        if (tasks == byCategory.end())
            continue;
        // Each task owns its category object, so the same row is loaded into every one of them. A
        // task whose ID matches no row is not touched and keeps the ID it was read with.
        for (TBaseTask* task : tasks->second)
            task->Category().LoadFromQuery(*query);
    }
}

}  // namespace kivo
