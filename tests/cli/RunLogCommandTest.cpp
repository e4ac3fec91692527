// The built kivosync-cli previewing, logging and undoing: "sync --dry-run" on a pair with a mixed
// history writes nothing (also when it is killed at a write) and the run that follows shows the
// same counts; every other run is logged, "log" lists and shows the runs (past damaged lines),
// a log folder that cannot be written leaves the run to run; "restore-item" brings back a contact
// and a to-do that the other side's newer edit overwrote.

#include "CliProcess.h"
#include "MixedHistory.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "items/TContact.h"
#include "items/TContactList.h"
#include "sync/RunLogFile.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kivo;
using namespace kivo::test;

namespace {

using Local = LocalConnection;

QJsonObject jsonOf(const CliRun& run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// The summary as both a preview and a run print it: counts and states only.
QJsonObject countsOf(QJsonObject summary) {
    for (const char* key : {"preview", "items", "log", "logProblem"})
        summary.remove(key);
    return summary;
}

QString phoneOf(const QString& file, const QString& subject) {
    Local side(file);
    TContactList contacts(side.db, side.rights, /*Group=*/false);
    contacts.LoadAll();
    const auto* contact = static_cast<const TContact*>(contacts.FindItem(subject));
    return contact ? contact->StoredField(3) : QString("(gone)");
}

// The rows of one dump that the other lacks, for a failure message.
std::string difference(const QStringList& before, const QStringList& after) {
    QStringList out;
    for (const QString& row : before)
        if (!after.contains(row))
            out << "- " + row.left(200);
    for (const QString& row : after)
        if (!before.contains(row))
            out << "+ " + row.left(200);
    return out.join('\n').toStdString();
}

QString scalarOn(const QString& file, const QString& sql) {
    Local side(file);
    return side.db.ReadFieldAsString(sql);
}

class RunLogCommandTest : public TwoLocalDatabasesTest {
protected:
    void SetUp() override {
        TwoLocalDatabasesTest::SetUp();
        {
            Local a(one);
            Local b(two);
            BuildMixedHistory(a.db, a.rights, b.db, b.rights);
        }
        // Opened once the way the program opens them (a user's first open gives it a row of view
        // settings), so that the dumps below compare only what runs write.
        for (const QString& file : {one, two}) {
            TDatabase db;
            QString name = file;
            ASSERT_TRUE(db.Open(name));
            db.Close();
        }
    }
    QStringList tables(const QString& file) {
        Local side(file);
        return StoredTables(side.db);
    }
    CliRun cli(const QStringList& args) { return runCli(args, env); }

    TempFolder state;
    QProcessEnvironment env = cliEnvironment({}, state.path());
};

}  // namespace

TEST_F(RunLogCommandTest, ADryRunWritesNothingAndTheRunThenCountsTheSame) {
    const QStringList before1 = tables(one);
    const QStringList before2 = tables(two);
    const CliRun text = cli({"sync", one, two, "--dry-run"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith("Preview: nothing was written.")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Items:\n"));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Contacts: update on DB1 \"%1\"").arg(kContactConflict) +
                                  QStringLiteral(" [")))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("(conflict: both sides changed it; DB2's change wins)"));
    EXPECT_FALSE(text.out.contains("Log: run")) << "a preview keeps no log";

    const CliRun preview = cli({"sync", one, two, "--dry-run", "--json"});
    ASSERT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    const QJsonObject previewed = jsonOf(preview);
    EXPECT_TRUE(previewed["preview"].toBool());
    EXPECT_FALSE(previewed["items"].toArray().isEmpty());
    EXPECT_TRUE(tables(one) == before1) << difference(before1, tables(one));
    EXPECT_TRUE(tables(two) == before2) << difference(before2, tables(two));
    EXPECT_TRUE(ListRunLogs(state.path() + "/kivosync/runs").isEmpty());

    const CliRun real = cli({"sync", one, two, "--json"});
    ASSERT_EQ(real.exitCode, 0) << real.err.toStdString();
    const QJsonObject done = jsonOf(real);
    EXPECT_FALSE(done["preview"].toBool());
    EXPECT_EQ(countsOf(previewed), countsOf(done));
    EXPECT_NE(tables(two), before2);
}

