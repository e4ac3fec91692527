#pragma once
// The rows of a per-user view over a table keyed by an ID alone (templates, thread parameters):
// stored, deleted and loaded the same way for each kind.
//
// Store: the update first, the insert when it touched no row. Another user of the database may
// hold the same ID; that row is invisible through the view, so the update touches nothing and the
// insert meets its key: then a new ID is drawn and the insert tried again, so that storing never
// fails because of a row the user cannot see.
//
// Errors: EDatabaseError from the SQL with `describe()` (what is written) after its message.
// Write transaction 1 is started and committed here unless InTransaction. Thread: the TDB's
// thread.

#include "db/DatabaseError.h"
#include "db/KeyViolation.h"
#include "db/OwnTransaction.h"
#include "db/RowDeclaration.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace kivo {

// IDs of these rows are random numbers from 100 up.
inline constexpr int32_t kFirstPerUserRowID = 100;

template <class T>
void StorePerUserRow(TDB& db, const RowDeclaration<T>& row, T& object, int32_t& id, bool InTransaction,
                     const std::function<QString()>& describe) {
    TOwnTransaction transaction(db, InTransaction);
    const auto run = [&](RowStatement which) {
        StatementHold statement = db.PrepareWriteSQL(1, row.SQL(which));
        row.Write(object, *statement, which);
        statement->ExecQuery();
        return statement->RowsAffected();
    };
    // A few draws settle it: the IDs of a table fill a tiny part of their range.
    constexpr int kDraws = 32;
    try {
        if (run(RowStatement::Update) == 0) {
            for (int draw = 1;; ++draw) {
                try {
                    run(RowStatement::Insert);
                    break;
                } catch (const EDatabaseError& error) {
                    if (!IsKeyViolation(error) || draw >= kDraws)
                        throw;
                    id = CreateID(kFirstPerUserRowID);
                }
            }
        }
    } catch (const EDatabaseError& error) {
        throw error.withMessage(error.message() + QStringLiteral("\n") + describe());
    }
    transaction.commit();
}

// Deletes the row of `id` with the declaration's delete.
void DeletePerUserRow(TDB& db, const RowLayout& row, int32_t id, bool InTransaction, const QString& describe);

// Runs "select <the declaration's select list> from <view>[ <rest>]", `bind` binding the
// parameters of `rest`, and hands every row to `read`.
void ReadPerUserRows(TDB& db, const RowLayout& row, const QString& view, const QString& rest,
                     const std::function<void(TSQL&)>& bind, const std::function<void(const TSQL&)>& read);

}  // namespace kivo
