// kivosync-cli create DB: a new, empty database of the current schema.

#include "cli/CliCommand.h"
#include "cli/CliCommands.h"
#include "cli/TerminalScope.h"
#include "db/AnsiCodec.h"
#include "db/CryptoAlgorithmNames.h"
#include "db/DatabaseEncipherer.h"
#include "db/NewDatabase.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"
#include "shell/SecretWipe.h"

#include <QTextStream>
#include <optional>

namespace kivo::cli {

namespace {}  // namespace

// The cipher names come from the same list as the usage error in runCreate and the completion
// words, so the three agree.
QString CreateUsageText() {
    QString text;
    QTextStream(&text) << "Usage: kivosync-cli create DB [--cipher NAME] [--json]\n"
                          "  DB is a new local file (path.kivo) or host:/path on a Firebird server.\n"
                          "  For a server, the login and password are taken from the environment variables\n"
                          "  KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD (never from the command line).\n"
                          "  --cipher NAME enciphers the contents with the data password in KIVOSYNC_DATA_PASSWORD;\n"
                          "  NAME is one of: "
                       << cryptoAlgorithmShortNames().join(", ")
                       << "\n"
                          "  --json prints the outcome as one JSON object.\n"
                          "  The database gets its name only once it is complete; an interrupted create leaves\n"
                          "  nothing under that name.\n";
    return text;
}

int runCreate(const QStringList& args) {
    // Taken from the raw arguments for the usage errors; from the try block on, `json` from the
    // parsed options decides the form of the output.
    const bool jsonAsked = args.contains("--json");
    CliArguments parsed;
    if (const auto end = ReadCommandArguments("create", args, parsed))
        return *end;
    const bool json = parsed.has("--json");
    std::optional<TABSCryptoAlgorithm> cipher;
    if (parsed.has("--cipher")) {
        // An unknown cipher name ends the command as a usage error (status 2) before the
        // environment is read or a database is touched.
        cipher = cryptoAlgorithmFromName(parsed.value("--cipher"));
        if (!cipher)
            return usageError("create", "--cipher needs one of: " + cryptoAlgorithmShortNames().join(", "), jsonAsked);
    }
    if (parsed.positional.size() > 1)
        return usageError("create", "create takes one database", jsonAsked);
    const QString descriptor = parsed.positional.value(0);
    if (descriptor.isEmpty())
        return usageError("create", "the database to create is missing", jsonAsked);

    try {
        prepareRuntime();
        QString login;
        QString password;
        QString reason;
        if (!serverCredentials(descriptor, login, password, reason))
            return failed(reason, json);
        // The data password is checked before anything is created.
        QString dataPassword = qEnvironmentVariable("KIVOSYNC_DATA_PASSWORD");
        // The variable is read in any case but matters only with --cipher; without it the database
        // is created in plain even when a data password is set.
        if (cipher && dataPassword.isEmpty())
            return failed("--cipher needs the data password in KIVOSYNC_DATA_PASSWORD", json);
        if (cipher && !isAnsiRepresentable(dataPassword))
            return failed("the data password may only hold Western European letters, digits and signs", json);

        TerminalScope terminal(PromptVariables::withSuffix({}));
        terminal.show(QString("Creating %1").arg(descriptor));
        // Filled inside the callback, the only place where the new database is at hand, and
        // reported after the creation has finished.
        int32_t id = 0;
        // A database meant to be enciphered is enciphered before it gets its name: it is never
        // there in plain.
        CreateNewDatabase(descriptor, login, password, [&](TDB& db) {
            id = db.idDB();
            if (cipher)
                EncipherDatabase(db, dataPassword, *cipher);
        });
        wipe(dataPassword);
        wipe(password);
        terminal.hide();
        // The version is packed into one number: the low four bits hold the minor part, the bits
        // above them the major part. For example 0x35 (53) gives 53 >> 4 = 3 and 53 & 15 = 5,
        // printed as "3.5". The minor part therefore ranges from 0 to 15.
        const QString schema = QString("%1.%2").arg(kCurrentDBVersion >> 4).arg(kCurrentDBVersion & 0xF);
        if (json) {
            QJsonObject result{
                {"outcome", "finished"}, {"database", descriptor}, {"schemaVersion", schema}, {"databaseId", int(id)}};
            if (cipher)
                result.insert("cipher", cryptoAlgorithmShortName(*cipher));
            printJson(result);
        } else {
            QTextStream out(stdout);
            out << "Created " << descriptor << " (schema " << schema << ", database ID " << id;
            if (cipher)
                out << ", contents enciphered with " << cryptoAlgorithmShortName(*cipher);
            out << ")\n";
        }
        // A signal that arrives without making the creation throw does not change the result: the
        // database exists by now, so the run counts as finished.
        return exitOk;
    } catch (const EKivoCancelled&) {
        return cancelled(json);
    } catch (...) {
        // A signal can also surface as some other error from the work it interrupted. Asking for
        // the signal first makes that status 3 instead of 1.
        if (CancelSignals::received())
            return cancelled(json);
        // currentErrorText takes no argument and describes the exception being handled, so it has
        // to be called inside this handler.
        return failed(currentErrorText(), json);
    }
}

}  // namespace kivo::cli
