// kivosync-cli sync DB1 DB2: one synchronisation run from the command line, logged (sync/RunLog.h),
// or with --dry-run its preview, item by item.

#include "cli/CliCommand.h"
#include "cli/SyncCommandLine.h"
#include "cli/TerminalScope.h"
#include "cli/VerboseJournal.h"
#include "db/TDatabase.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/ErrorText.h"
#include "shell/RunLock.h"
#include "shell/Settings.h"
#include "sync/NamedPairs.h"
#include "sync/PairSecrets.h"
#include "sync/RunLog.h"
#include "sync/SyncJournal.h"
#include "sync/SyncSession.h"

#include <QJsonArray>
#include <QTextStream>
#include <array>
#include <optional>

namespace kivo::cli {

namespace {

// Serves both a finished run and a preview. A null `items` means that no item list was asked for,
// and runSync passes one only for --dry-run. `log` may be null as well, so each use tests it
// first. With `json` the function returns after the one object, so no text line follows it on
// standard output.
void printSummary(const TSyncSummary& summary, bool json, const std::vector<TJournalEntry>* items, const TRunLog* log) {
    if (json) {
        QJsonObject object = summary.toJson();
        // A null list leaves the key out, an empty one still writes "items": []. A reader of the
        // JSON can so tell a preview with nothing to do from a run that lists no items.
        if (items) {
            QJsonArray list;
            for (const TJournalEntry& entry : *items)
                list.append(JournalEntryToJson(entry));
            object.insert("items", list);
        }
        // The run id and the problem are tested apart. A log that was begun but is incomplete
        // yields both "log" and "logProblem"; one that has no id yields at most "logProblem".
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
            // No headline here: the lines of toText() below are all that is printed for a run that
            // did not start.
            case TSyncOutcome::NotStarted:
                break;
        }
    for (const QString& line : summary.toText())
        out << "  " << line << "\n";
    if (items) {
        out << (items->empty() ? "Items: none\n" : "Items:\n");
        for (const TJournalEntry& entry : *items)
            out << "  " << JournalEntryText(entry) << "\n";
    }
    if (log && !log->runId().isEmpty())
        out << "Log: run " << log->runId() << " ('kivosync-cli log " << log->runId() << "')\n";
}

}  // namespace

// Works in a fixed order: parse, load the pair, parse again over its defaults, lock, open DB1 and
// then DB2, run, report. Each step returns its own exit status on failure, so later steps can rely
// on the earlier ones having succeeded.
int runSync(const QStringList& args) {
    SyncCommandLine line;
    QString error;
    // Read from the raw arguments because a failed parse can return before `line.json` is set, and
    // the usage error must still come out in the form asked for.
    const bool jsonAsked = args.contains("--json");
    // The arguments are understood first: help and usage errors need nothing else.
    if (!ParseSyncCommandLine(args, line, error))
        return usageError("sync", error, jsonAsked);
    if (line.help) {
        QTextStream(stdout) << SyncUsageText();
        return exitOk;
    }
    std::optional<TNamedPair> pair;
    // Errors here go straight to failed() because the session that `stop` logs through does not
    // exist yet. `line.json` is already valid from the first parse.
    try {
        prepareRuntime();
        if (!line.pair.isEmpty()) {
            TPairsFile pairs;
            pairs.load();
            pair = pairs.pair(line.pair);
        }
    } catch (...) {
        return failed(currentErrorText(), line.json);
    }
    // The defaults of a run are the window's options, over them a named pair's; what the command
    // line says wins. (The arguments were understood above; they parse the same way over other
    // defaults.)
    const TSyncOptions settings = SyncOptionsFromSettings(Settings());
    // This parse resets `line` and fills it anew. For example, a pair stored with dirTo1 runs as
    // dirTo1 when no direction is given, and as dirBoth with --both-ways.
    if (!ParseSyncCommandLine(args, pair ? pair->over(settings) : settings,
                              pair ? pair->direction.value_or(dirBoth) : dirBoth, line, error))
        return usageError("sync", error, jsonAsked);
    // Must follow the second parse, which leaves both names empty for a pair. From here on the
    // rest of the function treats a pair and two typed descriptors alike.
    if (pair) {
        line.db1 = pair->database(TSyncSide::DB1).text();
        line.db2 = pair->database(TSyncSide::DB2).text();
    }

    TSyncSession session;
    // The outcome of a named pair's run is always in the run log, also when it ends before the run.
    const auto stop = [&](const QString& reason) {
        // A preview keeps no log, so its failure is only reported. `line` is captured by
        // reference, so the entry gets the databases and options as they stand when `stop` is
        // called.
        if (pair && !line.dryRun)
            session.logFailure(line.db1, line.db2, line.direction, line.options, reason);
        return failed(reason, line.json);
    };
    // Looks only at the two descriptors, so it can refuse before a lock is taken or a database is
    // opened. sameDatabase() asks again once both are open.
    if (TSyncSession::NameOneLocalFile(line.db1, line.db2))
        return stop("DB1 and DB2 name the same database");
    // Has to be set before the first openSide, since the consent concerns the databases opened
    // there.
    if (line.upgrade)
        upgrade::SetUpgradeConsent(upgrade::TUpgradeConsent::Given);
    // Declared outside the blocks below so that the lock taken for a pair lives on through the
    // opens and the run, until runSync returns.
    TRunLock pairLock;
    QString lockProblem;
    std::array<RememberedAnswers, 2> remembered;
    if (pair) {
        session.setPair(pair->name);
        try {
            try {
                pairLock = TRunLock::take(PairLockName(pair->name),
                                          QStringLiteral("a synchronisation of the pair '%1'").arg(pair->name));
            } catch (const ERunBusy&) {
                // A busy pair goes on to the outer handler and ends the run through `stop`. Other
                // EKivoErrors from taking the lock only fill `lockProblem`, and the run continues
                // with a warning.
                throw;
            } catch (const EKivoError& unlockable) {
                // As with the databases' locks (sync/SyncSession.h): said once, after the opens.
                lockProblem = unlockable.message();
            }
            TPairSecrets secrets;
            secrets.load();
            // Both sides are filled before either is opened, because openSide hands out pointers
            // into `remembered`. Without a pair the array stays unused and openDatabase gets a
            // null pointer.
            for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
                TPairSideSecrets stored = secrets.side(pair->name, side);
                remembered[sideIndex(side)] = {pair->login(side), stored.password, stored.dataPassword,
                                               QStringLiteral("kivosync-cli pair remember %1").arg(pair->name)};
                stored.wipe();
            }
        } catch (...) {
            return stop(currentErrorText());
        }
    }

