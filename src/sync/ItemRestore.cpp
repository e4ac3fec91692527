/*
 * Recovers one item from a run's log in three steps that the caller links. FindRestorableWrite
 * picks a log line and packs it into a TRestorableWrite, ChangedSinceRun compares the row's
 * present digest with the logged one, and RestoreWrite writes the old values back. RestoreWrite
 * neither repeats that comparison nor looks at the write's side, so the caller must ask first and
 * pass the database the side stands for.
 */
#include "sync/ItemRestore.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "shell/KivoError.h"
#include "sync/StoredRow.h"
#include "sync/SyncJournal.h"

#include <QStringList>
#include <vector>

namespace kivo {

namespace {

// A column that is both in the view and in the logged row; the kind tells BindStoredValue how to
// bind the logged JSON value.
struct ViewColumn {
    QString name;
    TColumnKind kind;
};

// Columns a restore never writes from the log: the key, the change time (the restore's own), and
// the editor and creator, which the database's triggers keep.
bool keptByDatabase(const QString& column, const TItemKindInfo& names) {
    // The key and LastChanged get their own places in RestoreWrite's statement, so letting them
    // through here would name them twice. Case is ignored because the names come from the server.
    return column.compare(names.IdColumn, Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("LASTCHANGED"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("IDEDITOR"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("IDCREATOR"), Qt::CaseInsensitive) == 0;
}

// The known-type test comes first, so that ItemKindInfo is asked only about values that passed it.
bool restorableKind(int value) {
    return IsKnownItemType(value) && !ItemKindInfo(TItemType(value)).EditView.isEmpty() &&
           !ItemKindInfo(TItemType(value)).IdColumn.isEmpty();
}

}  // namespace

std::optional<TRestorableWrite> FindRestorableWrite(const TRunLogRecord& log, int64_t itemId, QString& problem,
                                                    std::optional<int> side) {
    problem.clear();
    const QString id = QString::number(itemId);
    QStringList seen;
    for (const QJsonObject& line : log.writes) {
        // IDs are compared as text: a line whose ID is stored as a JSON number yields an empty
        // string here and does not match.
        if (line.value("id").toString() != id)
            continue;
        // Any side other than 2 counts as 1, so a line without a side reads as 0 and belongs to
        // DB1. The result's side is set by the same rule.
        if (side && (line.value("side").toInt() == 2 ? 2 : 1) != *side)
            continue;
        const QString action = line.value("action").toString();
        // Noted before the filters below, so that a failure can tell an item the run never wrote
        // from one whose writes cannot be restored, and list their actions.
        seen << action;
        if (action != journalActionKey(TJournalAction::Update) && action != journalActionKey(TJournalAction::Delete))
            continue;
        const QJsonObject before = line.value("before").toObject();
        const int kind = line.value("itemType").toInt(-1);
        if (before.isEmpty() || !restorableKind(kind))
            continue;
        TRestorableWrite write;
        write.side = line.value("side").toInt() == 2 ? 2 : 1;
        write.kind = TItemType(kind);
        write.id = itemId;
        write.line = line;
        write.before = before;
        write.after = line.value("after").toString();
        return write;
    }
    if (seen.isEmpty())
        problem = side ? QStringLiteral("run %1 did not write item %2 in DB%3").arg(log.runId, id).arg(*side)
                       : QStringLiteral("run %1 did not write item %2").arg(log.runId, id);
    else
        problem = QStringLiteral("run %1 kept no stored row of item %2 (%3)")
                      .arg(log.runId, id, seen.join(QStringLiteral(", ")));
    return std::nullopt;
}

bool ChangedSinceRun(TDB& db, const TRestorableWrite& write) {
    // Without a digest nothing can be compared, so the row counts as changed and the database is
    // not read.
    if (write.after.isEmpty())
        return true;
    return StoredRowDigest(ReadStoredRow(db, write.kind, write.id)) != write.after;
}

void RestoreWrite(TDB& db, const TRestorableWrite& write, double now) {
    const TItemKindInfo& names = ItemKindInfo(write.kind);
    // The view's columns as the database describes them, and whether the row is there (an item
    // moved to the trash is; one deleted for good is not).
    std::vector<ViewColumn> columns;
    bool exists = false;
    {
        // The column descriptions are read even when no row matches, which the insert for a
        // vanished item relies on.
        TSQL* probe = db.PrepareReadSQL(
            QStringLiteral("select * from %1 where %2=:P0 /*$Stored*/").arg(names.EditView, names.IdColumn));
        TSQLCloser closer(probe);
        probe->SetInt64(0, write.id);
        probe->ExecQuery();
        exists = !probe->Eof();
        for (int c = 0; c < probe->FieldCount(); ++c) {
            const QString name = probe->FieldName(c);
            if (write.before.contains(name) && !keptByDatabase(name, names))
                columns.push_back({name, probe->ColumnKind(c)});
        }
    }
    // Without this stop the statement would have an empty column list before LastChanged.
    if (columns.empty())
        throw EKivoError(QStringLiteral("The logged row of item %1 names none of the columns of %2.")
                             .arg(write.id)
                             .arg(names.EditView));

    QStringList assignments;
    QStringList columnNames;
    QStringList markers;
    for (size_t i = 0; i < columns.size(); ++i) {
        assignments << QStringLiteral("%1=:P%2").arg(columns[i].name).arg(i);
        columnNames << columns[i].name;
        markers << QStringLiteral(":P%1").arg(i);
    }
    // The stamp and the key follow the content parameters: with three columns these are P0 to P2,
    // the stamp is P3 and the key P4, in the update and the insert alike.
    const int stamp = int(columns.size());
    const int key = stamp + 1;
    // Names: the view's columns as the server gave them and the kind's own names; values bound.
    const QString sql = exists ? QStringLiteral("update %1 set %2,LastChanged=:P%3 where %4=:P%5 /*$Stored*/")
                                     .arg(names.EditView, assignments.join(QLatin1Char(',')))
                                     .arg(stamp)
                                     .arg(names.IdColumn)
                                     .arg(key)
                               : QStringLiteral("insert into %1 (%2,LastChanged,%3) values (%4,:P%5,:P%6) /*$Stored*/")
                                     .arg(names.EditView, columnNames.join(QLatin1Char(',')), names.IdColumn,
                                          markers.join(QLatin1Char(',')))
                                     .arg(stamp)
                                     .arg(key);
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    StatementHold statement = db.PrepareWriteSQL(1, sql);
    for (size_t i = 0; i < columns.size(); ++i)
        BindStoredValue(*statement, int(i), columns[i].name, columns[i].kind, write.before.value(columns[i].name));
    statement->SetDateTime(stamp, now);
    statement->SetInt64(key, write.id);
    statement->ExecQuery();
    // Throwing here skips the commit, so a write that did not reach exactly one row is not kept.
    if (statement->RowsAffected() != 1)
        throw EKivoError(
            QStringLiteral("Item %1 could not be written back: the connected user cannot change it.").arg(write.id));
    transaction.commit();
}

}  // namespace kivo
