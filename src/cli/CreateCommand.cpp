// kivosync-cli create DB: a new, empty database of the current schema.

#include "cli/CliCommand.h"
#include "db/NewDatabase.h"
#include "db/TDB.h"

#include <QTextStream>

namespace kivo::cli {

namespace {

void printCreateUsage(QTextStream& err) {
    err << "Usage: kivosync-cli create DB\n"
           "  DB is a new local file (path.kivo) or host:/path on a Firebird server.\n"
           "  For a server, the login and password are taken from the environment variables\n"
           "  KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD (never from the command line).\n";
}

}  // namespace

int runCreate(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString descriptor;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == "--help" || arg == "-h") {
            printCreateUsage(out);
            return exitOk;
        }
        // Further options of "create" (the field cipher of a new database) are parsed here.
        if (arg.startsWith("-")) {
            err << "kivosync-cli: unknown option '" << arg << "' for create\n";
            printCreateUsage(err);
            return exitUsage;
        }
        if (!descriptor.isEmpty()) {
            err << "kivosync-cli: create takes one database\n";
            printCreateUsage(err);
            return exitUsage;
        }
        descriptor = arg;
    }
    if (descriptor.isEmpty()) {
        printCreateUsage(err);
        return exitUsage;
    }

    QString login;
    QString password;
    if (TDB::IsServerDescriptor(descriptor)) {
        login = qEnvironmentVariable("KIVOSYNC_LOGIN").trimmed().toUpper();
        password = qEnvironmentVariable("KIVOSYNC_PASSWORD");
        if (login.isEmpty()) {
            err << "kivosync-cli: a database on a server needs KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD\n";
            return exitFailed;
        }
    }
    CreateNewDatabase(descriptor, login, password);
    // A new database starts with plain contents; enciphering it (a data password and an
    // algorithm, set up after the create) belongs here.

    TDB db;
    if (TDB::IsServerDescriptor(descriptor))
        db.DBParams() << "User_Name=" + login << "Password=" + password;
    db.Open(descriptor);
    const int32_t id = db.idDB();
    db.Close();
    out << "Created " << descriptor << " (schema 7.2, database ID " << id << ")\n";
    return exitOk;
}

}  // namespace kivo::cli
