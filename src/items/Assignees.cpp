/*
 * Turns the difference between two member lists into row deletes and inserts. Both lists go
 * through uniqueIDs first, so a bad entry throws before the database is touched; the two
 * differences then each drive one prepared statement, deletes before inserts, inside one
 * transaction.
 */
#include "items/Assignees.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"

#include <unordered_set>
#include <vector>

namespace kivo {

namespace {

// The set only tells whether an ID was seen; the vector keeps the order.
std::vector<int64_t> uniqueIDs(const QStringList& ids) {
    std::vector<int64_t> result;
    std::unordered_set<int64_t> seen;
    for (int64_t id : ParseIdList(ids.join(QLatin1Char(','))))
        if (seen.insert(id).second)
            result.push_back(id);
    return result;
}

}  // namespace

QStringList UniqueMemberIDs(const QStringList& ids) {
    QStringList result;
    for (int64_t id : uniqueIDs(ids))
        result.append(QString::number(id));
    return result;
}

void StoreAssignees(TDB& db, int64_t idOwner, const QStringList& loaded, const QStringList& wanted,
                    bool InTransaction) {
    const std::vector<int64_t> before = uniqueIDs(loaded);
    const std::vector<int64_t> after = uniqueIDs(wanted);
    const std::unordered_set<int64_t> beforeSet(before.begin(), before.end());
    const std::unordered_set<int64_t> afterSet(after.begin(), after.end());
    std::vector<int64_t> removed;
    std::vector<int64_t> added;
    // With 1,2,3 loaded and 2,3,4 wanted, removed gets 1 and added gets 4; rows 2 and 3 stay
    // untouched.
    for (int64_t id : before)
        if (!afterSet.count(id))
            removed.push_back(id);
    for (int64_t id : after)
        if (!beforeSet.count(id))
            added.push_back(id);
    // Returning before the transaction object exists keeps an unchanged list from starting one.
    if (removed.empty() && added.empty())
        return;

    TOwnTransaction transaction(db, InTransaction);
    if (!removed.empty()) {
        // The hold spans the loop, so the pool cannot give the statement another text between two
        // executions.
        StatementHold remove =
            db.PrepareWriteSQL(1, QStringLiteral("delete from Assignees where idTask=:P0 and idContact=:P1"));
        for (int64_t id : removed) {
            remove->SetInt64(0, idOwner);
            remove->SetInt64(1, id);
            remove->ExecQuery();
        }
    }
    if (!added.empty()) {
        // A row may exist already for a member the loaded list could not show: keep it.
        StatementHold add =
            db.PrepareWriteSQL(1, QStringLiteral("update or insert into Assignees (idTask,idContact) values(:P0,:P1) "
                                                 "matching (idTask,idContact)"));
        for (int64_t id : added) {
            add->SetInt64(0, idOwner);
            add->SetInt64(1, id);
            add->ExecQuery();
        }
    }
    // A throwing statement skips this line, so a partial change is not committed here.
    transaction.commit();
}

}  // namespace kivo
