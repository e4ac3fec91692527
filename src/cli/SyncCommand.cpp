// kivosync-cli sync DB1 DB2: one synchronisation run from the command line.

#include "cli/CliCommand.h"
#include "cli/SyncCancelSignals.h"
#include "cli/SyncCommandLine.h"
#include "cli/TerminalStatusView.h"
#include "cli/TerminalUserInterface.h"
#include "db/DatabaseIdentity.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "shell/KivoError.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"
#include "sync/Synchronization.h"

#include <QJsonDocument>
#include <QTextStream>

namespace kivo::cli {

namespace {

// Installs an interface or a view for one scope.
class InstalledUserInterface {
public:
    explicit InstalledUserInterface(UserInterface& ui) { setUserInterface(&ui); }
    ~InstalledUserInterface() { setUserInterface(nullptr); }
};

class InstalledStatusView {
public:
    explicit InstalledStatusView(StatusView& view) { setStatusView(&view); }
    ~InstalledStatusView() { setStatusView(nullptr); }
};

// The passwords of the login state are needed only while a database opens.
void forgetSecrets() {
    TLoginState& state = loginState();
    state.DBPassword.clear();
    state.DBDataPassword.clear();
    state.CurrentPassword.clear();
}

// Two local files that are one file (through any path or link). The opened connections are
// compared again once both are open (SameDatabase), which also covers server databases.
bool sameLocalFile(const QString& a, const QString& b) {
    return !TDB::IsServerDescriptor(a) && !TDB::IsServerDescriptor(b) && SameLocalFile(a, b);
}

// Opens one side with the credentials of its variables (KIVOSYNC_LOGIN1 …); nothing of the other
// side's credentials is carried over.
bool openSide(TDatabase& db, const QString& descriptor, int side, TerminalUserInterface& ui, QTextStream& err) {
    ui.setVariables(PromptVariables::withSuffix(QString::number(side)));
    TLoginState& state = loginState();
    state.DBLogin.clear();
    forgetSecrets();
    ui.fillLoginState(state);
    QString name = descriptor;
    bool opened = false;
    try {
        opened = db.Open(name);
    } catch (const EKivoError& e) {
        forgetSecrets();
        err << "kivosync-cli: DB" << side << " (" << descriptor << "): " << e.message() << "\n";
        return false;
    }
    forgetSecrets();
    if (!opened)
        err << "kivosync-cli: DB" << side << " (" << descriptor << ") could not be opened\n";
    return opened;
}

void printSummary(QTextStream& out, const TSyncSummary& summary, bool json) {
    if (json) {
        out << QJsonDocument(summary.toJson()).toJson(QJsonDocument::Compact) << "\n";
        return;
    }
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

}  // namespace

int runSync(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    SyncCommandLine line;
    QString error;
    if (!ParseSyncCommandLine(args, line, error)) {
        err << "kivosync-cli sync: " << error << "\n" << SyncUsageText();
        return exitUsage;
    }
    if (line.help) {
        out << SyncUsageText();
        return exitOk;
    }
    if (sameLocalFile(line.db1, line.db2)) {
        err << "kivosync-cli: DB1 and DB2 name the same database\n";
        return exitFailed;
    }

    TerminalUserInterface ui(PromptVariables::withSuffix("1"));
    InstalledUserInterface installedUi(ui);
    TDatabase db1;
    TDatabase db2;
    if (!openSide(db1, line.db1, 1, ui, err))
        return exitFailed;
    if (!openSide(db2, line.db2, 2, ui, err))
        return exitFailed;
    try {
        if (SameDatabase(db1, db2)) {
            err << "kivosync-cli: DB1 and DB2 name the same database\n";
            return exitFailed;
        }
    } catch (const EKivoError& e) {
        err << "kivosync-cli: " << e.message() << "\n";
        return exitFailed;
    }

    TerminalStatusView terminal(stderr);
    SyncProgressView view(terminal);
    InstalledStatusView installedView(view);
    TSyncSummary summary;
    {
        SyncCancelSignals cancelSignals;
        ShowStatus(QStringLiteral("kivosync-cli"), 0, true);
        try {
            Synchronization(db1, db2, line.direction, line.options, summary);
        } catch (const EKivoError& e) {
            summary.outcome = TSyncOutcome::Failed;
            summary.error = e.message();
        } catch (const std::exception& e) {
            summary.outcome = TSyncOutcome::Failed;
            summary.error = QString::fromLocal8Bit(e.what());
        }
        HideStatus();
    }
    db1.Close();
    db2.Close();

    printSummary(out, summary, line.json);
    out.flush();
    for (const auto& kind : summary.kinds()) {
        if (kind.state == TSyncKindState::Refused)
            err << "kivosync-cli: " << syncKindName(kind.kind) << " not synchronised: " << kind.note
                << " (--force-delete allows it)\n";
        for (const auto& part : kind.parts)
            if (part.state == TSyncKindState::Refused)
                err << "kivosync-cli: " << syncKindName(kind.kind) << ", " << part.name
                    << " not synchronised: " << part.note << " (--force-delete allows it)\n";
    }
    switch (summary.outcome) {
        case TSyncOutcome::Finished:
            // A refused kind wrote nothing: a script must see that the databases are not in step.
            return summary.anyRefused() ? exitRefused : exitOk;
        case TSyncOutcome::Cancelled:
            return exitCancelled;
        default:
            err << "kivosync-cli: " << summary.error << "\n";
            return exitFailed;
    }
}

}  // namespace kivo::cli
