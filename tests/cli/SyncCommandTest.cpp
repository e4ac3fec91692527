// The built kivosync-cli running "sync" on real databases: exit statuses, the summary, the
// credentials of each side, the mass-deletion guard and cancellation by SIGTERM.

#include "CliProcess.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/BackupRestore.h"
#include "db/TDB.h"
#include "db/TSQL.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs the sync command as a separate process on two databases and checks its exit status, both
// output streams and the rows it left. Test rows are written and counted over direct connections
// that open and close around a single statement, so none is held while the command runs. Within a
// test the runs build on each other: what one run synchronised decides what the next sees as new,
// changed or deleted. The statuses expected are 0 finished, 1 failed, 2 wrong usage, 3 cancelled
// and 4 a kind refused. Tests that need a question or a typed password start the process
// themselves, with a pseudo terminal as its standard input.
CliRun runSync(const QStringList& args, const QProcessEnvironment& env = cliEnvironment()) {
    return runCli(QStringList{"sync"} + args, env);
}

// Searches the "kinds" array for the entry whose "kind" equals the key. A kind that is not listed
// gives an empty object, whose "state" reads as an empty string, so a check of the state fails
// instead of crashing.
QJsonObject kindOf(const QJsonObject& summary, const QString& key) {
    for (const QJsonValue& v : summary["kinds"].toArray())
        if (v.toObject()["kind"].toString() == key)
            return v.toObject();
    return {};
}

// Executes one statement on a connection of its own. The login parameters have to be in place
// before Open; with an empty login none are set, which is how the local databases are opened.
void execOn(const QString& descriptor, const QString& sql, const QString& login = {}, const QString& password = {}) {
    TDB db;
    if (!login.isEmpty())
        db.DBParams() = QStringList{"User_Name=" + login, "Password=" + password};
    db.Open(descriptor);
    db.ExecWriteSQL(1, sql, false);
    db.Close();
}

// Reads one integer over a connection set up as in execOn. The value is taken before Close and
// returned after it, so no connection outlives the call.
int countOn(const QString& descriptor, const QString& sql, const QString& login = {}, const QString& password = {}) {
    TDB db;
    if (!login.isEmpty())
        db.DBParams() = QStringList{"User_Name=" + login, "Password=" + password};
    db.Open(descriptor);
    const int n = db.ReadFieldAsInteger(sql);
    db.Close();
    return n;
}

using SyncCommandTest = TwoLocalDatabasesTest;

}  // namespace

