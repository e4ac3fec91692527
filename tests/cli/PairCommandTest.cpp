// The built kivosync-cli with named pairs: "pair add" names a pair that "sync @NAME" runs with its
// options under the command line's, "pairs" lists it, "pair remove" takes it away; a run as the
// daily timer starts it asks nobody and waits for nothing, a missing password fails it with a line
// that says how to remember one, and "pair remember" does; two runs of one pair (or on one
// database) never overlap, and the lock of a killed run is taken over.

#include "CliProcess.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/TDB.h"
#include "shell/CommentedIniFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace kivo;
using namespace kivo::test;

namespace {

QJsonObject jsonOf(const CliRun& run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

QString kindState(const QJsonObject& summary, const QString& key) {
    for (const QJsonValue& v : summary["kinds"].toArray())
        if (v.toObject()["kind"].toString() == key)
            return v.toObject()["state"].toString();
    return {};
}

void execOn(const QString& file, const QString& sql) {
    TDB db;
    db.Open(file);
    db.ExecWriteSQL(1, sql, false);
    db.Close();
}

// Two databases, a configuration folder and a state folder of their own.
class PairCommandTest : public TwoLocalDatabasesTest {
protected:
    CliRun cli(const QStringList& args, QProcessEnvironment env = {}) {
        return runCli(args, env.isEmpty() ? environment() : env);
    }
    // No session bus: the passwords a test remembers go under the key file of its own folder, never
    // into the keyring of the person running the tests.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = cliEnvironment(config.path(), state.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivosync-test-bus");
        return env;
    }
    // A new database enciphered with `password`.
    QString encipheredDatabase(const QString& name, const QString& password) {
        const QString path = folder.file(name);
        QProcessEnvironment env = environment();
        env.insert("KIVOSYNC_DATA_PASSWORD", password);
        const CliRun made = cli({"create", path, "--cipher", "aes128"}, env);
        EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
        return path;
    }
    // The runs the log lists.
    QJsonArray loggedRuns() {
        const CliRun listed = cli({"log", "--json"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        return jsonOf(listed)["runs"].toArray();
    }

    TempFolder config;
    TempFolder state;
};

}  // namespace

TEST_F(PairCommandTest, APairRunsByNameWithItsOptionsUnderTheCommandLines) {
    CliRun run = cli({"pair", "add", "laptop", one, two, "--kinds", "contacts", "--to2", "--no-private"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("systemctl --user enable --now kivosync-sync@laptop.timer")) << run.out.toStdString();
    EXPECT_EQ(cli({"pair", "add", "Laptop", one, two}).exitCode, 1) << "names are compared without regard to case";
    EXPECT_EQ(cli({"pair", "add", "lap top", one, two}).exitCode, 2);
    EXPECT_EQ(cli({"pair", "add", "other", one}).exitCode, 2);
    EXPECT_EQ(cli({"pair", "add", "other", one, two, "--login1", "ANN"}).exitCode, 2) << "DB1 is no server database";
    EXPECT_EQ(cli({"pair", "remove", "laptop", "--kinds", "notes"}).exitCode, 2);

    run = cli({"pairs", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonArray pairs = jsonOf(run)["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 1) << run.out.toStdString();
    const QJsonObject listed = pairs[0].toObject();
    EXPECT_EQ(listed["name"].toString(), "laptop");
    EXPECT_EQ(listed["db1"].toString(), QFileInfo(one).absoluteFilePath());
    EXPECT_EQ(listed["direction"].toInt(), 1);
    EXPECT_EQ(listed["kinds"].toArray(), QJsonArray{"contacts"});
    EXPECT_FALSE(listed["includePrivate"].toBool());
    EXPECT_FALSE(listed["remembered"].toBool());

    // The pair's options, from wherever the run starts.
    QProcessEnvironment elsewhere = environment();
    run = runCli({"sync", "@laptop", "--json"}, elsewhere);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonObject summary = jsonOf(run);
    EXPECT_EQ(summary["direction"].toInt(), 1);
    EXPECT_EQ(kindState(summary, "contacts"), "done");
    EXPECT_EQ(kindState(summary, "todos"), "notSelected");
    // What the command line says wins.
    run = cli({"sync", "@laptop", "--kinds", "todos", "--both-ways", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    summary = jsonOf(run);
    EXPECT_EQ(summary["direction"].toInt(), 3);
    EXPECT_EQ(kindState(summary, "contacts"), "notSelected");
    EXPECT_NE(kindState(summary, "todos"), "notSelected");
    const QJsonArray runs = loggedRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].toObject()["pair"].toString(), "laptop");

    run = cli({"pair", "remove", "laptop"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({"sync", "@laptop"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("there is no pair 'laptop'")) << run.err.toStdString();
    EXPECT_TRUE(readFileBytes(config.file("kivosync/pairs.ini")).startsWith("# The named pairs of kivosync"))
        << "the file's own comment stays";
}

// The daily timer's command: no terminal to ask on, standard input a pipe nobody writes to. The
// run's question is answered no and refuses its kind (exit status 4), nothing waits.
TEST_F(PairCommandTest, AScheduledRunRefusesWhatNeedsAPersonAndWaitsForNothing) {
    ASSERT_EQ(cli({"pair", "add", "laptop", one, two}).exitCode, 0);
    for (int i = 0; i < 3; ++i)
        execOn(one, QStringLiteral("insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
                                   "values(%1,'2010-01-01','Mine %1',5,%2)")
                        .arg(800 + i)
                        .arg(30 + i));
    ASSERT_EQ(cli({"sync", "@laptop", "--quiet"}).exitCode, 0);
    execOn(two, "delete from Categories where idCategory>=100");

    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(KIVOSYNC_CLI_PATH, {"sync", "@laptop", "--quiet"});  // its standard input stays open
    ASSERT_TRUE(process.waitForFinished(300000));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 4) << err.toStdString();
    EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    EXPECT_TRUE(err.contains("Categories not synchronised")) << err.toStdString();
    const QJsonArray runs = loggedRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].toObject()["outcome"].toString(), "finished");
}

TEST_F(PairCommandTest, AMissingPasswordFailsSayingHowToRememberItAndRememberedOnesAreUsed) {
    const QString vault = encipheredDatabase("vault.kivo", "data secret");
    ASSERT_EQ(cli({"pair", "add", "vault", one, vault}).exitCode, 0);

    CliRun run = cli({"sync", "@vault", "--quiet"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.count('\n'), 1) << "one line for the journal: " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("KIVOSYNC_DATA_PASSWORD2")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("'kivosync-cli pair remember vault'")) << run.err.toStdString();
    QJsonArray runs = loggedRuns();
    ASSERT_EQ(runs.size(), 1) << "the failed run is in the log";
    EXPECT_EQ(runs[0].toObject()["pair"].toString(), "vault");
    EXPECT_EQ(runs[0].toObject()["outcome"].toString(), "failed");
    EXPECT_TRUE(runs[0].toObject()["error"].toString().contains("pair remember vault"));

    // Remembered from the environment, as a script would; then the run needs nobody.
    QProcessEnvironment env = environment();
    env.insert("KIVOSYNC_DATA_PASSWORD2", "data secret");
    run = cli({"pair", "remember", "vault"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("DB2 the data password")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("enciphered under a key file")) << run.out.toStdString();
    for (const char* file : {"kivosync/pairs.ini", "kivosync/secrets.ini"})
        EXPECT_FALSE(readFileBytes(config.file(file)).contains("data secret")) << file;
    run = cli({"sync", "@vault", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << run.out.toStdString() << run.err.toStdString();
    run = cli({"pairs"});
    EXPECT_TRUE(run.out.contains("passwords remembered")) << run.out.toStdString();

    // A wrong remembered password is tried once and said so.
    env.insert("KIVOSYNC_DATA_PASSWORD2", "wrong");
    ASSERT_EQ(cli({"pair", "remember", "vault"}, env).exitCode, 1) << "a password that opens nothing is kept out";
    ASSERT_EQ(cli({"sync", "@vault", "--quiet"}).exitCode, 0) << "the right one stays remembered";
}

TEST_F(PairCommandTest, TwoRunsOfOnePairNeverOverlapAndAKilledRunsLockIsTakenOver) {
    const QString vault = encipheredDatabase("vault.kivo", "data secret");
    ASSERT_EQ(cli({"pair", "add", "vault", one, vault}).exitCode, 0);

    // The first run waits at the question for the data password, holding the pair and both
    // databases.
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    QProcess first;
    first.setProcessEnvironment(environment());
    first.setStandardInputFile(terminal.slavePath());
    first.start(KIVOSYNC_CLI_PATH, {"sync", "@vault"});
    ASSERT_TRUE(first.waitForStarted());
    QString err;
    ASSERT_TRUE(waitForError(first, err, "Data password for")) << err.toStdString();

    CliRun second = cli({"sync", "@vault"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(
        QStringLiteral("a synchronisation of the pair 'vault' is already running (process %1)").arg(first.processId())))
        << second.err.toStdString();
    CliRun same = cli({"sync", one, two});
    EXPECT_EQ(same.exitCode, 1);
    EXPECT_TRUE(same.err.contains(
        QStringLiteral("a synchronisation of %1 is already running").arg(QFileInfo(one).absoluteFilePath())))
        << same.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the second runs did not wait for the first";
    EXPECT_EQ(cli({"sync", two, folder.file("other.kivo")}).err.count("already running"), 0)
        << "another database is not locked";

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGKILL), 0);
    ASSERT_TRUE(first.waitForFinished(300000));
    QProcessEnvironment env = environment();
    env.insert("KIVOSYNC_DATA_PASSWORD2", "data secret");
    const CliRun after = cli({"sync", "@vault", "--json"}, env);
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(jsonOf(after)["outcome"].toString(), "finished");
}

// A pair with a database on the server: "pair remember" keeps the login that opened it with the
// pair and the password out of its file; the run then needs neither the environment nor a terminal.
using PairCommandServerTest = PairCommandTest;

TEST_F(PairCommandServerTest, ServerPasswordsAreRememberedAndTheLoginKeptWithThePair) {
    KIVO_REQUIRE_TEST_SERVER(server);
    auto serverFolder = server.newFolder();
    const QString remote = NewServerDatabase(server, *serverFolder, "remote.kivo");
    ASSERT_EQ(cli({"pair", "add", "office", one, remote}).exitCode, 0);
    CliRun run = cli({"sync", "@office", "--quiet"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("KIVOSYNC_PASSWORD2") && run.err.contains("pair remember office"))
        << run.err.toStdString();

    QProcessEnvironment env = environment();
    env.insert("KIVOSYNC_LOGIN2", server.login);
    env.insert("KIVOSYNC_PASSWORD2", server.password);
    run = cli({"pair", "remember", "office"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("DB2 the server password")) << run.out.toStdString();
    CommentedIniFile pairs;
    ASSERT_EQ(pairs.load(config.file("kivosync/pairs.ini")), CommentedIniFile::LoadResult::Loaded);
    QStringList keys = pairs.keys("office");
    keys.sort();
    EXPECT_EQ(keys, QStringList({"DB1", "DB2", "Delete", "Direction", "Kinds", "Login2", "Private"}))
        << "no password among them";
    EXPECT_EQ(pairs.value("office", "Login2"), server.login.toUpper());
    EXPECT_FALSE(readFileBytes(config.file("kivosync/secrets.ini")).contains(server.password.toUtf8()));

    run = cli({"sync", "@office", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << run.out.toStdString() << run.err.toStdString();
}
