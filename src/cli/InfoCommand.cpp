// kivosync-cli info DB: schema version, database ID, cipher, users and item counts.

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/TerminalScope.h"
#include "cli/TerminalUserInterface.h"
#include "db/OpenFailure.h"
#include "db/SchemaInfo.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/ProgramVersion.h"

#include <QJsonArray>
#include <QTextStream>

namespace kivo::cli {

namespace {

// The words go into the JSON output as "schemaState", so scripts may depend on their spelling. The
// switch has no default, which lets a compiler warn when a new state is added without a word;
// Newer leaves the switch for the final return so that every path returns something.
QString stateWord(TSchemaState state) {
    switch (state) {
        case TSchemaState::Current:
            return "current";
        case TSchemaState::Older:
            return "older";
        case TSchemaState::Unknown:
            return "unknown";
        case TSchemaState::Newer:
            break;
    }
    return "newer";
}

// What the schema version means for this program, for the text output; empty for a current one.
QString stateLine(const SchemaInfo& info) {
    switch (info.state()) {
        case TSchemaState::Current:
            return {};
        case TSchemaState::Older:
            return QString("Needs an upgrade to %1 before it can be used (nothing was written; --upgrade upgrades it)")
                .arg(QString(ProgramVersion));
        case TSchemaState::Unknown:
            return QString("Schema version %1 is not one this program can upgrade").arg(info.versionText());
        case TSchemaState::Newer:
            break;
    }
    return QString("Made by a newer program: this one works with schema version %1").arg(QString(ProgramVersion));
}

// `upgradedFrom` is the version before an upgrade made by this same run, and empty when there was
// none.
QJsonObject infoJson(const QString& descriptor, const SchemaInfo& info, const QString& upgradedFrom) {
    QJsonArray users;
    for (const SchemaUserInfo& user : info.users)
        users.append(QJsonObject{{"id", user.idUser},
                                 {"name", user.name},
                                 {"administrator", user.idUser == 1},
                                 {"fullAccess", user.fullAccess},
                                 {"active", user.active}});
    QJsonObject rows;
    // JSON numbers are doubles here, which hold whole counts exactly up to 2^53
    // (9007199254740992).
    for (const SchemaTableCount& table : info.tables)
        rows.insert(table.table, double(table.rows));
    // These keys are present in every result. "cipher" and "upgradedFrom" are added below only
    // when they apply, so a reader has to test for them rather than expect an empty value.
    QJsonObject result{{"outcome", "finished"},
                       {"database", descriptor},
                       {"schemaVersion", info.versionText()},
                       {"schemaState", stateWord(info.state())},
                       {"needsUpgrade", info.state() == TSchemaState::Older},
                       {"subVersion", info.subVersion},
                       {"databaseId", int(info.databaseId)},
                       {"enciphered", info.enciphered()},
                       {"users", users},
                       {"rows", rows}};
    if (info.enciphered())
        result.insert("cipher", info.cryptoAlgName());
    if (!upgradedFrom.isEmpty())
        result.insert("upgradedFrom", upgradedFrom);
    return result;
}

// The text counterpart of infoJson, with the same facts in the same cases; a field added to one
// usually belongs in the other too.
void printInfoText(const QString& descriptor, const SchemaInfo& info, const QString& upgradedFrom) {
    QTextStream out(stdout);
    out << "Database: " << descriptor << "\n";
    out << "Schema version: " << info.versionText() << " (sub-version " << info.subVersion << ")\n";
    if (!upgradedFrom.isEmpty())
        out << "Upgraded from schema version " << upgradedFrom << "\n";
    if (const QString line = stateLine(info); !line.isEmpty())
        out << line << "\n";
    out << "Database ID: " << info.databaseId << "\n";
    if (info.enciphered())
        out << "Enciphered: yes (" << info.cryptoAlgName() << ")\n";
    else
        out << "Enciphered: no\n";
    out << "Users:\n";
    for (const SchemaUserInfo& user : info.users) {
        QStringList notes;
        // The administrator is recognised by user ID 1, as in infoJson, and not by the full-access
        // flag, which is a separate note. User 1 with full access who is active gets
        // "(administrator, full access, active)".
        if (user.idUser == 1)
            notes << "administrator";
        if (user.fullAccess)
            notes << "full access";
        // One of the two words is always added, so the parentheses are never empty.
        notes << (user.active ? "active" : "inactive");
        out << "  " << user.idUser << " " << user.name << " (" << notes.join(", ") << ")\n";
    }
    out << "Rows:\n";
    // Names are padded to 14 characters but not cut; a longer one moves its own count to the
    // right.
    for (const SchemaTableCount& table : info.tables)
        out << "  " << table.table.leftJustified(14) << " " << table.rows << "\n";
}

}  // namespace

QString InfoUsageText() {
    return QStringLiteral(
        "Usage: kivosync-cli info DB [--upgrade] [--json]\n"
        "  DB is a local file (path.kivo) or host:/path on a Firebird server; for a server the\n"
        "  login and password are taken from KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD.\n"
        "  Nothing is written to the database. A database of an older schema version is named as\n"
        "  one that needs an upgrade; --upgrade upgrades it first (as its administrator, with the\n"
        "  data password from KIVOSYNC_DATA_PASSWORD when it is enciphered). A local file is\n"
        "  upgraded on a copy that replaces it when the upgrade has succeeded; the file as it\n"
        "  was stays beside it (name.backup_convert_yyyymmdd_hhnn.kivo.bak). A server database\n"
        "  is upgraded only when nobody else is connected, after a backup on the server.\n"
        "  --json prints one JSON object.\n");
}

// Reads the facts first and prints them last. With --upgrade and an older schema, the database is
// upgraded in between and read a second time, so the output describes it as it is afterwards.
int runInfo(const QStringList& args) {
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("info", args, parsed))
        return *end;
    const bool json = parsed.has("--json");
    const bool upgrade = parsed.has("--upgrade");
    if (parsed.positional.size() > 1)
        return usageError("info", "info takes one database", jsonAsked);
    const QString descriptor = parsed.positional.value(0);
    if (descriptor.isEmpty())
        return usageError("info", "the database to describe is missing", jsonAsked);

