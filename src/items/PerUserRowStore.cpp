/*
 * Builds and runs the delete and the select for per-user rows from the SQL texts a RowLayout
 * supplies; deletes use write transaction 1, reads a read statement.
 */
#include "items/PerUserRowStore.h"

namespace kivo {

void DeletePerUserRow(TDB& db, const RowLayout& row, int32_t id, bool InTransaction, const QString& describe) {
    TOwnTransaction transaction(db, InTransaction);
    StatementHold statement = db.PrepareWriteSQL(1, row.DeleteSQL());
    statement->SetInteger(0, id);
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw error.withMessage(error.message() + QStringLiteral("\n") + describe);
    }
    // Skipped when the delete throws.
    transaction.commit();
}

void ReadPerUserRows(TDB& db, const RowLayout& row, const QString& view, const QString& rest,
                     const std::function<void(TSQL&)>& bind, const std::function<void(const TSQL&)>& read) {
    QString sql = QStringLiteral("select ") + row.SelectList() + QStringLiteral(" from ") + view;
    if (!rest.isEmpty())
        sql += QLatin1Char(' ') + rest;
    TSQL* query = db.PrepareReadSQL(sql);
    TSQLCloser closer(query);
    // Parameters must be set before the query runs; an empty `bind` suits a `rest` without
    // parameters.
    if (bind)
        bind(*query);
    query->ExecQuery();
    // No rows means `read` is never called.
    for (; !query->Eof(); query->Next())
        read(*query);
}

}  // namespace kivo
