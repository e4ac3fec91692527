/*
 * Replaces the code layer of a Firebird database by comparing what its system tables list with
 * what the schema catalogue wants. Both entry points first collect their statements as text, from
 * reads alone, and then hand the list to one helper that runs and commits it as a unit. DropCode
 * has to come before BuildCode, because the scripts run by the latter create objects whose names
 * must be free.
 */
#include "db/upgrade/CodeLayer.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/upgrade/SchemaCatalogue.h"
#include "shell/KivoError.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace kivo::upgrade {

namespace {

// Returns the first column of each row. Firebird pads the names in its system tables with blanks,
// so they are trimmed here; untrimmed they would not match the catalogue's names.
QStringList names(TDB& db, const QString& sqlText) {
    QStringList result;
    TSQL* sql = db.ExecReadSQL(sqlText + " /*$Stored*/");
    TSQLCloser closer(sql);
    for (; !sql->Eof(); sql->Next())
        result << sql->AsString(0).trimmed();
    return result;
}

// Doubles each quote inside the text, as SQL needs: It's becomes 'It''s'.
QString quotedLiteral(QString text) {
    return "'" + text.replace('\'', "''") + "'";
}

// Runs `statements` in one transaction of write transaction 1 and commits.
void runInOneTransaction(TDB& db, const QStringList& statements) {
    if (statements.isEmpty())
        return;
    db.ReleaseStatements();
    // A statement that throws skips the commit below, so the list takes effect as a whole or not
    // at all.
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    for (const QString& statement : statements)
        db.ExecScriptStatement(1, statement);
    transaction.commit();
}

}  // namespace

void DropCode(TDB& db) {
    QStringList drops;
    // Triggers come first in the list. They may use views and procedures but are not part of the
    // ordering below, so they have to be gone before it applies.
    for (const QString& trigger :
         names(db, "select rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag,0)=0"))
        drops << "DROP TRIGGER " + trigger;

    // Views and procedures, each after everything that depends on it.
    QHash<QString, QString> kinds;  // name -> "VIEW" / "PROCEDURE"
    for (const QString& view : names(db,
                                     "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag,0)=0 "
                                     "and rdb$relation_type=1"))
        kinds.insert(view, "VIEW");
    for (const QString& procedure :
         names(db, "select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag,0)=0"))
        kinds.insert(procedure, "PROCEDURE");
    QHash<QString, QSet<QString>> dependents;  // object -> the views and procedures using it
    {
        TSQL* sql = db.ExecReadSQL(
            "select distinct rdb$dependent_name, rdb$depended_on_name from rdb$dependencies where "
            "rdb$dependent_type in (1,5) /*$Stored*/");
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next()) {
            const QString dependent = sql->AsString(0).trimmed();
            const QString used = sql->AsString(1).trimmed();
            // A recursive procedure depends on itself; counted, that would keep it from ever
            // becoming free. Names that are not in kinds, such as tables, are not dropped and put
            // no limit on the order.
            if (dependent != used && kinds.contains(dependent) && kinds.contains(used))
                dependents[used] << dependent;
        }
    }
    QSet<QString> remaining(kinds.keyBegin(), kinds.keyEnd());
    // Each round takes the objects that no remaining object uses. If procedure B reads view A,
    // dependents[A] is {B}: the first round frees B, the second A, giving DROP PROCEDURE B, then
    // DROP VIEW A.
    while (!remaining.isEmpty()) {
        QStringList free;
        for (const QString& name : remaining) {
            bool used = false;
            for (const QString& dependent : dependents.value(name))
                used = used || remaining.contains(dependent);
            if (!used)
                free << name;
        }
        // Without this the loop would never end on a circle. Nothing has been executed yet at this
        // point, so the database is unchanged.
        if (free.isEmpty())
            throw EKivoError(QString("The views and procedures %1 depend on each other in a circle and cannot be "
                                     "replaced.")
                                 .arg(QStringList(remaining.begin(), remaining.end()).join(", ")));
        // A QSet has no fixed iteration order; sorting makes the statements come out the same on
        // every run.
        free.sort();
        for (const QString& name : free) {
            drops << QString("DROP %1 %2").arg(kinds.value(name), name);
            remaining.remove(name);
        }
    }
    runInOneTransaction(db, drops);
}

void BuildCode(TDB& db, const SchemaCatalogue& catalogue) {
    QStringList statements;
    const QHash<QString, QString>& messages = catalogue.exceptionMessages();
    for (const QString& exception :
         names(db, "select rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag,0)=0"))
        if (!messages.contains(exception))
            statements << "DROP EXCEPTION " + exception;
    // CREATE OR ALTER covers both a missing exception and one whose message differs, so existing
    // ones need no comparison.
    for (auto e = messages.constBegin(); e != messages.constEnd(); ++e)
        statements << QString("CREATE OR ALTER EXCEPTION %1 %2").arg(e.key(), quotedLiteral(e.value()));
    const QStringList sequences =
        names(db, "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag,0)=0");
    for (const QString& sequence : sequences)
        if (!catalogue.sequences().contains(sequence))
            statements << "DROP SEQUENCE " + sequence;
    // An existing sequence is left alone and so keeps its current value.
    for (const QString& sequence : catalogue.sequences())
        if (!sequences.contains(sequence))
            statements << "CREATE SEQUENCE " + sequence;
    // Committed before the scripts, whose procedures and triggers may name these exceptions and
    // sequences. Each script is then a transaction of its own and can build on what the earlier
    // ones committed.
    runInOneTransaction(db, statements);
    for (const QStringList& script : catalogue.codeScripts())
        runInOneTransaction(db, script);
}

}  // namespace kivo::upgrade
