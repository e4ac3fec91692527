/*
 * Runs upgrade scripts against an older database so that a run that stopped halfway can be
 * repeated. A script is split into statements, and each goes one of four ways: a commit, an ENSURE
 * or REPLACE ROWS command that is turned into SQL from the schema catalogue, a definition, or
 * plain data. All writing happens in transaction 1. Definitions commit what is pending, are
 * skipped when the database shows they are done, and otherwise commit on their own; data waits for
 * the next commit. An error that ends a script therefore undoes only the work since the last
 * commit.
 */
#include "db/upgrade/UpgradeScript.h"

#include "db/DatabaseError.h"
#include "db/SqlScript.h"
#include "db/TDB.h"
#include "db/upgrade/SchemaCatalogue.h"
#include "db/upgrade/SchemaLookup.h"
#include "shell/DataPaths.h"
#include "shell/KivoError.h"

#include <ibase.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kivo::upgrade {

namespace {

// DotMatchesEverythingOption lets .* run over line breaks, so a column list or a FILL expression
// may span several lines.
constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

QRegularExpressionMatch matchOf(const char* pattern, const QString& statement) {
    return QRegularExpression(QString::fromLatin1(pattern), kOptions).match(statement);
}

// The failures that only say that an object is there already or is not there.
bool onlyExistence(const EDatabaseError& error) {
    // One match is enough, but it only counts when the caller passed SkipExisting; an error with
    // none of these codes ends the script.
    static const intptr_t codes[] = {isc_no_dup,
                                     isc_dyn_dup_table,
                                     isc_dyn_dup_index,
                                     isc_dyn_domain_name_exists,
                                     isc_dyn_field_name_exists,
                                     isc_primary_key_exists,
                                     isc_dsql_no_dup_name,
                                     isc_dyn_index_not_found,
                                     isc_dyn_view_not_found,
                                     isc_dyn_proc_not_found,
                                     isc_dyn_exception_not_found,
                                     isc_dyn_trig_not_found,
                                     isc_dyn_column_does_not_exist,
                                     isc_dyn_gen_not_found,
                                     isc_dyn_table_not_found,
                                     isc_dsql_table_not_found,
                                     isc_dsql_view_not_found};
    for (intptr_t code : codes)
        if (error.has(code))
            return true;
    return false;
}

// The first word decides, so leading comments and blanks must be gone before the call; runOne()
// removes both.
bool isDefinition(const QString& statement) {
    static const QRegularExpression ddl("^(CREATE|ALTER|DROP|RECREATE)\\s", kOptions);
    return ddl.match(statement).hasMatch();
}

// Whether a definition statement has nothing left to do.
bool alreadyDone(TDB& db, const QString& statement) {
    // Definitions commit one by one, so a script that failed at its fifth definition meets the
    // first four again on the next run; these checks let it pass over them. They compare names
    // only: a table or index of that name counts as done whatever its columns are.
    QRegularExpressionMatch m;
    if ((m = matchOf("^CREATE\\s+(GLOBAL\\s+TEMPORARY\\s+)?TABLE\\s+(\\w+)", statement)).hasMatch())
        return RelationExists(db, m.captured(2));
    if ((m = matchOf("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\\w+)", statement)).hasMatch())
        return IndexExists(db, m.captured(2));
    // Has to come before the ADD column pattern, which would match too and take CONSTRAINT for a
    // column name.
    if ((m = matchOf("^ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+CONSTRAINT\\s+(\\w+)", statement)).hasMatch())
        return ConstraintExists(db, m.captured(2));
    if ((m = matchOf("^ALTER\\s+TABLE\\s+(\\w+)\\s+DROP\\s+CONSTRAINT\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !ConstraintExists(db, m.captured(2));
    if ((m = matchOf("^ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+(\\w+)\\s", statement)).hasMatch())
        return Column(db, m.captured(1), m.captured(2)).has_value();
    // The pattern allows nothing after the name, so a statement that drops two columns at once
    // does not match and goes to the server.
    if ((m = matchOf("^ALTER\\s+TABLE\\s+(\\w+)\\s+DROP\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !Column(db, m.captured(1), m.captured(2)).has_value();
    // A rename is done when the old name is gone or the new one is there: ALTER TABLE T ALTER A TO
    // B runs only while T has A and lacks B. Group 2 is the optional word COLUMN, so the names are
    // groups 3 and 4.
    if ((m = matchOf("^ALTER\\s+TABLE\\s+(\\w+)\\s+ALTER\\s+(COLUMN\\s+)?(\\w+)\\s+TO\\s+(\\w+)\\s*$", statement))
            .hasMatch())
        return !Column(db, m.captured(1), m.captured(3)).has_value() ||
               Column(db, m.captured(1), m.captured(4)).has_value();
    if ((m = matchOf("^DROP\\s+(TABLE|VIEW)\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !RelationExists(db, m.captured(2));
    if ((m = matchOf("^DROP\\s+INDEX\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !IndexExists(db, m.captured(1));
    if ((m = matchOf("^DROP\\s+TRIGGER\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !TriggerExists(db, m.captured(1));
    if ((m = matchOf("^DROP\\s+PROCEDURE\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !ProcedureExists(db, m.captured(1));
    if ((m = matchOf("^DROP\\s+EXCEPTION\\s+(\\w+)\\s*$", statement)).hasMatch())
        return !ExceptionExists(db, m.captured(1));
    // Forms without a pattern, such as a change of a column's type, run each time.
    return false;
}

// "NOT NULL" at the end of a column definition, and the definition without it.
bool declaresNotNull(const QString& definition, QString* without = nullptr) {
    // Only a NOT NULL at the very end counts: "INTEGER NOT NULL" gives true and leaves "INTEGER",
    // while "INTEGER NOT NULL CHECK (...)" gives false and comes back whole.
    static const QRegularExpression notNull("\\s+NOT\\s+NULL\\s*$", kOptions);
    const QRegularExpressionMatch m = notNull.match(definition);
    if (without)
        *without = m.hasMatch() ? definition.left(m.capturedStart()) : definition;
    return m.hasMatch();
}

}  // namespace

// A file that cannot be opened throws, because empty text would pass as a script with nothing to
// do.
QString UpgradeScriptText(const QString& name) {
    QFile file(QDir(schemaFolder()).filePath(QString("upgrade/%1.sql").arg(name)));
    if (!file.open(QIODevice::ReadOnly))
        throw EKivoError(QString("The upgrade script %1 cannot be read.").arg(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

void UpgradeScriptRunner::Run(const QString& name, TScriptErrors errors) {
    RunText(name, UpgradeScriptText(name), errors);
}

// The text gets the same splitting and final commit as a file; its first 60 characters stand in
// for the script name in an error message.
void UpgradeScriptRunner::RunStatement(const QString& statement, TScriptErrors errors) {
    RunText(WithoutLeadingComments(statement).left(60), statement, errors);
}

// Takes over transaction 1: whatever the caller had pending in it is committed or rolled back
// together with the script's own statements.
void UpgradeScriptRunner::RunText(const QString& name, const QString& text, TScriptErrors errors) {
    try {
        for (const QString& statement : SplitSqlScript(text))
            runOne(statement, errors);
        commitData();
    } catch (const EDatabaseError& e) {
        // The lost connection may itself be the error; a rollback that threw here would hide it.
        if (db_.Connected() && db_.InTransaction(1))
            db_.RollbackTransaction(1);
        throw e.withMessage(QString("The upgrade script %1 failed: %2").arg(name, e.message()));
    } catch (...) {
        // Reached by errors that are not the server's, such as the EKivoError for a table the
        // catalogue lacks; they pass on with their own text.
        if (db_.Connected() && db_.InTransaction(1))
            db_.RollbackTransaction(1);
        throw;
    }
}

void UpgradeScriptRunner::runOne(const QString& full, TScriptErrors errors) {
    const QString statement = WithoutLeadingComments(full).trimmed();
    try {
        runStatement(statement);
    } catch (const EDatabaseError& e) {
        if (errors != TScriptErrors::SkipExisting || !onlyExistence(e))
            throw;
        // The statement of its own transaction failed; data before it stays pending.
        if (isDefinition(statement) && db_.InTransaction(1))
            db_.RollbackTransaction(1);
    }
}

void UpgradeScriptRunner::runStatement(const QString& statement) {
    if (statement.isEmpty())
        return;
    // ENSURE and REPLACE ROWS are not SQL, so ensure() has to see a statement before data() would
    // send it to the server.
    if (IsCommitStatement(statement))
        commitData();
    else if (ensure(statement))
        return;
    else if (isDefinition(statement))
        definition(statement);
    else
        data(statement);
}

void UpgradeScriptRunner::commitData() {
    if (db_.InTransaction(1))
        db_.CommitTransaction(1);
}

// Pending data is committed first, even when the definition then proves to be done. That way a
// failure here rolls back the definition alone and not the rows written before it.
void UpgradeScriptRunner::definition(const QString& statement) {
    commitData();
    if (alreadyDone(db_, statement))
        return;
    // In Firebird a prepared statement can hold on to the objects it names, and an ALTER or DROP
    // of them then fails with "object in use".
    db_.ReleaseStatements();
    try {
        db_.ExecScriptStatement(1, statement);
        db_.CommitTransaction(1);
    } catch (...) {
        if (db_.Connected() && db_.InTransaction(1))
            db_.RollbackTransaction(1);
        throw;
    }
}

// Does not commit: successive data statements share transaction 1 until a COMMIT, a definition or
// the end of the script.
void UpgradeScriptRunner::data(const QString& statement) {
    db_.ExecScriptStatement(1, statement);
}

bool UpgradeScriptRunner::ensure(const QString& statement) {
    QRegularExpressionMatch m;
    // ENSURE TABLE T WITHOUT A, B CHANGING C VARCHAR(20) leaves out A and B and gives C the
    // definition VARCHAR(20). The WITHOUT list is matched lazily so that it stops before CHANGING.
    // A table that exists is left as it is, because definition() skips its CREATE.
    if ((m = matchOf("^ENSURE\\s+TABLE\\s+(\\w+)(\\s+WITHOUT\\s+(.*?))?(\\s+CHANGING\\s+(.*))?\\s*$", statement))
            .hasMatch()) {
        const CatalogueTable* table = catalogue_.table(m.captured(1));
        if (!table)
            throw EKivoError(QString("The schema has no table %1.").arg(m.captured(1)));
        if (m.captured(2).isEmpty() && m.captured(4).isEmpty()) {
            definition(table->createStatement);
            return true;
        }
        QStringList leftOut;
        for (const QString& column : SplitTopLevel(m.captured(3)))
            leftOut << column.toUpper();
        QHash<QString, QString> changed;
        for (const QString& item : SplitTopLevel(m.captured(5))) {
            const int blank = item.indexOf(' ');
            changed.insert(item.left(blank).toUpper(), item.mid(blank + 1).trimmed());
        }
        // Both lists are checked before the table is made, so a misspelt column stops the script
        // with nothing created.
        for (const QString& column : leftOut + changed.keys())
            if (!table->column(column))
                throw EKivoError(QString("The schema's table %1 has no column %2.").arg(table->name, column));
        definition(table->createStatementWithout(leftOut, changed));
        return true;
    }
    if ((m = matchOf("^ENSURE\\s+COLUMN\\s+(\\w+)\\.(\\w+)(\\s+FILL\\s+(.+))?$", statement)).hasMatch()) {
        ensureColumn(m.captured(1).toUpper(), m.captured(2).toUpper(), m.captured(4).trimmed());
        return true;
    }
    if ((m = matchOf("^ENSURE\\s+INDEX\\s+(\\w+)\\s*$", statement)).hasMatch()) {
        const QString index = catalogue_.indexStatement(m.captured(1));
        if (index.isEmpty())
            throw EKivoError(QString("The schema has no index %1.").arg(m.captured(1)));
        definition(index);
        return true;
    }
    if ((m = matchOf("^(ENSURE|REPLACE)\\s+ROWS\\s+(\\w+)(\\s+WHERE\\s+(\\w+)\\s+IN\\s*\\((.*)\\))?\\s*$", statement))
            .hasMatch()) {
        defaultRows(m.captured(2), m.captured(4), m.captured(5), m.captured(1).toUpper() == "REPLACE");
        return true;
    }
    // A misspelt command ends here with a clear message and is not sent on as data.
    if (statement.startsWith("ENSURE", Qt::CaseInsensitive) ||
        statement.startsWith("REPLACE ROWS", Qt::CaseInsensitive))
        throw EKivoError(QString("The upgrade runner does not understand: %1").arg(statement));
    return false;
}

// Brings a column to its catalogue definition in as many steps as the data needs. For a NOT NULL
// column without default in a table with rows, it is added nullable, filled if FILL is given, and
// tightened once no null is left. Without FILL the first call stops after adding it, and a later
// ENSURE COLUMN does the rest.
void UpgradeScriptRunner::ensureColumn(const QString& table, const QString& column, const QString& fill) {
    const CatalogueTable* wanted = catalogue_.table(table);
    const CatalogueColumn* definition = wanted ? wanted->column(column) : nullptr;
    if (!definition)
        throw EKivoError(QString("The schema has no column %1.%2.").arg(table, column));
    const std::optional<CatalogueDomain> domain = catalogue_.domain(definition->definition);
    QString withoutNotNull;
    const bool explicitNotNull = declaresNotNull(definition->definition, &withoutNotNull);
    const bool hasDefault =
        domain ? domain->hasDefault : definition->definition.contains("DEFAULT", Qt::CaseInsensitive);
    const bool notNull = domain ? domain->notNull : explicitNotNull;

    std::optional<ColumnState> state = Column(db_, table, column);
    if (!state) {
        // A nullable column, a default or an empty table leaves no existing row without a valid
        // value, so the full definition can be used at once.
        if (!notNull || hasDefault || !HasRow(db_, QString("select first 1 1 from %1").arg(table))) {
            this->definition(QString("ALTER TABLE %1 ADD %2 %3").arg(table, column, definition->definition));
            return;
        }
        // Rows are there: the column comes without NOT NULL first.
        this->definition(
            QString("ALTER TABLE %1 ADD %2 %3").arg(table, column, domain ? domain->baseType : withoutNotNull));
        state = Column(db_, table, column);
    }
    // A column of a domain is complete when it is based on that domain by name; the plain base
    // type added above is not, so the steps below follow.
    const bool complete = domain ? state->source == domain->name : (!explicitNotNull || state->notNull);
    if (complete)
        return;
    if (!fill.isEmpty()) {
        // Only nulls are filled, so values that are already there survive a repeated run. The
        // commit comes before the null check below reads the table.
        data(QString("UPDATE %1 SET %2=%3 WHERE %2 IS NULL").arg(table, column, fill));
        commitData();
    }
    if (HasRow(db_, QString("select first 1 1 from %1 where %2 is null").arg(table, column)))
        return;  // a later script fills the column and comes back here
    this->definition(domain ? QString("ALTER TABLE %1 ALTER %2 TYPE %3").arg(table, column, domain->name)
                            : QString("ALTER TABLE %1 ALTER %2 SET NOT NULL").arg(table, column));
}

// ENSURE adds the default rows whose key is not there and leaves existing ones, with the user's
// changes, alone; REPLACE overwrites the listed columns of existing rows as well.
void UpgradeScriptRunner::defaultRows(const QString& table, const QString& filterColumn, const QString& filterValues,
                                      bool replace) {
    const CatalogueTable* definition = catalogue_.table(table);
    if (!definition || definition->primaryKey.isEmpty())
        throw EKivoError(QString("The schema's table %1 has no primary key to find its default rows by.").arg(table));
    // An older table has fewer columns: the rows get what it has (a column added later gets its
    // value, or its default, when it comes).
    const QStringList present = ColumnNames(db_, table);
    // A key column the older table lacks drops out: with key (A, B) and only A present, rows are
    // found by A alone.
    QStringList keyColumns;
    for (const QString& column : definition->primaryKey)
        if (present.contains(column))
            keyColumns << column;
    QStringList wanted;
    for (const QString& value : SplitTopLevel(filterValues))
        wanted << value.trimmed();
    for (const CatalogueRow& row : catalogue_.rows(table)) {
        // The comparison is on SQL text, not on values: IN (1, 2) picks rows whose column is
        // written 1 or 2, and a string has to be listed with its quotes.
        if (!filterColumn.isEmpty() && !wanted.contains(row.value(filterColumn).trimmed()))
            continue;
        QStringList columns;
        QStringList values;
        for (int i = 0; i < row.columns.size(); ++i) {
            if (present.contains(row.columns.at(i))) {
                columns << row.columns.at(i);
                values << row.values.at(i);
            }
        }
        QStringList key;
        for (const QString& column : keyColumns) {
            const QString value = row.value(column);
            // Values are SQL text, so an empty one means that the row does not list the column; an
            // empty SQL string would still have its quotes.
            if (value.isEmpty())
                throw EKivoError(QString("A default row of %1 gives no value for its key %2.").arg(table, column));
            key << QString("%1=%2").arg(column, value);
        }
        // The strings go into one arg() call, which replaces the markers in a single pass, so a
        // "%1" inside a value stays as it is.
        if (replace)
            data(QString("UPDATE OR INSERT INTO %1 (%2) VALUES (%3) MATCHING (%4)")
                     .arg(table, columns.join(", "), values.join(", "), keyColumns.join(", ")));
        else
            data(QString("INSERT INTO %1 (%2) SELECT %3 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4)")
                     .arg(table, columns.join(", "), values.join(", "), key.join(" AND ")));
    }
}

}  // namespace kivo::upgrade
