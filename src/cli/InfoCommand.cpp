// kivosync-cli info DB: schema version, database ID, cipher, users and item counts.

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/TerminalScope.h"
#include "db/OpenFailure.h"
#include "db/SchemaInfo.h"
#include "db/TDB.h"

#include <QJsonArray>
#include <QTextStream>

namespace kivo::cli {

namespace {

QJsonObject infoJson(const QString& descriptor, const SchemaInfo& info) {
    QJsonArray users;
    for (const SchemaUserInfo& user : info.users)
        users.append(QJsonObject{{"id", user.idUser},
                                 {"name", user.name},
                                 {"administrator", user.idUser == 1},
                                 {"fullAccess", user.fullAccess},
                                 {"active", user.active}});
    QJsonObject rows;
    for (const SchemaTableCount& table : info.tables)
        rows.insert(table.table, double(table.rows));
    QJsonObject result{{"outcome", "finished"},
                       {"database", descriptor},
                       {"schemaVersion", info.versionText()},
                       {"subVersion", info.subVersion},
                       {"databaseId", int(info.databaseId)},
                       {"enciphered", info.enciphered()},
                       {"users", users},
                       {"rows", rows}};
    if (info.enciphered())
        result.insert("cipher", info.cryptoAlgName());
    return result;
}

void printInfoText(const QString& descriptor, const SchemaInfo& info) {
    QTextStream out(stdout);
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
}

}  // namespace

QString InfoUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli info DB [--json]\n"
        "  DB is a local file (path.kivo) or host:/path on a Firebird server; for a server the\n"
        "  login and password are taken from KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD.\n"
        "  Nothing is written to the database. --json prints one JSON object.\n");
}

int runInfo(const QStringList& args) {
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("info", args, parsed))
        return *end;
    const bool json = parsed.has("--json");
    if (parsed.positional.size() > 1)
        return usageError("info", "info takes one database", jsonAsked);
    const QString descriptor = parsed.positional.value(0);
    if (descriptor.isEmpty())
        return usageError("info", "the database to describe is missing", jsonAsked);

    SchemaInfo info;
    try {
        prepareRuntime();
        QString login;
        QString password;
        QString reason;
        if (!serverCredentials(descriptor, login, password, reason))
            return failed(reason, json);
        TerminalScope terminal(PromptVariables::withSuffix({}));
        terminal.show(QString("Opening %1").arg(descriptor));
        TDB db;
        if (!login.isEmpty())
            db.DBParams() << "User_Name=" + login << "Password=" + password;
        db.Open(descriptor);
        terminal.show(QString("Reading %1").arg(descriptor));
        info = ReadSchemaInfo(db);
        db.Close();
    } catch (const std::exception& e) {
        if (CancelSignals::received())
            return cancelled(json);
        return failed(DescribeOpenFailure(e, descriptor), json);
    }
    if (CancelSignals::received())
        return cancelled(json);
    if (json)
        printJson(infoJson(descriptor, info));
    else
        printInfoText(descriptor, info);
    return exitOk;
}

}  // namespace kivo::cli
