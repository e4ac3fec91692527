// The built kivosync-cli: "create" makes a new database or refuses clearly, "info" describes one.

#include "CliProcess.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/TDB.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace kivo;
using namespace kivo::test;

TEST(CreateCommandTest, CreatesALocalDatabaseThatInfoDescribes) {
    TempFolder folder;
    const QString name = folder.file("new.kivo");
    const CliRun created = runCli({"create", name});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(QFile::exists(name));

    TDB db;
    db.Open(name);
    // The ID is read from the file itself and serves as the reference for what both create and
    // info print.
    const int32_t id = db.idDB();
    // Two messages in a folder: info counts them with the other rows.
    db.ExecWriteSQL(1, "insert into MailAccounts (idAccount,Name) values (5,'account')", false);
    // Rows go in from the top down: account 5, then folder 7 that names it, then two messages that
    // name folder 7.
    db.ExecWriteSQL(1, "insert into MailFolders (idFolder,idAccount,Name) values (7,5,'Inbox')", false);
    db.ExecWriteSQL(1, "insert into MessageView (idMessage,idFolder) values (7000001,7)", false);
    db.ExecWriteSQL(1, "insert into MessageView (idMessage,idFolder) values (7000002,7)", false);
    db.Close();
    EXPECT_TRUE(created.out.contains(QString("database ID %1").arg(id))) << created.out.toStdString();

    const CliRun info = runCli({"info", name});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Schema version: 7.2 (sub-version 0)")) << info.out.toStdString();
    // The line break belongs to the expected text: without it, ID 12 would also be found in a
    // printed 123.
    EXPECT_TRUE(info.out.contains(QString("Database ID: %1\n").arg(id))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("Enciphered: no")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("  1 SYSDBA (administrator, full access, active)")) << info.out.toStdString();
    // The pattern allows any column width but fixes the whole count, since a space must come
    // before the number and a line break after it. A count of 110 or 100 would not match 10.
    EXPECT_TRUE(info.out.contains(QRegularExpression("\\n  CATEGORIES +10\\n"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression("\\n  CONTACTS +0\\n"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QRegularExpression("\\n  MESSAGES +2\\n"))) << info.out.toStdString();
}

// Both refusals are failures of a well-formed command, so they end with status 1, not the 2 that
// bad arguments give. The existing file holds known bytes so that truncating or overwriting it
// would show.
TEST(CreateCommandTest, RefusesAnExistingFileAndAMissingFolder) {
    TempFolder folder;
    const QString existing = folder.file("there.kivo");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    struct Case {
        QString path, message;
    } cases[] = {
        {existing, "already exists"},
        {folder.file("no/such/folder/x.kivo"), "does not exist"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli({"create", c.path});
        EXPECT_EQ(run.exitCode, 1) << c.path.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
    // The file is read back after the runs, because an error message alone would not prove that
    // its content survived.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

// Covers too few names, too many names and an unknown option, for both commands. Status 2 sets
// these apart from a command that was understood but failed.
TEST(CreateCommandTest, RejectsBadArguments) {
    TempFolder folder;
    for (const QStringList& args : {QStringList{"create"}, QStringList{"create", "a.kivo", "b.kivo"},
                                    QStringList{"create", "--bogus", folder.file("a.kivo")}, QStringList{"info"},
                                    QStringList{"info", "a.kivo", "b.kivo"}}) {
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        // One line that says what is wrong and where help is.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("--help")) << run.err.toStdString();
        // The complaint belongs on standard error; a script reading standard output gets nothing
        // to mistake for a result.
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The case with the unknown option is the one that names this path, so its absence shows that
    // the option was rejected before anything was created.
    EXPECT_FALSE(QFile::exists(folder.file("a.kivo")));
}

TEST(InfoCommandTest, ReportsTheCipherOfAnEncipheredDatabase) {
    TempFolder folder;
    const QString name = folder.file("secret.kivo");
    NewLocalDatabase(name);
    {
        TDB db;
        db.Open(name);
        // Only the parameter row is changed; no data is enciphered. The test therefore covers how
        // info reads the row, with CryptoAlg 1 shown as aes256, and info is given no password for
        // it.
        db.ExecWriteSQL(1, "update DBParams set PasswordHash=-1234567890123,CryptoAlg=1", false);
        db.Close();
    }
    const CliRun info = runCli({"info", name});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Enciphered: yes (aes256)")) << info.out.toStdString();
}

// The argument count is right and only the file is absent, so the status is 1 rather than 2.
TEST(InfoCommandTest, FailsClearlyForAMissingFile) {
    TempFolder folder;
    const CliRun run = runCli({"info", folder.file("none.kivo")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("does not exist")) << run.err.toStdString();
}

// Three attempts use one database name: without a login, with a wrong password, then with the
// right one. The last can succeed only if the failed ones left nothing in its way.
TEST(CreateCommandServerTest, CreatesWithTheLoginFromTheEnvironment) {
    KIVO_REQUIRE_TEST_SERVER(server);
    auto remote = server.newFolder();
    const QString name = server.descriptor(*remote, "cli.kivo");

    QProcessEnvironment environment = cliEnvironment();
    // This relies on cliEnvironment() supplying no login; the error must then name the variable to
    // set.
    const CliRun withoutLogin = runCli({"create", name}, environment);
    EXPECT_EQ(withoutLogin.exitCode, 1);
    EXPECT_TRUE(withoutLogin.err.contains("KIVOSYNC_LOGIN")) << withoutLogin.err.toStdString();

    environment.insert("KIVOSYNC_LOGIN", server.login);
    environment.insert("KIVOSYNC_PASSWORD", server.password + "-wrong");
    EXPECT_EQ(runCli({"create", name}, environment).exitCode, 1);

    // Inserting under the same key replaces the wrong password, while the login set above stays.
    environment.insert("KIVOSYNC_PASSWORD", server.password);
    const CliRun created = runCli({"create", name}, environment);
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const CliRun info = runCli({"info", name}, environment);
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    // User 1 is here the login that created the database, listed in upper case, where the local
    // database lists SYSDBA.
    EXPECT_TRUE(info.out.contains("  1 " + server.login.toUpper() + " (administrator")) << info.out.toStdString();
    // The password never appears in what the program prints.
    EXPECT_FALSE((created.out + created.err + info.out + info.err).contains(server.password));
}
