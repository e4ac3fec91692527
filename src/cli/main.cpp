// kivosync-cli: the command-line synchroniser and database tool. The commands and their options
// are those of the table in cli/CliCommands.h.

#include "cli/CancelSignals.h"
#include "cli/CliArguments.h"
#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/WriteFaultSwitch.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/ErrorText.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    // Before anything else, and before any thread exists: a signal at any moment stops the
    // command cleanly.
    const kivo::cli::CancelSignals cancelSignals;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        // No command is a usage error; the short usage says what there is.
        QTextStream(stderr) << kivo::cli::ShortUsageText();
        return kivo::cli::exitUsage;
    }
    const QString first = args.first();
    if (first == "--help" || first == "-h") {
        QTextStream(stdout) << kivo::cli::ProgramUsageText();
        return kivo::cli::exitOk;
    }
    if (first == "--version") {
        QTextStream(stdout) << kivo::cli::versionText() << "\n";
        return kivo::cli::exitOk;
    }
    if (first.startsWith('-'))
        return kivo::cli::usageError({}, kivo::cli::UnknownOptionProblem(first, kivo::cli::ProgramOptions()));
    const kivo::cli::CliCommandSpec* command = kivo::cli::FindCliCommand(first);
    if (!command)
        return kivo::cli::usageError({}, kivo::cli::UnknownCommandProblem(first));
    args.removeFirst();
    // An older database is upgraded only when the command says so (--upgrade); nothing asks.
    kivo::upgrade::SetUpgradeConsent(kivo::upgrade::TUpgradeConsent::Refused,
                                     "Give --upgrade to upgrade it (the database as it is now is kept).");
    // Test runs interrupt the program at a chosen write; normal runs leave the variable unset.
    QString faultProblem;
    const auto writeFaults = kivo::cli::WriteFaultSwitch::FromEnvironment(faultProblem);
    if (!faultProblem.isEmpty())
        return kivo::cli::usageError({}, faultProblem);
    try {
        const int status = command->run(args);
        if (writeFaults)
            writeFaults->report();
        return status;
    } catch (...) {
        // Commands report their own failures; this is what none of them expected.
        QTextStream(stderr) << "kivosync-cli: " << kivo::currentErrorText() << "\n";
        return kivo::cli::exitFailed;
    }
}
