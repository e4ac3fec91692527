// kivosync-cli: the command-line synchroniser and database tool.

#include "cli/CliCommand.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

void printUsage() {
    QTextStream err(stderr);
    err << "Usage: kivosync-cli COMMAND [OPTIONS]\n"
           "Commands:\n"
           "  create DB [--cipher NAME]  make a new, empty database (local file or host:/path)\n"
           "  info DB                    show the schema version, database ID, users and item counts\n"
           "  sync DB1 DB2 [OPTIONS]     synchronise two databases (see 'kivosync-cli sync --help')\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        printUsage();
        return args.isEmpty() ? kivo::cli::exitUsage : kivo::cli::exitOk;
    }
    const QString command = args.takeFirst();
    try {
        // Messages of the database code (wrong password, refused user, ...) are language texts.
        kivo::InitLang();
        if (command == "create")
            return kivo::cli::runCreate(args);
        if (command == "info")
            return kivo::cli::runInfo(args);
        if (command == "sync")
            return kivo::cli::runSync(args);
    } catch (const kivo::EKivoError& e) {
        QTextStream(stderr) << "kivosync-cli: " << e.message() << "\n";
        return kivo::cli::exitFailed;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "kivosync-cli: " << e.what() << "\n";
        return kivo::cli::exitFailed;
    }
    QTextStream(stderr) << "kivosync-cli: unknown command '" << command << "'\n";
    printUsage();
    return kivo::cli::exitUsage;
}
