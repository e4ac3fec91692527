// kivosync-cli create --cipher: the new database is enciphered with the data password from the
// environment, and nothing is created when the option cannot be honoured.

#include "CliProcess.h"
#include "TestEnv.h"
#include "db/CryptoAlgorithmNames.h"
#include "db/PasswordHash.h"
#include "db/TDB.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcessEnvironment>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs the create command with a given data password and judges it by exit code, output and what
// is on disk. The successful case also opens the new file with TDB and reads its stored
// parameters, so the command's own message is not the only evidence.
CliRun create(const QStringList& args, const QString& dataPassword) {
    QProcessEnvironment environment = cliEnvironment();
    // A null password leaves the variable unset, as cliEnvironment() removed the caller's; an
    // empty one sets it to "". Testing isEmpty() here would merge the two cases.
    if (!dataPassword.isNull())
        environment.insert("KIVOSYNC_DATA_PASSWORD", dataPassword);
    return runCli(QStringList{"create"} + args, environment);
}

TEST(CreateCipherCommandTest, EnciphersTheNewDatabase) {
    TempFolder folder;
    const QString name = folder.file("secret.kivo");
    const CliRun run = create({name, "--cipher", "twofish128"}, "open sesame");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Named the way --cipher takes it, never by an internal name.
    EXPECT_TRUE(run.out.contains("enciphered with twofish128")) << run.out.toStdString();
    // Internal cipher names start with "cra", as in craTwofish_128.
    EXPECT_FALSE(run.out.contains("cra")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("open sesame"));
    EXPECT_FALSE(run.err.contains("open sesame"));

    TDB db;
    db.Open(name);
    // The hash is computed here from the same text, which shows that the password arrived
    // unchanged.
    EXPECT_EQ(db.ReadFieldAsInt64("select PasswordHash from DBParams"), GetPasswordHash("open sesame"));
    EXPECT_EQ(db.ReadFieldAsInteger("select CryptoAlg from DBParams"), int(TABSCryptoAlgorithm::craTwofish_128));
}

TEST(CreateCipherCommandTest, RefusalsCreateNothing) {
    TempFolder folder;
    struct Case {
        QStringList args;
        QString dataPassword;  // null: not set
        int exitCode;
    };
    const QString name = folder.file("never.kivo");
    // Exit code 2 stands for a wrong command line, 1 for a valid one whose password is unset,
    // empty or not encodable.
    const Case cases[] = {
        {{name, "--cipher", "rot13"}, "pw", 2},
        {{name, "--cipher"}, "pw", 2},
        {{name, "--cipher", "aes128"}, QString(), 1},
        {{name, "--cipher", "aes128"}, "", 1},
        {{name, "--cipher", "aes128"}, QString::fromUtf8("\xe2\x98\x83"), 1},  // no Windows-1252 byte
    };
    for (const Case& c : cases) {
        const CliRun run = create(c.args, c.dataPassword);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        // The cases share one name, so the check follows every run, before a leftover could affect
        // the next.
        EXPECT_FALSE(QFile::exists(name));
    }
}

}  // namespace
