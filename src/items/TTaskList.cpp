/*
 * Loads, stores and deletes calendar tasks, either those with Status 0 or those with Status 1. The
 * condition chosen at construction goes into each query built here, so the two groups do not mix.
 * Storing runs over the list in one transaction. Deleting several tasks first sorts them by their
 * role in a series, then deletes them in a fixed order and takes out of the list only those that
 * were not refused.
 */
#include "items/TTaskList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "items/TTask.h"
#include "items/TaskDeletion.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"

#include <QStringList>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kivo {

namespace {

// IDs per "in(...)" list: the server accepts at most 1500.
constexpr size_t kIdsPerInList = 1000;

}  // namespace

TTaskList::TTaskList(TDB& db, const TUserRights& rights, bool Deleted) : TBaseTaskList(db, rights, itTask) {
    SelectStr = Deleted ? QStringLiteral("Status=1") : QStringLiteral("Status=0");
    SetRow(TTask::DeclaredRow());
}

TTask* TTaskList::AddNew() {
    return static_cast<TTask*>(TBaseTaskList::AddNew(itTask));
}

TBaseTask* TTaskList::AddNew(TItemType kind) {
    // Get and FindTask cast to TTask without a check, so no other kind may enter the list.
    if (kind != itTask)
        throw EKivoError(QStringLiteral("A list of calendar tasks cannot hold a %1.").arg(ItemTypeName(kind)));
    return TBaseTaskList::AddNew(itTask);
}

TTask* TTaskList::Get(int index) const {
    return static_cast<TTask*>(TKivoItemList::Get(index));
}

TTask* TTaskList::FindTask(int64_t ID) const {
    return static_cast<TTask*>(FindItem(ID));
}

// ---- Loading ----

void TTaskList::LoadExclusive() {
    Clear();
    TSQL* query = DB().PrepareReadSQL(QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable) +
                                      WhereClause({SelectStr, QStringLiteral("Exclusive>0")}) +
                                      QStringLiteral(" order by StartTime,EndTime"));
    // Closes the query on every way out, including an exception from ExecQuery or the load.
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TTaskList::LoadForContactField(int64_t idContact, int32_t idField) {
    Clear();
    TSQL* query =
        DB().PrepareReadSQL(QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable) +
                            WhereClause({SelectStr, QStringLiteral("idField=:P0"), QStringLiteral("idContact=:P1")}) +
                            QStringLiteral(" order by StartTime,EndTime"));
    TSQLCloser closer(query);
    query->SetInteger(0, idField);
    query->SetInt64(1, idContact);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TTaskList::LoadRepeating(bool DeleteChild) {
    std::vector<int64_t> masters;
    std::unordered_set<int64_t> seen;
    for (int i = 0; i < Count(); ++i) {
        const TTask* task = Get(i);
        const int64_t master = task->idParent();
        // Picks masters that are missing from the list, each once. Edited occurrences do not ask
        // for theirs, and a loaded master is found by its own ID. Example: generated occurrences
        // 11 and 12 of the absent master 10 add 10 a single time.
        if (master != 0 && task->Repeating() != 2 && !FindItem(master) && seen.insert(master).second)
            masters.push_back(master);
    }
    // Must follow the collection above, since the occurrences removed here are what names the
    // masters.
    if (DeleteChild)
        RemoveIf([](const TKivoItem& item) { return static_cast<const TTask&>(item).IsOccurrence(); });
    // With 2500 masters this runs three queries, for 1000, 1000 and 500 IDs.
    for (size_t first = 0; first < masters.size(); first += kIdsPerInList) {
        const std::vector<int64_t> chunk(masters.begin() + first,
                                         masters.begin() + std::min(masters.size(), first + kIdsPerInList));
        TSQL* query =
            DB().PrepareReadSQL(QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable) +
                                WhereClause({SelectStr, QStringLiteral("idTask in(%1)").arg(FormatIdList(chunk))}));
        TSQLCloser closer(query);
        query->ExecQuery();
        LoadRows(*query, itTask);
    }
    // Done once after the last chunk, not for each query.
    if (!masters.empty())
        LoadCategories();
}

// ---- Storing ----

