// kivosync-cli sync DB1 DB2: one synchronisation run from the command line, logged (sync/RunLog.h),
// or with --dry-run its preview, item by item.

#include "cli/CliCommand.h"
#include "cli/SyncCommandLine.h"
#include "cli/TerminalScope.h"
#include "db/DatabaseIdentity.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"
#include "shell/Settings.h"
#include "shell/Status.h"
#include "sync/RunLog.h"
#include "sync/SyncJournal.h"
#include "sync/Synchronization.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTextStream>
#include <optional>

namespace kivo::cli {

namespace {

// Two local files that are one file (through any path or link). The opened connections are
// compared again once both are open (SameDatabase), which also covers server databases.
bool sameLocalFile(const QString& a, const QString& b) {
    return !TDB::IsServerDescriptor(a) && !TDB::IsServerDescriptor(b) && SameLocalFile(a, b);
}

// The name a log keeps for a database: a local file by its absolute path, so that a restore
// started from another folder finds it; a server database as given.
QString loggedName(const QString& descriptor) {
    return TDB::IsServerDescriptor(descriptor) ? descriptor : QFileInfo(descriptor).absoluteFilePath();
}

void printSummary(const TSyncSummary& summary, bool json, const TJournalList* items, const TRunLog* log) {
    if (json) {
        QJsonObject object = summary.toJson();
        if (items) {
            QJsonArray list;
            for (const TJournalEntry& entry : items->entries)
                list.append(JournalEntryToJson(entry));
            object.insert("items", list);
        }
        if (log && !log->runId().isEmpty())
            object.insert("log", QJsonObject{{"run", log->runId()}, {"file", log->path()}});
        if (log && !log->problem().isEmpty())
            object.insert("logProblem", log->problem());
        printJson(object);
        return;
    }
    QTextStream out(stdout);
    if (summary.preview)
        out << "Preview: nothing was written. The synchronisation would do this:\n";
    else
        switch (summary.outcome) {
            case TSyncOutcome::Finished:
                out << "Synchronisation finished.\n";
                break;
            case TSyncOutcome::Cancelled:
                out << "Synchronisation cancelled.\n";
                break;
            case TSyncOutcome::Failed:
                out << "Synchronisation failed.\n";
                break;
            case TSyncOutcome::NotStarted:
                break;
        }
    for (const QString& line : summary.toText())
        out << "  " << line << "\n";
    if (items) {
        out << (items->entries.empty() ? "Items: none\n" : "Items:\n");
        for (const TJournalEntry& entry : items->entries)
            out << "  " << JournalEntryText(entry) << "\n";
    }
    if (log && !log->runId().isEmpty())
        out << "Log: run " << log->runId() << " ('kivosync-cli log " << log->runId() << "')\n";
}

}  // namespace

int runSync(const QStringList& args) {
    SyncCommandLine line;
    QString error;
    const bool jsonAsked = args.contains("--json");
    // The arguments are understood first: help and usage errors need nothing else.
    if (!ParseSyncCommandLine(args, line, error))
        return usageError("sync", error, jsonAsked);
    if (line.help) {
        QTextStream(stdout) << SyncUsageText();
        return exitOk;
    }
    try {
        prepareRuntime();
    } catch (...) {
        return failed(currentErrorText(), line.json);
    }
    // The defaults of a run are the window's options; what the command line says wins.
    // (The arguments were understood above; they parse the same way over other defaults.)
    if (!ParseSyncCommandLine(args, SyncOptionsFromSettings(Settings()), line, error))
        return usageError("sync", error, jsonAsked);
    if (sameLocalFile(line.db1, line.db2))
        return failed("DB1 and DB2 name the same database", line.json);
    if (line.upgrade)
        upgrade::SetUpgradeConsent(upgrade::TUpgradeConsent::Given);

    TerminalScope terminal(PromptVariables::withSuffix("1"));
    TDatabase db1;
    TDatabase db2;
    QString reason;
    const auto stopAfterOpen = [&](bool opened) -> std::optional<int> {
        if (CancelSignals::received()) {
            closeQuietly(db1);
            closeQuietly(db2);
            return cancelled(line.json);
        }
        if (!opened) {
            closeQuietly(db1);
            closeQuietly(db2);
            return failed(reason, line.json);
        }
        return std::nullopt;
    };
    if (const auto stop =
            stopAfterOpen(openDatabase(db1, line.db1, "DB1", PromptVariables::withSuffix("1"), terminal, reason)))
        return *stop;
    if (const auto stop =
            stopAfterOpen(openDatabase(db2, line.db2, "DB2", PromptVariables::withSuffix("2"), terminal, reason)))
        return *stop;
    try {
        if (SameDatabase(db1, db2))
            reason = "DB1 and DB2 name the same database";
    } catch (...) {
        reason = currentErrorText();
    }
    if (!reason.isEmpty()) {
        closeQuietly(db1);
        closeQuietly(db2);
        return failed(reason, line.json);
    }

    TSyncSummary summary;
    TJournalList items;
    std::optional<TRunLog> log;
    ShowStatus(QStringLiteral("kivosync-cli"), 0, /*canCancel=*/true);
    try {
        if (line.dryRun) {
            PreviewSynchronization(db1, db2, line.direction, line.options, summary, &items);
        } else {
            log.emplace(TRunLog::Database{loggedName(line.db1), db1.idDB(), db1.Enciphered()},
                        TRunLog::Database{loggedName(line.db2), db2.idDB(), db2.Enciphered()}, line.direction,
                        line.options);
            Synchronization(db1, db2, line.direction, line.options, summary, &*log);
        }
    } catch (...) {
        summary.outcome = TSyncOutcome::Failed;
        summary.preview = line.dryRun;
        if (summary.error.isEmpty())
            summary.error = currentErrorText();
    }
    HideStatus();
    closeQuietly(db1);
    closeQuietly(db2);
    if (log)
        log->finish(summary);
    // A signal after the last step came too late to stop anything: the summary tells what was
    // done, and the exit status that the command was cancelled.
    const bool lateCancel = CancelSignals::received() && summary.outcome == TSyncOutcome::Finished;

    printSummary(summary, line.json, line.dryRun ? &items : nullptr, log ? &*log : nullptr);
    QTextStream err(stderr);
    // Said once: the run went on without its log.
    if (log && !log->problem().isEmpty())
        err << "kivosync-cli: "
            << (log->runId().isEmpty() ? "no log is kept for this run: " : "the log of this run is incomplete: ")
            << log->problem() << "\n";
    for (const auto& kind : summary.kinds()) {
        if (kind.state == TSyncKindState::Refused)
            err << "kivosync-cli: " << syncKindName(kind.kind) << " not synchronised: " << kind.note
                << " (--force-delete allows it)\n";
        for (const auto& part : kind.parts)
            if (part.state == TSyncKindState::Refused)
                err << "kivosync-cli: " << syncKindName(kind.kind) << ", " << part.name
                    << " not synchronised: " << part.note << " (--force-delete allows it)\n";
    }
    if (lateCancel) {
        err << "kivosync-cli: cancelled after the synchronisation had finished\n";
        return exitCancelled;
    }
    switch (summary.outcome) {
        case TSyncOutcome::Finished:
            // A refused kind wrote nothing: a script must see that the databases are not in step.
            return summary.anyRefused() ? exitRefused : exitOk;
        case TSyncOutcome::Cancelled:
            err << "kivosync-cli: cancelled\n";
            return exitCancelled;
        default:
            err << "kivosync-cli: " << summary.error << "\n";
            return exitFailed;
    }
}

}  // namespace kivo::cli
