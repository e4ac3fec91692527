// kivosync-cli sync DB1 DB2: one synchronisation run from the command line.

#include "cli/CliCommand.h"
#include "cli/SyncCommandLine.h"
#include "cli/TerminalScope.h"
#include "db/DatabaseIdentity.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"
#include "shell/Settings.h"
#include "shell/Status.h"
#include "sync/Synchronization.h"

#include <QTextStream>
#include <optional>

namespace kivo::cli {

namespace {

// Two local files that are one file (through any path or link). The opened connections are
// compared again once both are open (SameDatabase), which also covers server databases.
bool sameLocalFile(const QString& a, const QString& b) {
    return !TDB::IsServerDescriptor(a) && !TDB::IsServerDescriptor(b) && SameLocalFile(a, b);
}

// Opens one side with the credentials of its variables (KIVOSYNC_LOGIN1 …); nothing of the other
// side's credentials is carried over. False with the reason when the side could not be opened.
bool openSide(TDatabase& db, const QString& descriptor, int side, TerminalScope& terminal, QString& reason) {
    TerminalUserInterface& ui = terminal.ui();
    ui.setVariables(PromptVariables::withSuffix(QString::number(side)));
    TLoginState& state = loginState();
    state.DBLogin.clear();
    state.forgetSecrets();
    ui.fillLoginState(state);
    const qsizetype errorsBefore = ui.errors().size();
    terminal.show(QString("Opening DB%1 %2").arg(side).arg(descriptor));
    QString name = descriptor;
    bool opened = false;
    try {
        opened = db.Open(name);
    } catch (...) {
        state.forgetSecrets();
        terminal.hide();
        reason = QString("DB%1 (%2): %3").arg(side).arg(descriptor, currentErrorText());
        return false;
    }
    state.forgetSecrets();
    terminal.hide();
    if (!opened) {
        const QStringList shown = ui.errors().mid(errorsBefore);
        reason = QString("DB%1 (%2) could not be opened").arg(side).arg(descriptor);
        if (!shown.isEmpty())
            reason += ": " + shown.join(' ');
    }
    return opened;
}

void printSummary(const TSyncSummary& summary, bool json) {
    if (json) {
        printJson(summary.toJson());
        return;
    }
    QTextStream out(stdout);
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
}

void closeQuietly(TDatabase& db) {
    try {
        db.Close();
    } catch (...) {
        // Closing ends the connection whatever fails; the run's outcome is what counts.
    }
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
    if (const auto stop = stopAfterOpen(openSide(db1, line.db1, 1, terminal, reason)))
        return *stop;
    if (const auto stop = stopAfterOpen(openSide(db2, line.db2, 2, terminal, reason)))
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
    ShowStatus(QStringLiteral("kivosync-cli"), 0, /*canCancel=*/true);
    try {
        Synchronization(db1, db2, line.direction, line.options, summary);
    } catch (...) {
        summary.outcome = TSyncOutcome::Failed;
        if (summary.error.isEmpty())
            summary.error = currentErrorText();
    }
    HideStatus();
    closeQuietly(db1);
    closeQuietly(db2);
    // A signal after the last step came too late to stop anything: the summary tells what was
    // done, and the exit status that the command was cancelled.
    const bool lateCancel = CancelSignals::received() && summary.outcome == TSyncOutcome::Finished;

    printSummary(summary, line.json);
    QTextStream err(stderr);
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