void TTaskList::Store(bool InTransaction, bool ShowStatus) {
    if (Empty())
        return;
    if (ShowStatus)
        StatusText(GetLangStr(LangText::SavingTasks));
    TOwnTransaction transaction(DB(), InTransaction);
    for (int i = 0; i < Count(); ++i) {
        Get(i)->Store(/*InTransaction=*/true);
        if (ShowStatus)
            StatusProgress(i, Count() - 1);
    }
    // Reached only when every task was stored; an exception from one of them skips the commit.
    transaction.commit();
}

// ---- Deleting ----

void TTaskList::DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL*) {
    if (!item || item->ReadOnly())
        return;
    // The item leaves the list only when DeleteTask reports success, so a refused delete keeps it
    // visible.
    if (DeleteTask(static_cast<TTask*>(item), dtmThisOccurrence, ToTrash, InTransaction))
        Remove(item);
}

std::vector<int64_t> TTaskList::DeleteItems(const QString& ID, bool ToTrash, bool InTransaction) {
    const std::vector<int64_t> ids = ParseIdList(ID);
    if (ids.empty())
        return {};
    std::vector<TTask*> noted;
    std::unordered_set<const TTask*> isNoted;
    for (int64_t id : ids) {
        // IDs that are not loaded, read-only tasks and repeated IDs are passed over. The insert
        // stands last in the condition, so isNoted holds only tasks that passed the other tests.
        TTask* task = FindTask(id);
        // A master another connection changed since the load stays as it was written there (with
        // its series); a task deleted alone is guarded by its own statement (DeleteTask).
        if (task && !task->ReadOnly() &&
            !(GuardsConcurrentEdits() && task->IsSeriesMaster() && !task->StoredRowUnchanged()) &&
            isNoted.insert(task).second)
            noted.push_back(task);
    }
    if (noted.empty())
        return {};

    // The loaded occurrences of each series.
    std::unordered_map<int64_t, std::vector<TTask*>> occurrences;
    // Goes over the whole list, not just the noted tasks, so that an occurrence left out of the
    // request can be noticed below.
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->IsOccurrence())
            occurrences[Get(i)->idParent()].push_back(Get(i));

    // A master noted with every loaded occurrence goes with its whole series in one statement;
    // other masters go after the occurrences, so that each hands over only what remains.
    std::vector<TTask*> wholeSeries, masters, others;
    std::unordered_set<int64_t> wholeSeriesIDs;
    for (TTask* task : noted) {
        if (!task->IsSeriesMaster())
            continue;
        bool all = true;
        // Example: master 10 has the loaded occurrences 11 and 12. A request for 10, 11 and 12
        // makes it a whole series; a request for 10 and 11 puts it among the masters. With no
        // occurrence loaded, `all` stays true and the master also goes as a whole series.
        for (const TTask* occurrence : occurrences[task->idItem()])
            all = all && isNoted.count(occurrence) > 0;
        if (all) {
            wholeSeries.push_back(task);
            wholeSeriesIDs.insert(task->idItem());
        } else {
            masters.push_back(task);
        }
    }
    // Occurrences of a whole series get no delete of their own, as the one for their master covers
    // them. They stay in isNoted and so are still removed and reported.
    for (TTask* task : noted)
        if (!task->IsSeriesMaster() && !(task->IsOccurrence() && wholeSeriesIDs.count(task->idParent())))
            others.push_back(task);

    TOwnTransaction transaction(DB(), InTransaction);
    for (TTask* task : others)
        if (!DeleteTask(task, dtmThisOccurrence, ToTrash, /*InTransaction=*/true))
            isNoted.erase(task);  // changed by another connection since the load: it stays
    for (TTask* task : masters)
        DeleteTask(task, dtmThisOccurrence, ToTrash, /*InTransaction=*/true);
    for (TTask* task : wholeSeries)
        DeleteTask(task, dtmWholeSeries, ToTrash, /*InTransaction=*/true);
    transaction.commit();

    std::vector<int64_t> removed;
    removed.reserve(noted.size());
    // The IDs are read before RemoveIf, while the noted pointers still refer to tasks in the list.
    // The result follows the order of the request and leaves out the tasks erased from isNoted
    // above.
    for (const TTask* task : noted)
        if (isNoted.count(task))
            removed.push_back(task->idItem());
    RemoveIf([&isNoted](const TKivoItem& item) { return isNoted.count(static_cast<const TTask*>(&item)) > 0; });
    return removed;
}

}  // namespace kivo