// The five lists are: no database, one database, both one-way directions at once, a kind that is
// not accepted, and a password given as an argument.
TEST_F(SyncCommandTest, UsageErrorsExitWithTwo) {
    const QStringList bad[] = {
        {}, {one}, {one, two, "--to1", "--to2"}, {one, two, "--kinds", "calendar"}, {one, two, "--password", "x"}};
    for (const QStringList& args : bad) {
        const CliRun run = runSync(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        // Exactly one line break means the error is a single line that points to the help, not the
        // whole usage text.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("kivosync-cli sync: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("'kivosync-cli sync --help'")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Asking for help is no error: the status is 0 and the text goes to standard output, where the
    // errors above must leave nothing.
    const CliRun help = runSync({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("KIVOSYNC_PASSWORD2"));
}

TEST_F(SyncCommandTest, SynchronisesAndPrintsTheSummary) {
    // The row exists in DB1 alone, so the run has exactly one category to copy and the count below
    // can be exact.
    execOn(one,
           "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
           "values(777,'2010-01-01','Errands',5,20)");
    const CliRun run = runSync({one, two, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // All of standard output has to parse as one JSON document. With any other text around it the
    // parse gives an empty object and the checks below fail.
    const QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(summary["outcome"].toString(), "finished");
    EXPECT_EQ(kindOf(summary, "categories")["state"].toString(), "done");
    // The counts under "db2" are writes into the second database: the row inserted into DB1 shows
    // up as one copy there.
    EXPECT_EQ(kindOf(summary, "categories")["db2"].toObject()["copied"].toInt(), 1);
    EXPECT_EQ(kindOf(summary, "contacts")["state"].toString(), "done");
    // A kind that was not synchronised is still listed, with a state that says why.
    EXPECT_EQ(kindOf(summary, "notes")["state"].toString(), "notBuilt");
    // The reported count is checked against the database itself, since a summary could claim a
    // copy that was never stored.
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Errands'"), 1);

    // Text form; the second run has nothing to do.
    const CliRun again = runSync({one, two});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("Synchronisation finished.\n")) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains("Categories: no changes")) << again.out.toStdString();
}

TEST_F(SyncCommandTest, OptionsReachTheRun) {
    execOn(two,
           "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
           "values(778,'2010-01-01','Only in two',5,20)");
    // A category both have, so that deleting the other one is not a deletion of every one.
    for (const QString& side : {one, two})
        execOn(side,
               "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
               "values(779,'2010-01-01','Shared',6,21)");
    // No kinds: categories are not synchronised.
    CliRun run = runSync({one, two, "--json", "--kinds", ""});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(kindOf(summary, "categories")["state"].toString(), "notSelected");
    // Users are synchronised even with an empty list of kinds, so an empty list does not mean that
    // the run does nothing.
    EXPECT_EQ(kindOf(summary, "users")["state"].toString(), "done");
    // ">>" without deletions leaves DB2's own category alone.
    run = runSync({one, two, "--json", "--to2", "--no-delete", "--kinds", "tasks"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The option --to2 appears in the summary as direction 1.
    EXPECT_EQ(summary["direction"].toInt(), 1);
    // Two counts are needed: 1 in DB2 shows that nothing was deleted there, 0 in DB1 that a
    // one-way run copies nothing back.
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Only in two'"), 1);
    EXPECT_EQ(countOn(one, "select count(*) from Categories where Name='Only in two'"), 0);
    // ">>" with deletions removes it.
    run = runSync({one, two, "--to2", "--kinds", "tasks"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Only "tasks" was selected, yet the category is gone: categories go along with tasks.
    // 'Shared' is in both databases and stays, so the guard does not refuse this deletion and the
    // status is 0.
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Only in two'"), 0);
}

// A missing file is a failed run, status 1, not wrong usage, status 2. The message has to tell
// which of the two sides failed, and no summary is printed.
TEST_F(SyncCommandTest, ADatabaseThatCannotBeOpenedFails) {
    const CliRun run = runSync({one, folder.file("missing.kivo")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DB2")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

// A backup file given instead of a database is restored and the run writes into the restored
// database: the log names that one, so that restore-item writes where the run wrote (and does not
// restore the backup once more).
TEST_F(SyncCommandTest, ARunOnABackupFileLogsTheRestoredDatabase) {
    const QString backup = folder.file("one.fbk");
    BackupDatabase(one, backup, {}, {});
    TempFolder state;
    // Both commands get this environment with its fresh state folder, so the log command finds the
    // run that sync recorded and the expected number of runs is exactly one.
    const QProcessEnvironment env = cliEnvironment({}, state.path());
    const CliRun run = runSync({backup, two, "--json"}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const CliRun listed = runCli({"log", "--json"}, env);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray runs = QJsonDocument::fromJson(listed.out.toUtf8()).object()["runs"].toArray();
    ASSERT_EQ(runs.size(), 1) << listed.out.toStdString();
    // Restoring one.fbk creates one_restored.kivo in the same folder. The log holds absolute
    // paths, so the expected ones are made absolute too.
    EXPECT_EQ(runs[0].toObject()["db1"].toString(), QFileInfo(folder.file("one_restored.kivo")).absoluteFilePath());
    EXPECT_EQ(runs[0].toObject()["db2"].toString(), QFileInfo(two).absoluteFilePath());
}

TEST_F(SyncCommandTest, OneFileNamedTwiceFails) {
    // The second path leads to the same file but is spelled with an extra "/./", so comparing the
    // two arguments as text would not find them equal.
    const CliRun run = runSync({one, folder.path() + "/./one.kivo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("same database")) << run.err.toStdString();
    // An empty SyncInfo table shows that the run stopped before it recorded any synchronisation in
    // the database.
    EXPECT_EQ(countOn(one, "select count(*) from SyncInfo"), 0);
}

// Three user categories in DB1, synchronised; then every one of them deleted in DB2.
void threeCategoriesDeletedInTwo(const QString& one, const QString& two) {
    // Gives ids 800 to 802 with CategoryIndex 30 to 32.
    for (int i = 0; i < 3; ++i)
        execOn(one, QStringLiteral("insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
                                   "values(%1,'2010-01-01','Mine %1',5,%2)")
                        .arg(800 + i)
                        .arg(30 + i));
    // This run has to come between the inserts and the delete. Without it the rows would simply be
    // new in DB1 and would be copied to DB2; after it their absence from DB2 counts as a deletion.
    ASSERT_EQ(runSync({one, two}).exitCode, 0);
    // The limit of 100 spares the built-in categories, so that both databases keep the same ones.
    execOn(two, "delete from Categories where idCategory>=100");
}

TEST_F(SyncCommandTest, MassDeletionIsRefusedUnlessForced) {
    threeCategoriesDeletedInTwo(one, two);
    // No terminal to ask: the kind is refused, nothing is deleted, and the exit status says so.
    CliRun run = runSync({one, two, "--json"});
    // Status 4 goes together with the outcome "finished": the run reached its end and only left
    // out a kind.
    ASSERT_EQ(run.exitCode, 4) << run.err.toStdString();
    QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(summary["outcome"].toString(), "finished");
    EXPECT_EQ(summary["refused"].toArray(), QJsonArray{"categories"});
    EXPECT_EQ(kindOf(summary, "categories")["state"].toString(), "refused");
    // The refusal concerns one kind; users are synchronised in the same run.
    EXPECT_EQ(kindOf(summary, "users")["state"].toString(), "done");
    EXPECT_TRUE(run.err.contains("--force-delete")) << run.err.toStdString();
    // The number counts the three test categories and leaves out the built-in ones, which would
    // make it larger.
    EXPECT_TRUE(run.err.contains("3 deletable items of DB1")) << run.err.toStdString();
    EXPECT_EQ(countOn(one, "select count(*) from Categories where idCategory>=100"), 3);

    // The text summary says it too.
    run = runSync({one, two});
    // The same refusal comes again because the first one changed nothing: the rows are still in
    // DB1 and still missing from DB2.
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Categories: refused")) << run.out.toStdString();

    run = runSync({one, two, "--json", "--force-delete"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(summary["refused"].toArray(), QJsonArray());
    // The deletions are counted under "db1", the database that loses the rows, although they were
    // made in DB2.
    EXPECT_EQ(kindOf(summary, "categories")["db1"].toObject()["deleted"].toInt(), 3);
    EXPECT_EQ(countOn(one, "select count(*) from Categories where idCategory>=100"), 0);
    // The built-in categories, which every database has, stay.
    EXPECT_EQ(countOn(one, "select count(*) from Categories"), countOn(two, "select count(*) from Categories"));
}

// Differs from the forced run in that the question is still put and --yes supplies the answer, so
// question and answer can be checked in the output.
TEST_F(SyncCommandTest, YesAnswersTheMassDeletionQuestion) {
    threeCategoriesDeletedInTwo(one, two);
    // Without a terminal the question is answered yes: the deletions are carried over.
    const CliRun run = runSync({one, two, "--yes", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(summary["refused"].toArray(), QJsonArray());
    EXPECT_EQ(kindOf(summary, "categories")["db1"].toObject()["deleted"].toInt(), 3);
    // The question is still shown, with its answer.
    EXPECT_TRUE(run.err.contains("delete all 3 items of database 1")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("answered yes (--yes)")) << run.err.toStdString();
    EXPECT_EQ(countOn(one, "select count(*) from Categories where idCategory>=100"), 0);
}

TEST_F(SyncCommandTest, DryRunVerboseAndQuietDecideWhatIsWrittenAndPrinted) {
    execOn(one,
           "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
           "values(777,'2010-01-01','Errands',5,20)");
    // -n: a preview; nothing reaches DB2.
    CliRun run = runSync({"-n", one, two});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Preview: nothing was written.")) << run.out.toStdString();
    // As the preview wrote nothing, the same row is still there to be copied and reported by the
    // verbose run that follows.
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Errands'"), 0);

    // -v: each write as it happens, one line, before the summary.
    run = runSync({one, two, "-v"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    // QStringList::indexOf needs the expression to match a whole line, hence the ".*" at its end.
    // It gives -1 when no line matches, which the first check below catches.
    const qsizetype written = lines.indexOf(QRegularExpression("^Categories: .*DB2.*\"Errands\".*"));
    const qsizetype finished = lines.indexOf("Synchronisation finished.");
    EXPECT_GE(written, 0) << run.out.toStdString();
    EXPECT_GT(finished, written) << run.out.toStdString();
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Errands'"), 1);

    // With --json standard output keeps its one object; the lines go to standard error.
    execOn(one,
           "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
           "values(778,'2010-01-01','Garden',6,21)");
    run = runSync({one, two, "-v", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object()["outcome"].toString(), "finished")
        << run.out.toStdString();
    // Unlike the search in the list of lines, this one finds a match anywhere in the text, so the
    // expression needs no anchors.
    EXPECT_TRUE(run.err.contains(QRegularExpression("Categories: .*DB2.*\"Garden\""))) << run.err.toStdString();

    // -q: nothing but errors, here none.
    execOn(one, "update Categories set Name='Shopping', LastChanged=CURRENT_TIMESTAMP + 1 where idCategory=777");
    run = runSync({one, two, "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    // Quiet silences the output only; the renamed category still has to arrive.
    EXPECT_EQ(countOn(two, "select count(*) from Categories where Name='Shopping'"), 1);
    // And a failure still says why.
    run = runSync({one, folder.file("missing.kivo"), "-q"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DB2")) << run.err.toStdString();
}

TEST_F(SyncCommandTest, HelpDocumentsTheExitStatusOfARefusedKind) {
    const CliRun help = runSync({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Scripts tell a refused kind from a complete run by this status alone, so the help text has
    // to name it.
    EXPECT_TRUE(help.out.contains("4 finished but a kind was refused")) << help.out.toStdString();
}

TEST_F(SyncCommandTest, SigtermAtTheQuestionCancelsTheRunAndDeletesNothing) {
    threeCategoriesDeletedInTwo(one, two);
    // The terminal is needed for the question to be put at all: without one the kind is refused at
    // once and there is no moment to send the signal in.
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    QProcess process;
    process.setProcessEnvironment(cliEnvironment());
    process.setStandardInputFile(terminal.slavePath());
    process.start(KIVOSYNC_CLI_PATH, {"sync", one, two, "--json"});
    ASSERT_TRUE(process.waitForStarted());
    // The guard asks on the terminal; the signal ends the question without an answer.
    QString err;
    // The signal must wait for the prompt. Sent earlier, it could end the run before users are
    // done, and the states checked below would differ.
    ASSERT_TRUE(waitForError(process, err, "[y/n]")) << err.toStdString();
    ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(300000));
    err += QString::fromUtf8(process.readAllStandardError());
    // A process killed by the signal would be reported as CrashExit. NormalExit shows that the
    // command handled SIGTERM and ended by itself, which the status and the summary depend on.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 3) << err.toStdString();
    EXPECT_EQ(err.count("kivosync-cli: cancelled\n"), 1) << err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(summary["outcome"].toString(), "cancelled");
    EXPECT_EQ(kindOf(summary, "users")["state"].toString(), "done");
    EXPECT_EQ(kindOf(summary, "categories")["state"].toString(), "cancelled");
    // The three states show the order of the run: users were finished, categories were at the
    // question, and links had not been started.
    EXPECT_EQ(kindOf(summary, "links")["state"].toString(), "pending");
    // Nothing was deleted on the strength of a question nobody answered.
    EXPECT_EQ(countOn(one, "select count(*) from Categories where idCategory>=100"), 3);
}

TEST(SyncCommandServerTest, ServerCredentialsComeFromTheEnvironmentOrTheTerminal) {
    KIVO_REQUIRE_TEST_SERVER(server);
    TempFolder folder;
    const QString local = folder.file("local.kivo");
    NewLocalDatabase(local);
    auto serverFolder = server.newFolder();
    const QString remote = NewServerDatabase(server, *serverFolder, "remote.kivo");

    // No password and no terminal: a clear error naming the variable, nothing written.
    QProcessEnvironment env = cliEnvironment();
    // Only the login is set, so the password is the one thing missing and the error has to be
    // about it.
    env.insert("KIVOSYNC_LOGIN2", server.login);
    CliRun run = runSync({local, remote}, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("KIVOSYNC_PASSWORD2")) << run.err.toStdString();
    // A new local database has one user. A synchronisation with the server would bring a second,
    // as it does further down.
    EXPECT_EQ(countOn(local, "select count(*) from Users"), 1);

    // The password typed on the terminal (without echo).
    {
        // The block ends the terminal and the process before the runs below, which use the
        // environment alone.
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardInputFile(terminal.slavePath());
        process.start(KIVOSYNC_CLI_PATH, {"sync", local, remote, "--json"});
        ASSERT_TRUE(process.waitForStarted());
        QString err;
        // The login from KIVOSYNC_LOGIN2 is offered; Enter accepts it.
        ASSERT_TRUE(waitForError(process, err, QStringLiteral("Login [%1]: ").arg(server.login))) << err.toStdString();
        terminal.type("\n");
        ASSERT_TRUE(waitForError(process, err, "Password: ")) << err.toStdString();
        // Typing has to wait until echo is off; characters that arrive earlier would be echoed by
        // the terminal and show the password.
        ASSERT_TRUE(terminal.waitForEchoOff());
        terminal.type(server.password.toUtf8() + "\n");
        ASSERT_TRUE(process.waitForFinished(300000));
        err += QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
        EXPECT_FALSE(err.contains(server.password)) << "the password was echoed";
        // The second user came from the server, which proves that the typed password opened it.
        EXPECT_EQ(countOn(local, "select count(*) from Users"), 2);
    }

    // From the environment; the secret shows nowhere in the output.
    env.insert("KIVOSYNC_PASSWORD2", server.password);
    // Inserted after the first synchronisation, so finding it on the server can only be the work
    // of the next run.
    execOn(local,
           "insert into Categories (idCategory,LastChanged,Name,Color,CategoryIndex) "
           "values(779,'2010-01-01','To the server',5,20)");
    run = runSync({local, remote}, env);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(server.password));
    EXPECT_FALSE(run.err.contains(server.password));
    // Counting on the server needs the login and password as well, unlike the counts on local
    // files.
    EXPECT_EQ(
        countOn(remote, "select count(*) from Categories where Name='To the server'", server.login, server.password),
        1);
}
