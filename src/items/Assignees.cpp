/*
 * Turns the change between two member lists into row deletes and upserts for one owner. Both lists
 * pass through uniqueIDs, which yields integers, and two set lookups sort the differences into IDs
 * to remove and IDs to add. writeAssignments then runs one prepared statement per group inside a
 * transaction that commits only after both groups succeed.
 */
#include "items/Assignees.h"

#include "db/OwnTransaction.h"
#include "db/RowDeclaration.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"

#include <unordered_set>
#include <vector>

namespace kivo {

namespace {

// A row of "Assignees": one member (idContact) of one owner (idTask); the row is nothing but its key.
struct TAssignment {
    int64_t idTask = 0;
    int64_t idContact = 0;
};

// Built on the first call and shared by later ones.
const RowDeclaration<TAssignment>& assignmentRow() {
    using Column = RowColumns<TAssignment>;
    static const RowDeclaration<TAssignment> row(nullptr, {.Table = QStringLiteral("Assignees")},
                                                 {{Column::Int64("idTask", &TAssignment::idTask, RowRole::Key),
                                                   Column::Int64("idContact", &TAssignment::idContact, RowRole::Key)}});
    return row;
}

// Runs `which` of the assignment row for every member of `ids`.
void writeAssignments(TDB& db, RowStatement which, int64_t idOwner, const std::vector<int64_t>& ids) {
    if (ids.empty())
        return;
    const RowDeclaration<TAssignment>& declaration = assignmentRow();
    // Prepared once; each pass refills its parameters through Write before it executes.
    StatementHold statement = db.PrepareWriteSQL(1, declaration.SQL(which));
    for (int64_t id : ids) {
        TAssignment row{idOwner, id};
        declaration.Write(row, *statement, which);
        statement->ExecQuery();
    }
}

// The set only answers whether an ID was seen, while the vector keeps the order: "7", "007", "3"
// gives 7, 3.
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
    // Parsing comes before the transaction, so a malformed entry throws with nothing written.
    const std::vector<int64_t> before = uniqueIDs(loaded);
    const std::vector<int64_t> after = uniqueIDs(wanted);
    const std::unordered_set<int64_t> beforeSet(before.begin(), before.end());
    const std::unordered_set<int64_t> afterSet(after.begin(), after.end());
    // Loaded 1, 2, 3 and wanted 2, 3, 4 gives removed 1 and added 4; the rows of 2 and 3 see no
    // statement.
    std::vector<int64_t> removed;
    std::vector<int64_t> added;
    for (int64_t id : before)
        if (!afterSet.count(id))
            removed.push_back(id);
    for (int64_t id : after)
        if (!beforeSet.count(id))
            added.push_back(id);
    if (removed.empty() && added.empty())
        return;

    TOwnTransaction transaction(db, InTransaction);
    writeAssignments(db, RowStatement::Delete, idOwner, removed);
    // A row may exist already for a member the loaded list could not show: keep it.
    writeAssignments(db, RowStatement::UpdateOrInsert, idOwner, added);
    // An exception from either write skips this line, so deletes are not committed without their
    // inserts.
    transaction.commit();
}

}  // namespace kivo
