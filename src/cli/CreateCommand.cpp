// kivosync-cli create DB: a new, empty database of the current schema.

#include "cli/CliCommand.h"
#include "db/AnsiCodec.h"
#include "db/CryptoAlgorithmNames.h"
#include "db/DatabaseEncipherer.h"
#include "db/NewDatabase.h"
#include "db/TDB.h"

#include <QFile>
#include <QTextStream>
#include <optional>

namespace kivo::cli {

namespace {

void printCreateUsage(QTextStream& err) {
    err << "Usage: kivosync-cli create DB [--cipher NAME]\n"
           "  DB is a new local file (path.kivo) or host:/path on a Firebird server.\n"
           "  For a server, the login and password are taken from the environment variables\n"
           "  KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD (never from the command line).\n"
           "  --cipher NAME enciphers the contents with the data password in KIVOSYNC_DATA_PASSWORD;\n"
           "  NAME is one of: "
        << cryptoAlgorithmShortNames().join(", ") << "\n";
}

}  // namespace

int runCreate(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString descriptor;
    std::optional<TABSCryptoAlgorithm> cipher;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == "--help" || arg == "-h") {
            printCreateUsage(out);
            return exitOk;
        }
        if (arg == "--cipher") {
            cipher = i + 1 < args.size() ? cryptoAlgorithmFromName(args.at(++i)) : std::nullopt;
            if (!cipher) {
                err << "kivosync-cli: --cipher needs one of: " << cryptoAlgorithmShortNames().join(", ") << "\n";
                return exitUsage;
            }
            continue;
        }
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
    // The data password is checked before anything is created.
    const QString dataPassword = qEnvironmentVariable("KIVOSYNC_DATA_PASSWORD");
    if (cipher && dataPassword.isEmpty()) {
        err << "kivosync-cli: --cipher needs the data password in KIVOSYNC_DATA_PASSWORD\n";
        return exitFailed;
    }
    if (cipher && !isAnsiRepresentable(dataPassword)) {
        err << "kivosync-cli: the data password may only hold Western European letters, digits and signs\n";
        return exitFailed;
    }
    int32_t id = 0;
    // A database meant to be enciphered is enciphered before it gets its name: it is never there
    // in plain.
    CreateNewDatabase(descriptor, login, password, [&](TDB& db) {
        id = db.idDB();
        if (cipher)
            EncipherDatabase(db, dataPassword, *cipher);
    });
    out << "Created " << descriptor << " (schema 7.2, database ID " << id;
    if (cipher)
        out << ", contents enciphered with " << cryptoAlgorithmName(*cipher);
    out << ")\n";
    return exitOk;
}

}  // namespace kivo::cli