// Killed at a write in the middle of a preview, the program leaves both databases as they were:
// the preview had nothing committed.
TEST_F(RunLogCommandTest, ADryRunKilledAtAWriteLeavesNothing) {
    const QStringList before1 = tables(one);
    const QStringList before2 = tables(two);
    // How many write points the preview passes: killed at the first, in the middle and at the last.
    QProcessEnvironment counting = env;
    counting.insert("KIVOSYNC_WRITE_FAULT", "count");
    const CliRun counted = runCli({"sync", one, two, "--dry-run"}, counting);
    ASSERT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    const int points = counted.err.section("write points: ", 1).trimmed().toInt();
    ASSERT_GT(points, 10) << counted.err.toStdString();
    for (int at : {1, points / 2, points}) {
        SCOPED_TRACE(at);
        QProcessEnvironment killed = env;
        killed.insert("KIVOSYNC_WRITE_FAULT", QStringLiteral("exit:%1").arg(at));
        const CliRun run = runCli({"sync", one, two, "--dry-run"}, killed);
        EXPECT_NE(run.exitCode, 0) << run.out.toStdString();
        const QStringList after1 = tables(one);
        const QStringList after2 = tables(two);
        EXPECT_TRUE(after1 == before1) << difference(before1, after1);
        EXPECT_TRUE(after2 == before2) << difference(before2, after2);
    }
}

