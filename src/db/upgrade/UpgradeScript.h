#pragma once
// The upgrade scripts (data/schema/upgrade/<name>.sql) and the runner that makes every one of
// them safe to run again after an interruption.
//
// A script is SQL as TDB::ExecSQLStrings reads it. Each definition statement runs and commits on
// its own, and only when its effect is not there yet: CREATE TABLE / INDEX of an object that
// exists, ALTER TABLE ... ADD of a column or constraint that exists, ALTER TABLE ... DROP of one
// that does not, a rename whose old name is gone, and DROP of a missing object are skipped.
// Other definition statements (a new type, SET NOT NULL, a new position) change nothing the
// second time. Data statements between them run in one transaction, committed before the next
// definition and at the end; they must be written so that a second run changes nothing.
//
// Lines of the runner's own name objects of the current schema (db/upgrade/SchemaCatalogue.h)
// instead of repeating their definitions:
//   ENSURE TABLE name [WITHOUT column, ...] [CHANGING column definition, ...];
//                                 the table as a new database has it, when it is missing; an
//                                 older shape of it leaves columns out or defines them otherwise
//   ENSURE COLUMN table.column [FILL value];
//                                 the column as a new database has it: added when missing; a NOT
//                                 NULL column without a default that cannot be added to the rows
//                                 there are is added without NOT NULL, its empty values set to
//                                 the FILL value, and then given NOT NULL (without FILL and while
//                                 empty values remain, it stays without: a later script fills it)
//   ENSURE INDEX name;            the index, when it is missing
//   ENSURE ROWS table [WHERE column IN (values)];
//                                 the default rows (all, or those whose column has one of the
//                                 values) that are missing, by primary key
//   REPLACE ROWS table [WHERE column IN (values)];
//                                 the same rows written over what is there
//
// Errors: a failing statement ends the script with its EDatabaseError (what ran before it has
// committed). With TScriptErrors::SkipExisting a failure that only says the object exists already
// or does not exist is passed over; nothing else is. EKivoError for a script that cannot be read
// or a line the runner cannot understand. Thread: the TDB's.

#include <QString>

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

class SchemaCatalogue;

enum class TScriptErrors { Propagate, SkipExisting };

// The text of the upgrade script `name` from the upgrade folder of schemaFolder().
QString UpgradeScriptText(const QString& name);

class UpgradeScriptRunner {
public:
    UpgradeScriptRunner(TDB& db, const SchemaCatalogue& catalogue) : db_(db), catalogue_(catalogue) {}

    // Runs the upgrade script `name`.
    void Run(const QString& name, TScriptErrors errors = TScriptErrors::Propagate);
    // Runs a script text (the name is used in messages).
    void RunText(const QString& name, const QString& text, TScriptErrors errors = TScriptErrors::Propagate);
    // One statement (SQL or one of the runner's own) as a script of its own: committed.
    void RunStatement(const QString& statement, TScriptErrors errors = TScriptErrors::Propagate);

private:
    void runOne(const QString& statement, TScriptErrors errors);
    void runStatement(const QString& statement);
    void definition(const QString& statement);
    void data(const QString& statement);
    void commitData();
    bool ensure(const QString& statement);
    void ensureColumn(const QString& table, const QString& column, const QString& fill);
    void defaultRows(const QString& table, const QString& filterColumn, const QString& filterValues, bool replace);

    TDB& db_;
    const SchemaCatalogue& catalogue_;
};

}  // namespace kivo::upgrade
