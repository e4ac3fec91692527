#pragma once
// Questions about the objects a database holds, answered from its system tables: whether a
// table, column, index, constraint, trigger, procedure or exception of a name exists, and what
// a column is like. The upgrade asks them before each change, so that every step can be run again
// after an interruption and skips what is already done.
//
// Names are compared in upper case. Errors: EDatabaseError from the server. Thread: the TDB's.

#include <QString>
#include <QStringList>
#include <optional>

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

struct ColumnState {
    QString source;        // the domain, or the engine's own name (RDB$...) of a column's type
    bool notNull = false;  // the column itself is declared NOT NULL
    int position = 0;      // 0-based
};

bool RelationExists(TDB& db, const QString& name);
std::optional<ColumnState> Column(TDB& db, const QString& table, const QString& column);
bool IndexExists(TDB& db, const QString& name);
bool ConstraintExists(TDB& db, const QString& name);
bool TriggerExists(TDB& db, const QString& name);
bool ProcedureExists(TDB& db, const QString& name);
bool ExceptionExists(TDB& db, const QString& name);
// The columns of a table in their order.
QStringList ColumnNames(TDB& db, const QString& table);
// Whether `sqlText` (a select) yields a row.
bool HasRow(TDB& db, const QString& sqlText);

}  // namespace kivo::upgrade