    // The item lines of --verbose are the progress; --quiet shows none.
    TerminalScope terminal(PromptVariables::withSuffix("1"), /*progressLine=*/!line.quiet && !line.verbose);
    terminal.ui().setAnswerYes(line.yes);
    QString reason;
    // Returns nothing when the side is open and the run may go on, else the exit status to return
    // at once. The suffix is the index plus one: index 0 gives "DB1" and the variables that end in
    // 1.
    const auto openSide = [&](TSyncSide side, const QString& descriptor) -> std::optional<int> {
        const QString suffix = QString::number(sideIndex(side) + 1);
        bool opened = false;
        try {
            opened = session.open(side, descriptor, [&](TDatabase& db, QString& fileName) {
                return openDatabase(db, fileName, "DB" + suffix, PromptVariables::withSuffix(suffix), terminal, reason,
                                    pair ? &remembered[sideIndex(side)] : nullptr);
            });
        } catch (...) {
            reason = currentErrorText();
        }
        // Asked before `opened`, so that an open broken off by a signal ends as cancelled and not
        // as a failure with whatever `reason` holds.
        if (CancelSignals::received())
            return cancelled(line.json);
        if (!opened)
            return stop(reason);
        return std::nullopt;
    };
    if (const auto end = openSide(TSyncSide::DB1, line.db1))
        return *end;
    if (const auto end = openSide(TSyncSide::DB2, line.db2))
        return *end;
    // Two descriptors that differ as text can still lead to one database, which shows only after
    // both are open. Errors of the check itself end the run too.
    try {
        if (session.sameDatabase())
            reason = "DB1 and DB2 name the same database";
    } catch (...) {
        reason = currentErrorText();
    }
    if (!reason.isEmpty())
        return stop(reason);
    // The pair's lock problem goes before the session's, so at most one warning is printed. It
    // goes to standard error and keeps --json output intact.
    if (lockProblem.isEmpty())
        lockProblem = session.lockProblem();
    if (!lockProblem.isEmpty())
        QTextStream(stderr) << "kivosync-cli: this run is not kept apart from other runs: " << lockProblem << "\n";

    // With --json the item lines move to standard error, since standard output must hold a single
    // JSON object.
    VerboseJournal verbose(line.json ? stderr : stdout);
    // The listener is attached before run(), which is when the items are reported. Only the
    // address is passed, so `verbose` has to outlive the run.
    if (line.verbose)
        session.setListener(&verbose);
    // How the run ended is read from the summary after finish(), not from a result of run().
    session.run(line.direction, line.options, line.dryRun, QStringLiteral("kivosync-cli"));
    session.finish();
    const TSyncSummary& summary = session.summary();
    const TRunLog* log = session.log();
    // A signal after the last step came too late to stop anything: the summary tells what was
    // done, and the exit status that the command was cancelled.
    const bool lateCancel = CancelSignals::received() && summary.outcome == TSyncOutcome::Finished;

    // --json outweighs --quiet: the object is printed even when both are given.
    if (line.json || !line.quiet)
        printSummary(summary, line.json, line.dryRun ? &session.items() : nullptr, log);
    QTextStream err(stderr);
    // Said once: the run went on without its log.
    if (log && !log->problem().isEmpty())
        err << "kivosync-cli: "
            << (log->runId().isEmpty() ? "no log is kept for this run: " : "the log of this run is incomplete: ")
            << log->problem() << "\n";
    // Printed under --quiet as well. A refusal can sit on a whole kind or on single parts of it,
    // so both levels are searched.
    for (const auto& kind : summary.kinds()) {
        if (kind.state == TSyncKindState::Refused)
            err << "kivosync-cli: " << syncKindName(kind.kind) << " not synchronised: " << kind.note
                << " (--force-delete allows it)\n";
        for (const auto& part : kind.parts)
            if (part.state == TSyncKindState::Refused)
                err << "kivosync-cli: " << syncKindName(kind.kind) << ", " << part.name
                    << " not synchronised: " << part.note << " (--force-delete allows it)\n";
    }
    // Comes before the switch, so a late signal gives exitCancelled even where a refused kind
    // would have given exitRefused.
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
        // Takes in Failed and NotStarted alike: both print the summary's error and exit as failed.
        default:
            err << "kivosync-cli: " << summary.error << "\n";
            return exitFailed;
    }
}

}  // namespace kivo::cli
