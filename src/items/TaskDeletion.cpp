#include "items/TaskDeletion.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseTaskList.h"
#include "items/TTask.h"

#include <QString>

namespace kivo {

namespace {

const QString kNextOccurrence = QStringLiteral(
    "select first 1 idTask from TaskEditView where idParent=:P0 and Status=0 and idTask<>idParent order by "
    "StartTime");
// The hand-over keeps every occurrence's change time: it is bookkeeping, not a change of the person's.
const QString kRepointSeries = QStringLiteral("update TaskEditView set idParent=:P0 where idParent=:P1");
const QString kMoveRule = QStringLiteral("update RepeatInfo set idTask=:P0 where idTask=:P1");

// Deleted: the moment from the item clock, as every change time (a deletion and a change made
// elsewhere are compared by these times).
const QString kTrashSeries = QStringLiteral("update TaskEditView set Status=1,Deleted=:P0 where idParent=:P1");
const QString kTrashFollowing =
    QStringLiteral("update TaskEditView set Status=1,Deleted=:P0 where idParent=:P1 and StartTime>=:P2");
const QString kTrashTask = QStringLiteral("update TaskEditView set Status=1,Deleted=:P0 where idTask=:P1");
const QString kDeleteSeries = QStringLiteral("delete from TaskEditView where idParent=:P0");
const QString kDeleteFollowing = QStringLiteral("delete from TaskEditView where idParent=:P0 and StartTime>=:P1");
const QString kDeleteTask = QStringLiteral("delete from TaskEditView where idTask=:P0");
// The same while the row is as the task was read.
const QString kTrashTaskIfUnchanged = kTrashTask + QStringLiteral(" and LastChanged is not distinct from :P2");
const QString kDeleteTaskIfUnchanged = kDeleteTask + QStringLiteral(" and LastChanged is not distinct from :P1");

// Hands the series of `master` to its earliest remaining occurrence, in the database (on the
// write transaction, so that the caller's deletes of this transaction count) and in the loaded list.
void handOverSeries(TTask& master) {
    TDB& db = master.DB();
    const int64_t oldMaster = master.idItem();
    int64_t newMaster = 0;
    {
        StatementHold next = db.PrepareWriteSQL(1, kNextOccurrence);
        TSQLCloser closer(next.get());
        next->SetInt64(0, oldMaster);
        next->ExecQuery();
        if (!next->Eof())
            newMaster = next->AsInt64(0);
    }
    if (newMaster == 0)
        return;
    StatementHold repoint = db.PrepareWriteSQL(1, kRepointSeries);
    repoint->SetInt64(0, newMaster);
    repoint->SetInt64(1, oldMaster);
    repoint->ExecQuery();
    StatementHold moveRule = db.PrepareWriteSQL(1, kMoveRule);
    moveRule->SetInt64(0, newMaster);
    moveRule->SetInt64(1, oldMaster);
    moveRule->ExecQuery();

    TBaseTaskList& list = master.List();
    for (int i = 0; i < list.Count(); ++i) {
        TTask* task = dynamic_cast<TTask*>(list.Get(i));
        if (task && task->idParent() == oldMaster)
            task->TakeNewMaster(newMaster);
    }
}

// Runs `sql` for the task or series `id`; a statement that moves to the trash takes the moment
// first.
void runWithID(TDB& db, const QString& sql, int64_t id, bool toTrash) {
    StatementHold statement = db.PrepareWriteSQL(1, sql);
    int param = 0;
    if (toTrash)
        statement->SetDateTime(param++, NowDayCount());
    statement->SetInt64(param, id);
    statement->ExecQuery();
}

// The task alone, while its row carries the change time it was read with; false when it does not.
bool deleteIfUnchanged(TTask& task, bool toTrash) {
    StatementHold statement = task.DB().PrepareWriteSQL(1, toTrash ? kTrashTaskIfUnchanged : kDeleteTaskIfUnchanged);
    int param = 0;
    if (toTrash)
        statement->SetDateTime(param++, NowDayCount());
    statement->SetInt64(param++, task.idItem());
    task.BindStoredChangeTime(*statement, param);
    statement->ExecQuery();
    if (statement->RowsAffected() > 0)
        return true;
    task.NoteChangedElsewhere();
    return false;
}

}  // namespace

bool DeleteTask(TTask* Item, TDeleteTaskMode Mode, bool ToTrash, bool InTransaction) {
    if (!Item)
        return true;
    TBaseTaskList& list = Item->List();
    const int64_t series = Item->idParent();
    const double start = Item->StartTime();
    TKivoItem* master = series != 0 ? list.FindItem(series) : nullptr;

    if (Mode == dtmWholeSeries && master) {
        master->DoDelete();
    } else if (Mode == dtmThisAndFollowing && master) {
        for (int i = 0; i < list.Count(); ++i) {
            TBaseTask* task = list.Task(i);
            if (task->idParent() == series && task->StartTime() >= start)
                task->DoDelete();
        }
    } else {
        Item->DoDelete();
    }

    TDB& db = Item->DB();
    TOwnTransaction transaction(db, InTransaction);
    if (Item->IsSeriesMaster() && Mode == dtmThisOccurrence)
        handOverSeries(*Item);

    if (Mode == dtmWholeSeries && series != 0) {
        runWithID(db, ToTrash ? kTrashSeries : kDeleteSeries, series, ToTrash);
    } else if (Mode == dtmThisAndFollowing && series != 0) {
        StatementHold statement = db.PrepareWriteSQL(1, ToTrash ? kTrashFollowing : kDeleteFollowing);
        int param = 0;
        if (ToTrash)
            statement->SetDateTime(param++, NowDayCount());
        statement->SetInt64(param++, series);
        statement->SetDateTime(param, start);
        statement->ExecQuery();
    } else if (list.GuardsConcurrentEdits() && Item->KnowsStoredChangeTime() && !Item->IsSeriesMaster()) {
        const bool deleted = deleteIfUnchanged(*Item, ToTrash);
        transaction.commit();
        return deleted;
    } else {
        runWithID(db, ToTrash ? kTrashTask : kDeleteTask, Item->idItem(), ToTrash);
    }
    transaction.commit();
    return true;
}

bool DeleteTask(TTask* Item, bool AllOccurrences, bool ToTrash, bool InTransaction) {
    return DeleteTask(Item, AllOccurrences ? dtmWholeSeries : dtmThisOccurrence, ToTrash, InTransaction);
}

}  // namespace kivo
