// kivosync-cli: the command-line synchroniser and database tool.

#include "cli/CancelSignals.h"
#include "cli/CliCommand.h"
#include "cli/WriteFaultSwitch.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/ErrorText.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void printUsage() {
    QTextStream(stdout)
        << "Usage: kivosync-cli COMMAND [OPTIONS]\n"
           "Commands:\n"
           "  create DB [--cipher NAME] [--json]   make a new, empty database (local file or host:/path)\n"
           "  info DB [--upgrade] [--json]         show the schema version, database ID, users and item counts\n"
           "  sync DB1 DB2 [OPTIONS]               synchronise two databases (--dry-run: a preview)\n"
           "  log [RUN] [--json]                   the logged runs, or one run with what it changed\n"
           "  restore-item RUN ITEM-ID [--force]   an item back as it was before a run wrote it\n"
           "Each command explains itself with --help ('kivosync-cli sync --help').\n"
           "  --help, -h        this text\n"
           "  --version         the program's version and the database schema it works with\n"
           "Exit status: 0 finished, 1 failed, 2 usage error, 3 cancelled (Ctrl+C or SIGTERM),\n"
           "  4 sync finished but a kind was refused (see 'kivosync-cli sync --help').\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else, and before any thread exists: a signal at any moment stops the
    // command cleanly.
    const kivo::cli::CancelSignals cancelSignals;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return kivo::cli::usageError({}, "no command given");
    const QString first = args.first();
    if (first == "--help" || first == "-h") {
        printUsage();
        return kivo::cli::exitOk;
    }
    if (first == "--version") {
        QTextStream(stdout) << kivo::cli::versionText() << "\n";
        return kivo::cli::exitOk;
    }
    if (first.startsWith('-'))
        return kivo::cli::usageError({}, QString("unknown option '%1'").arg(first));
    const QString command = args.takeFirst();
    // An older database is upgraded only when the command says so (--upgrade); nothing asks.
    kivo::upgrade::SetUpgradeConsent(kivo::upgrade::TUpgradeConsent::Refused,
                                     "Give --upgrade to upgrade it (the database as it is now is kept).");
    // Test runs interrupt the program at a chosen write; normal runs leave the variable unset.
    QString faultProblem;
    const auto writeFaults = kivo::cli::WriteFaultSwitch::FromEnvironment(faultProblem);
    if (!faultProblem.isEmpty())
        return kivo::cli::usageError({}, faultProblem);
    try {
        int status = -1;
        if (command == "create")
            status = kivo::cli::runCreate(args);
        else if (command == "info")
            status = kivo::cli::runInfo(args);
        else if (command == "sync")
            status = kivo::cli::runSync(args);
        else if (command == "log")
            status = kivo::cli::runLog(args);
        else if (command == "restore-item")
            status = kivo::cli::runRestoreItem(args);
        if (status >= 0) {
            if (writeFaults)
                writeFaults->report();
            return status;
        }
    } catch (...) {
        // Commands report their own failures; this is what none of them expected.
        QTextStream(stderr) << "kivosync-cli: " << kivo::currentErrorText() << "\n";
        return kivo::cli::exitFailed;
    }
    return kivo::cli::usageError({}, QString("unknown command '%1'").arg(command));
}
