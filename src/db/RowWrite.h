#pragma once
// Writing one declared row (RowDeclaration.h) in write transaction 1: the statement prepared and
// held, the owner's values bound, executed. A database error comes back with a line naming the row
// appended to the server's message ("\nCategory: 3 \"Work\""), every code of the server's status
// kept, so that callers still recognise it by code.
//
// The caller holds the transaction (TOwnTransaction). Errors: EDatabaseError. Thread: the TDB's.

#include "db/DatabaseError.h"
#include "db/RowDeclaration.h"
#include "db/TDB.h"
#include "db/TSQL.h"

#include <QString>
#include <cstdint>

namespace kivo {

// The rows the statement touched. `describe` gives the line naming the row (without its line break).
template <class Base, class Describe>
int64_t WriteRow(TDB& db, const RowDeclaration<Base>& row, Base& owner, RowStatement which, Describe&& describe) {
    StatementHold statement = db.PrepareWriteSQL(1, row.SQL(which));
    row.Write(owner, *statement, which);
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw error.withMessage(error.message() + QLatin1Char('\n') + describe());
    }
    return statement->RowsAffected();
}

// The update of the row, and its insert when the update touched no row.
template <class Base, class Describe>
void UpdateOrInsertRow(TDB& db, const RowDeclaration<Base>& row, Base& owner, Describe&& describe) {
    if (WriteRow(db, row, owner, RowStatement::Update, describe) == 0)
        WriteRow(db, row, owner, RowStatement::Insert, describe);
}

}  // namespace kivo
