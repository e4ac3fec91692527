// kivosync-cli restore-item RUN ITEM-ID: an item back as it was stored before a run wrote it, as a
// new change that the next synchronisation carries to the other database (sync/ItemRestore.h).

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/TerminalScope.h"
#include "db/TDatabase.h"
#include "items/ItemTime.h"
#include "shell/ErrorText.h"
#include "sync/ItemRestore.h"

#include <QTextStream>

namespace kivo::cli {

QString RestoreItemUsageText() {
    QString text;
    QTextStream(&text) << "Usage: kivosync-cli restore-item RUN ITEM-ID [--force] [--db DB] [--json]\n"
                          "  Writes item ITEM-ID back into its database as it was stored before run RUN (see\n"
                          "  'kivosync-cli log') overwrote or deleted it: a change the other side's later change\n"
                          "  replaced, or an item the run deleted. It is written as a new change, so the next\n"
                          "  synchronisation carries it to the other database. What comes back is the item's own\n"
                          "  row; its reminders, recurrence rule, assignees and attachments stay as they are.\n"
                          "  --force      write it also when the item has changed since the run (without it the\n"
                          "               command refuses, so that no later change is lost unasked)\n"
                          "  --db DB      the database to write into, when it is no longer where the run found it\n"
                          "               (it must be the same database: its database ID is checked)\n"
                          "  --json       print the outcome as one JSON object\n"
                          "  Credentials from KIVOSYNC_LOGIN, KIVOSYNC_PASSWORD and KIVOSYNC_DATA_PASSWORD.\n"
                          "Exit status: 0 restored, 1 failed or the item changed since the run (no --force),\n"
                          "  2 usage, 3 cancelled.\n";
    return text;
}

int runRestoreItem(const QStringList& args) {
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("restore-item", args, parsed))
        return *end;
    const bool json = parsed.has("--json");
    const bool force = parsed.has("--force");
    QString database = parsed.value("--db");
    // An empty `database` stands for "no --db" further down, so --db with nothing or with spaces
    // is refused here instead of falling back to the path in the log.
    if (parsed.has("--db") && database.trimmed().isEmpty())
        return usageError("restore-item", "--db needs a database", jsonAsked);
    const QStringList& positional = parsed.positional;
    if (positional.size() != 2)
        return usageError("restore-item", "a run and an item ID are needed", jsonAsked);
    const QString runId = positional[0];
    // toLongLong reads the whole text as a decimal number: "12a" and a number beyond 64 bits are
    // refused, a negative ID is let through, and 0 is turned away by the test of its own.
    bool isNumber = false;
    const int64_t itemId = positional[1].toLongLong(&isNumber);
    if (!isNumber || itemId == 0)
        return usageError("restore-item", QString("'%1' is not an item ID").arg(positional[1]), jsonAsked);

    try {
        prepareRuntime();
    } catch (...) {
        return failed(currentErrorText(), json);
    }
    QString problem;
    const std::optional<TRunLogRecord> log = ReadRunLog(runId, problem);
    if (!log)
        return failed(problem, json);
    // Without --db, the database of the item's first logged write; with it, the side that database
    // was in the run (told by its database ID: the one the run settled, or the one it opened).
    std::optional<TRestorableWrite> write;
    // After this block a set `write` means that the log chose side and path; an empty one, that
    // --db gave the path and the side is settled below from the ID of the opened database.
    if (database.isEmpty()) {
        write = FindRestorableWrite(*log, itemId, problem);
        if (!write)
            return failed(problem, json);
        database = log->database(write->side).value("database").toString();
        if (database.isEmpty())
            return failed(QString("run %1 does not name its DB%2; give it with --db").arg(runId).arg(write->side),
                          json);
    }

    TerminalScope terminal(PromptVariables::withSuffix({}));
    TDatabase db;
    QString reason;
    QString fileName = database;
    const QString label = write ? QString("DB%1").arg(write->side) : QString("the database");
    if (!openDatabase(db, fileName, label, PromptVariables::withSuffix({}), terminal, reason)) {
        // A false return covers a cancelled prompt as well as a real failure; the signal state
        // tells them apart for the exit status.
        db.CloseQuietly();
        return CancelSignals::received() ? cancelled(json) : failed(reason, json);
    }
    bool restored = false;
    try {
        // The path alone does not prove that this is the run's database, so the ID read from it
        // decides. With --db, the side found this way picks the item's write on that side; if
        // there is none, `problem` says why and the !write branch reports it.
        const std::optional<int> side = log->sideOfDatabase(db.idDB());
        if (side && !write)
            write = FindRestorableWrite(*log, itemId, problem, side);
        // Two cases are refused here: an ID the run does not know, and, without --db, a known ID
        // on the other side. If the log has the write in DB2 but the database at that path now
        // carries DB1's ID, *side is 1 against 2 and nothing is written. The test comes first, so
        // the later branches work on a database known to be the right one.
        if (!side || (write && *side != write->side)) {
            reason = write ? QString(
                                 "%1 is not the database run %2 wrote as DB%3 (its database ID is %4, the run's "
                                 "was %5)")
                                 .arg(database, runId)
                                 .arg(write->side)
                                 .arg(db.idDB())
                                 .arg(log->databaseId(write->side))
                           : QString("%1 is not a database of run %2 (its database ID is %3)")
                                 .arg(database, runId)
                                 .arg(db.idDB());
        } else if (!write) {
            reason = problem;
        } else if (!force && ChangedSinceRun(db, *write)) {
            // Reached without --force; with it ChangedSinceRun is not asked at all, and the stored
            // values go over whatever the item holds now.
            reason = QString("item %1 has changed since run %2; --force writes the run's stored values over it")
                         .arg(itemId)
                         .arg(runId);
        } else {
            // `restored` is set after RestoreWrite has returned, so a throw leaves it false and
            // the reason from the catch is reported. The output further down may read `write`,
            // because it is set whenever this line is reached.
            RestoreWrite(db, *write, NowDayCount());
            restored = true;
        }
    } catch (...) {
        reason = currentErrorText();
    }
    // Closed before the outcome is reported, after success and failure alike.
    db.CloseQuietly();
    if (!restored)
        return failed(reason, json);
    const QString kind = ItemTypeName(write->kind);
    if (json) {
        // The item ID goes out as a string: JSON readers that hold numbers as doubles would round
        // IDs above 2^53.
        printJson(QJsonObject{{"outcome", "finished"},
                              {"run", runId},
                              {"item", QString::number(itemId)},
                              {"kind", kind},
                              {"side", write->side},
                              {"database", database}});
    } else {
        QTextStream(stdout) << "Restored " << kind << " " << itemId << " in DB" << write->side << " (" << database
                            << ") as it was before run " << runId
                            << ". The next synchronisation carries it to the other database.\n";
    }
    return exitOk;
}

}  // namespace kivo::cli