TEST_F(RunLogCommandTest, RunsAreLoggedListedAndShown) {
    const CliRun run = cli({"sync", one, two, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject log = jsonOf(run)["log"].toObject();
    const QString runId = log["run"].toString();
    ASSERT_FALSE(runId.isEmpty()) << run.out.toStdString();
    EXPECT_EQ(log["file"].toString(), state.path() + "/kivosync/runs/" + runId + ".jsonl");
    const CliRun textRun = cli({"sync", one, two});
    ASSERT_EQ(textRun.exitCode, 0);
    EXPECT_TRUE(textRun.out.contains("Log: run ")) << textRun.out.toStdString();

    const CliRun list = cli({"log"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList lines = list.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(runId + "  ")) << "oldest first: " << list.out.toStdString();
    EXPECT_TRUE(lines[0].contains(one + " <-> " + two));
    EXPECT_TRUE(lines[0].contains("finished")) << lines[0].toStdString();
    int conflicts = 0;
    for (const QJsonValue& kind : jsonOf(run)["kinds"].toArray())
        conflicts += kind.toObject()["conflicts"].toInt();
    ASSERT_GE(conflicts, 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("%1 conflicts").arg(conflicts))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("finished, 0 writes"));
    const CliRun listJson = cli({"log", "--json"});
    EXPECT_EQ(jsonOf(listJson)["runs"].toArray().size(), 2);

    const CliRun show = cli({"log", runId});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_TRUE(show.out.startsWith("Run " + runId)) << show.out.toStdString();
    EXPECT_TRUE(show.out.contains("DB1: " + one));
    EXPECT_TRUE(show.out.contains(QStringLiteral("Contacts: update on DB1 \"%1\"").arg(kContactConflict)));
    EXPECT_TRUE(show.out.contains("Summary: finished"));
    EXPECT_TRUE(show.err.isEmpty());

    // A damaged line is skipped, and said so; the rest is shown.
    {
        QFile file(log["file"].toString());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("{\"type\":\"write\", cut off\n");
    }
    const CliRun damaged = cli({"log", runId});
    EXPECT_EQ(damaged.exitCode, 0);
    EXPECT_EQ(damaged.out, show.out);
    EXPECT_TRUE(damaged.err.contains("is not a valid log line; skipped")) << damaged.err.toStdString();
    EXPECT_EQ(damaged.err.count('\n'), 1);

    for (const QString& bad : {QString("20200101-000000-000-0000"), QString("../runs/" + runId), QString("x")}) {
        const CliRun missing = cli({"log", bad});
        EXPECT_EQ(missing.exitCode, 1) << bad.toStdString();
        EXPECT_TRUE(missing.out.isEmpty());
    }
    EXPECT_EQ(cli({"log", runId, "more"}).exitCode, 2);
    EXPECT_EQ(cli({"log", "--help"}).exitCode, 0);
}

TEST_F(RunLogCommandTest, ALogFolderThatCannotBeWrittenLeavesTheRunToRun) {
    const QString stateFile = state.file("not-a-folder");
    {
        QFile file(stateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QProcessEnvironment noLog = cliEnvironment({}, stateFile);
    const CliRun run = runCli({"sync", one, two, "--json"}, noLog);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("no log is kept for this run"), 1) << run.err.toStdString();
    const QJsonObject summary = jsonOf(run);
    EXPECT_EQ(summary["outcome"].toString(), "finished");
    EXPECT_FALSE(summary["logProblem"].toString().isEmpty());
    EXPECT_FALSE(summary.contains("log"));
    EXPECT_EQ(phoneOf(one, kContactConflict), "from two") << "the run ran";
}

// The "Done when" of the run log: a contact whose newer edit on the other side overwrote it comes
// back, and the next run carries it across; so does a to-do.
TEST_F(RunLogCommandTest, RestoreItemBringsBackWhatTheOtherSidesNewerEditOverwrote) {
    const CliRun run = cli({"sync", one, two, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString runId = jsonOf(run)["log"].toObject()["run"].toString();
    EXPECT_EQ(phoneOf(one, kContactConflict), "from two");

    // The IDs, as a person finds them in the log.
    const QJsonArray writes = jsonOf(cli({"log", runId, "--json"}))["writes"].toArray();
    QString contactId;
    QString toDoId;
    for (const QJsonValue& w : writes) {
        const QJsonObject write = w.toObject();
        if (write["action"].toString() != "update" || !write["conflict"].toBool())
            continue;
        if (write["title"].toString() == kContactConflict)
            contactId = write["id"].toString();
        if (write["title"].toString() == kConflictWonByFirst)
            toDoId = write["id"].toString();
    }
    ASSERT_FALSE(contactId.isEmpty());
    ASSERT_FALSE(toDoId.isEmpty());

    const CliRun restored = cli({"restore-item", runId, contactId});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.startsWith("Restored contact " + contactId + " in DB1")) << restored.out.toStdString();
    EXPECT_EQ(phoneOf(one, kContactConflict), "from one");
    // The to-do lost in DB2 (DB1's change was the later one), restored with --json.
    const CliRun toDo = cli({"restore-item", runId, toDoId, "--json"});
    ASSERT_EQ(toDo.exitCode, 0) << toDo.err.toStdString();
    EXPECT_EQ(jsonOf(toDo)["side"].toInt(), 2);
    EXPECT_EQ(scalarOn(two, QStringLiteral("select Location from ToDos where idToDo=%1").arg(toDoId)),
              "changed in two");

    // Once more: the contact has changed since the run (by the restore), so --force is asked for.
    const CliRun again = cli({"restore-item", runId, contactId});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("has changed since run " + runId)) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("--force"));
    EXPECT_EQ(cli({"restore-item", runId, contactId, "--force"}).exitCode, 0);

    const CliRun next = cli({"sync", one, two, "--json"});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(phoneOf(two, kContactConflict), "from one");
    EXPECT_EQ(scalarOn(one, "select Location from ToDos where Title='shared to-do'"), "changed in two");

    // Bad input.
    EXPECT_EQ(cli({"restore-item", runId}).exitCode, 2);
    EXPECT_EQ(cli({"restore-item", runId, "abc"}).exitCode, 2);
    EXPECT_EQ(cli({"restore-item", runId, contactId, "--nonsense"}).exitCode, 2);
    EXPECT_EQ(cli({"restore-item", "20200101-000000-000-0000", contactId}).exitCode, 1);
    const CliRun notWritten = cli({"restore-item", runId, "12345"});
    EXPECT_EQ(notWritten.exitCode, 1);
    EXPECT_TRUE(notWritten.err.contains("did not write item 12345")) << notWritten.err.toStdString();
    // The other database of the run gets no row it did not hold: the item was written in DB1.
    const CliRun other = cli({"restore-item", runId, contactId, "--force", "--db", two});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(other.err.contains("did not write item " + contactId + " in DB2")) << other.err.toStdString();
}
