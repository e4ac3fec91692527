// The built kivosync-cli when the server shuts DB2 down in the middle of a run, with a preview
// and with a real run (the interruption harness cuts real runs at many points; a preview ends by
// rolling its one transaction back, which here meets a dead connection): the program fails with
// status 1 saying that the connection to DB2 was lost, writes nothing in a preview, and once DB2
// is online again the next run finishes and the one after it has nothing left to do.

#include "CliProcess.h"
#include "RunFacts.h"
#include "MixedHistory.h"
#include "ServerShutdown.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/ConnectedUser.h"
#include "db/TDB.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kivo;
using namespace kivo::test;

namespace {

QStringList storedTables(const QString& descriptor, const TestServer& server) {
    TDB db;
    if (DatabaseDescriptor(descriptor).isServer())
        db.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
    else
        db.DBParams() << "User_Name=SYSDBA";
    db.Open(descriptor);
    return StoredTables(db);
}

int writtenByRun(const CliRun& run) {
    return WritesOfSummary(QJsonDocument::fromJson(run.out.toUtf8()).object());
}

class LostConnectionServerTest : public ::testing::TestWithParam<bool> {};

TEST_P(LostConnectionServerTest, ARunWhoseDatabaseIsShutDownFailsSayingSoAndTheNextRunFinishesIt) {
    KIVO_REQUIRE_TEST_SERVER(server);
    ASSERT_TRUE(HaveServerTool()) << "the server's gfix was not found";
    const bool preview = GetParam();
    TempFolder folder;
    const QString one = folder.file("one.kivo");
    NewLocalDatabase(one);
    auto serverFolder = server.newFolder();
    const QString two = NewServerDatabase(server, *serverFolder, "two.kivo");
    {
        TDB db1, db2;
        db1.DBParams() << "User_Name=SYSDBA";
        db1.Open(one);
        db2.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
        db2.Open(two);
        BuildMixedHistory(db1, ReadConnectedUserRights(db1), db2, ReadConnectedUserRights(db2));
    }
    QProcessEnvironment env = cliEnvironment();
    env.insert("KIVOSYNC_LOGIN2", server.login);
    env.insert("KIVOSYNC_PASSWORD2", server.password);
    const QStringList sync = {"sync", one, two, "--json"};
    const QStringList asked = preview ? sync + QStringList{"--dry-run"} : sync;

    // A preview writes what the run writes: it counts the run's write points without changing the pair.
    QProcessEnvironment counting = env;
    counting.insert("KIVOSYNC_WRITE_FAULT", "count");
    const CliRun counted = runCli(sync + QStringList{"--dry-run"}, counting);
    ASSERT_EQ(counted.exitCode, 0) << counted.err.toStdString();
    const int writes = counted.err.section("write points: ", 1).section('\n', 0, 0).toInt();
    ASSERT_GT(writes, 10) << counted.err.toStdString();
    const QStringList before1 = storedTables(one, server);
    const QStringList before2 = storedTables(two, server);

    QProcessEnvironment cut = env;
    cut.insert("KIVOSYNC_WRITE_FAULT", QString("run:%1:%2").arg(writes / 2).arg(ServerShutdownCommand(server, two)));
    const CliRun run = runCli(asked, cut);
    BringServerDatabaseOnline(server, two);
    InitLang();
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(GetLangStr(LangText::ConnectionLost).arg(two))) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object().value("outcome").toString(), "failed")
        << run.out.toStdString();
    if (preview) {
        EXPECT_EQ(storedTables(one, server), before1);
        EXPECT_EQ(storedTables(two, server), before2);
    }

    const CliRun next = runCli(sync, env);
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_GT(writtenByRun(next), 0);
    const CliRun after = runCli(sync, env);
    ASSERT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(writtenByRun(after), 0) << after.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RunAndPreview, LostConnectionServerTest, ::testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Preview" : "Run"; });

}  // namespace
