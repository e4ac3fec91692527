/*
 * Answers each question with a select on Firebird's rdb$ system tables. The checks by object name
 * share exists(), which only asks whether a first row came back; Column and ColumnNames read
 * values from the rows, and HasRow runs a select of the caller's. Firebird stores unquoted names
 * in upper case, so names are raised to upper case before they are bound.
 */
#include "db/upgrade/SchemaLookup.h"

#include "db/TDB.h"

namespace kivo::upgrade {

namespace {

bool exists(TDB& db, const QString& sqlText, const QStringList& names) {
    // System tables are read as stored, so that an encrypted database's ciphers stay off them.
    TSQL* sql = db.PrepareReadSQL(sqlText + " /*$Stored*/");
    // Names are bound by position: the first one fills :P0. The list must have as many entries as
    // the text has parameters.
    for (int i = 0; i < names.size(); ++i)
        sql->SetString(i, names.at(i).toUpper());
    sql->ExecQuery();
    TSQLCloser closer(sql);
    return !sql->Eof();
}

}  // namespace

bool RelationExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$relations where rdb$relation_name=:P0", {name});
}

// An unknown table and an unknown column look the same here: no row, so nullopt.
std::optional<ColumnState> Column(TDB& db, const QString& table, const QString& column) {
    TSQL* sql = db.PrepareReadSQL(
        "select rdb$field_source, rdb$null_flag, rdb$field_position from rdb$relation_fields where "
        "rdb$relation_name=:P0 and rdb$field_name=:P1 /*$Stored*/");
    sql->SetString(0, table.toUpper());
    sql->SetString(1, column.toUpper());
    sql->ExecQuery();
    TSQLCloser closer(sql);
    if (sql->Eof())
        return std::nullopt;
    // System names can come padded with blanks, hence the trim. A null flag of NULL means that the
    // column itself allows nulls.
    return ColumnState{sql->AsString(0).trimmed(), !sql->IsNull(1) && sql->AsInteger(1) == 1,
                       sql->IsNull(2) ? 0 : sql->AsInteger(2)};
}

bool IndexExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$indices where rdb$index_name=:P0", {name});
}

bool ConstraintExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$relation_constraints where rdb$constraint_name=:P0", {name});
}

bool TriggerExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$triggers where rdb$trigger_name=:P0", {name});
}

bool ProcedureExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$procedures where rdb$procedure_name=:P0", {name});
}

bool ExceptionExists(TDB& db, const QString& name) {
    return exists(db, "select 1 from rdb$exceptions where rdb$exception_name=:P0", {name});
}

// A table that does not exist gives an empty list, not an error.
QStringList ColumnNames(TDB& db, const QString& table) {
    QStringList names;
    TSQL* sql = db.PrepareReadSQL(
        "select rdb$field_name from rdb$relation_fields where rdb$relation_name=:P0 order by rdb$field_position "
        "/*$Stored*/");
    sql->SetString(0, table.toUpper());
    sql->ExecQuery();
    TSQLCloser closer(sql);
    for (; !sql->Eof(); sql->Next())
        names << sql->AsString(0).trimmed();
    return names;
}

// The text runs exactly as given. Unlike the queries above it gets no $Stored mark, so a caller
// that wants stored values puts it into `sqlText`.
bool HasRow(TDB& db, const QString& sqlText) {
    TSQL* sql = db.ExecReadSQL(sqlText);
    TSQLCloser closer(sql);
    return !sql->Eof();
}

}  // namespace kivo::upgrade
