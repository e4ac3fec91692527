#pragma once
// TBaseTaskList: a list of calendar tasks and to-dos of one database. Every row becomes an object
// of the table it was read from: a row of the task views a TTask, a row of the to-do views a
// to-do; the kind in the top byte of a row's ID is never used for that, because rows written by
// other programs may carry any kind there. TTaskList is the list of calendar tasks.
//
// Loading appends (only LoadAll and the kinds' own loads clear first) and ends by reading the
// categories the loaded items name (LoadCategories). Private rows are skipped unless LoadPrivate.
// Every list of IDs is parsed into integers before any SQL runs; anything else is refused.
//
// Ownership, lookups and deletes: see TKivoItemList. Errors: EDatabaseError from the SQL,
// EKivoError for an ID list that is not made of integers. Thread: the TDB's thread.

#include "items/ItemTypes.h"
#include "items/TBaseTask.h"
#include "items/TKivoItemList.h"

#include <QString>
#include <memory>

namespace kivo {

class TTaskFieldList;

class TBaseTaskList : public TKivoItemList {
public:
    // A list of items of `itemType` (itTask or itToDo) in `db`.
    TBaseTaskList(TDB& db, const TUserRights& rights, TItemType itemType);
    ~TBaseTaskList() override;

    // A new item for a row of the table of `kind` (a task for itTask, a to-do for itToDo),
    // appended.
    virtual TBaseTask* AddNew(TItemType kind);
    // A new item of the list's kind, appended.
    TBaseTask* AddNew() override;

    // The task field definitions of the tasks (itTask) or of the to-dos (itToDo) of the list's
    // database, loaded on first use.
    TTaskFieldList& Fields(TItemType kind) const;
    // Those of the list's own kind.
    TTaskFieldList& Fields() const { return Fields(ItemType()); }
    // The definitions of `kind` when they were loaded, else nothing.
    TTaskFieldList* FieldsIfLoaded(TItemType kind) const;

    TBaseTask* Task(int index) const;
    TBaseTask* FindTask(int64_t ID) const;

    // Appends the rows of the list's own table with these IDs (a comma-separated list), then
    // reads their categories.
    void Load(const QString& ID) override;
    // Appends the tasks with these IDs when `kinds` holds itTask and the to-dos shown in the
    // schedule when it holds itToDo (rows of both tables are filtered by SelectStr), then reads
    // their categories.
    void Load(const QString& ID, TItemTypes kinds);
    // Clears, then loads the tasks (itTask) and the scheduled to-dos (itToDo) that are not in the
    // trash and overlap [FromTime, ToTime): a task ending exactly at FromTime counts only when it
    // has no duration; a to-do without an end counts when it starts before ToTime.
    void LoadTimeInterval(double FromTime, double ToTime, TItemTypes kinds);
    // Reads the "Categories" row of every item's category ID into its category object. An ID
    // without a row stays as it is; no item becomes modified.
    void LoadCategories();
    // Appends one item of the list's kind per row (private rows only with LoadPrivate), closes
    // the query and reads the categories.
    void LoadFromQuery(TSQL& query) override;
    // Reads the reminder sets of every stored item of the list that has none yet in one query,
    // the rows each item's own load would read; an item's first TBaseTask::Reminders does it. Once
    // per load: items loaded later are read by the next call.
    void LoadReminders();

protected:
    // Appends one item of the table of `kind` per row of the open query and closes it.
    void LoadRows(TSQL& query, TItemType kind);
    // Runs `sql` once per ID of the list with the ID bound to its parameter, appending the rows.
    void LoadByIDs(const QString& sql, const QString& ID, TItemType kind);
    // " where " followed by the conditions that are not empty, joined by " and " ("" for none).
    static QString WhereClause(std::initializer_list<QString> conditions);

private:
    bool FRemindersRead = false;
    mutable std::unique_ptr<TTaskFieldList> FTaskFields;
    mutable std::unique_ptr<TTaskFieldList> FToDoFields;
};

}  // namespace kivo