    // Declared outside the try block because the printing after it needs both values.
    SchemaInfo info;
    QString upgradedFrom;
    try {
        prepareRuntime();
        QString login;
        QString password;
        QString reason;
        if (!serverCredentials(descriptor, login, password, reason))
            return failed(reason, json);
        const PromptVariables variables = PromptVariables::withSuffix({});
        TerminalScope terminal(variables);
        // Each call uses a TDB of its own and closes it before returning. The upgrade below relies
        // on that: a server database is upgraded only while nobody else is connected, and this
        // command's own reading connection would count.
        const auto read = [&] {
            terminal.show(QString("Opening %1").arg(descriptor));
            TDB db;
            // The login is empty for a database that needs none, and then no credentials are
            // added. They must be in the parameters before Open.
            if (!login.isEmpty())
                db.DBParams() << "User_Name=" + login << "Password=" + password;
            db.Open(descriptor);
            terminal.show(QString("Reading %1").arg(descriptor));
            SchemaInfo result = ReadSchemaInfo(db);
            db.Close();
            terminal.hide();
            return result;
        };
        info = read();
        // Only an older schema is upgraded. For a current, newer or unknown one --upgrade has no
        // effect and the facts are printed with their state. After a signal no upgrade is begun,
        // and the test behind the try block ends the command as cancelled.
        if (upgrade && info.state() == TSchemaState::Older && !CancelSignals::received()) {
            // The consent has to be given before openDatabase, because the upgrade takes place
            // while the database is being opened.
            upgrade::SetUpgradeConsent(upgrade::TUpgradeConsent::Given);
            TDatabase db;
            // A copy, since openDatabase may replace the name it is given, while `descriptor` is
            // still needed for the second reading and the output.
            QString name = descriptor;
            if (!openDatabase(db, name, "DB", variables, terminal, reason))
                return failed(reason, json);
            db.CloseQuietly();
            // Saved before the next line overwrites `info`; afterwards the old version would be
            // lost.
            upgradedFrom = info.versionText();
            info = read();
        }
    } catch (const std::exception& e) {
        if (CancelSignals::received())
            return cancelled(json);
        return failed(DescribeOpenFailure(e, descriptor), json);
    }
    // Catches a signal that raised no exception, including one that kept the upgrade from
    // starting. Nothing has been printed on standard output yet, so the cancelled outcome stays
    // the only JSON object.
    if (CancelSignals::received())
        return cancelled(json);
    if (json)
        printJson(infoJson(descriptor, info, upgradedFrom));
    else
        printInfoText(descriptor, info, upgradedFrom);
    return exitOk;
}

}  // namespace kivo::cli
