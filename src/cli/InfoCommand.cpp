// kivosync-cli info DB: schema version, database ID, cipher, users and item counts.

#include "cli/CliCommand.h"
#include "db/OpenFailure.h"
#include "db/SchemaInfo.h"
#include "db/TDB.h"

#include <QTextStream>

namespace kivo::cli {

namespace {

void printInfoUsage(QTextStream& err) {
    err << "Usage: kivosync-cli info DB\n"
           "  DB is a local file (path.kivo) or host:/path on a Firebird server; for a server the\n"
           "  login and password are taken from KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD.\n";
}

}  // namespace

int runInfo(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() == 1 && (args.first() == "--help" || args.first() == "-h")) {
        printInfoUsage(out);
        return exitOk;
    }
    if (args.size() != 1 || args.first().startsWith("-")) {
        printInfoUsage(err);
        return exitUsage;
    }
    const QString descriptor = args.first();

    TDB db;
    if (TDB::IsServerDescriptor(descriptor)) {
        const QString login = qEnvironmentVariable("KIVOSYNC_LOGIN").trimmed().toUpper();
        if (login.isEmpty()) {
            err << "kivosync-cli: a database on a server needs KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD\n";
            return exitFailed;
        }
        db.DBParams() << "User_Name=" + login << "Password=" + qEnvironmentVariable("KIVOSYNC_PASSWORD");
    }
    SchemaInfo info;
    try {
        db.Open(descriptor);
        info = ReadSchemaInfo(db);
        db.Close();
    } catch (const std::exception& e) {
        err << "kivosync-cli: " << DescribeOpenFailure(e, descriptor) << "\n";
        return exitFailed;
    }

    out << "Database: " << descriptor << "\n";
    out << "Schema version: " << info.versionText() << " (sub-version " << info.subVersion << ")\n";
    out << "Database ID: " << info.databaseId << "\n";
    if (info.enciphered())
        out << "Enciphered: yes (" << info.cryptoAlgName() << ")\n";
    else
        out << "Enciphered: no\n";
    out << "Users:\n";
    for (const SchemaUserInfo& user : info.users) {
        QStringList notes;
        if (user.idUser == 1)
            notes << "administrator";
        if (user.fullAccess)
            notes << "full access";
        notes << (user.active ? "active" : "inactive");
        out << "  " << user.idUser << " " << user.name << " (" << notes.join(", ") << ")\n";
    }
    out << "Rows:\n";
    for (const SchemaTableCount& table : info.tables)
        out << "  " << table.table.leftJustified(14) << " " << table.rows << "\n";
    return exitOk;
}

}  // namespace kivo::cli
