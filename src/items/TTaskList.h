#pragma once
// TTaskList: the calendar tasks of one database, from "TaskFullView" (the tasks the connected user
// may see, each with its first active reminder), either those in use or those in the trash.
//
// Deleting (DeleteItems) goes through DeleteTask (TaskDeletion.h) so that series stay whole: the
// occurrences are deleted before their masters, a master deleted on its own hands its series to
// the next occurrence, and a master deleted together with every loaded occurrence goes with its
// whole series in one statement. The list in memory follows what was written.
//
// See TBaseTaskList for loading, ownership and errors.

#include "items/TBaseTaskList.h"
#include "items/TTask.h"

namespace kivo {

class TTaskList : public TBaseTaskList {
public:
    // The tasks in use ("Status=0"), or with Deleted those in the trash ("Status=1").
    TTaskList(TDB& db, const TUserRights& rights, bool Deleted = false);

    // A new task, appended.
    TTask* AddNew() override;
    // A new task; a to-do is refused (EKivoError): this list holds calendar tasks only.
    TBaseTask* AddNew(TItemType kind) override;
    TTask* Get(int index) const;
    TTask* FindTask(int64_t ID) const;

    // Clears, then loads the busy tasks in the order of their start and end.
    void LoadExclusive();
    // Clears, then loads the anniversary tasks of a contact's date field in the order of their
    // start and end.
    void LoadForContactField(int64_t idContact, int32_t idField);
    // Makes sure the master of every loaded generated occurrence is loaded (appending the missing
    // masters); with DeleteChild the occurrences themselves leave the list first.
    void LoadRepeating(bool DeleteChild);

    // Writes every changed task in one write transaction 1 (unless InTransaction), with
    // ShowStatus reporting "Saving tasks..." and the progress per task.
    void Store(bool InTransaction, bool ShowStatus);
    void Store(bool InTransaction) override { Store(InTransaction, false); }

    using TKivoItemList::DeleteItem;
    // Deletes one loaded task the way DeleteTask does with dtmThisOccurrence (a master hands its
    // series on; the trashed task gets no folder path) and removes it from the list. A read-only
    // task is left alone; `ASQL` is not used.
    void DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL* ASQL = nullptr) override;
    // Deletes the loaded tasks of a comma-separated ID list (read-only ones are left alone) and
    // removes them from the list; the trashed ones get no folder path. See the header comment
    // for the order. Returns the IDs of the tasks that left the list. Nothing for an empty text.
    std::vector<int64_t> DeleteItems(const QString& ID, bool ToTrash, bool InTransaction) override;
};

}  // namespace kivo
