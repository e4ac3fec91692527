// The sync session both front ends start a run with: every way out of an attempt closes both
// databases (a side that does not open, an opener that throws, one database named twice, a run
// that fails), an error of the run ends up in the summary and the log, and the log names each
// database as it was opened.

#include "SyncTestDatabases.h"
#include "db/SessionState.h"
#include "shell/KivoError.h"
#include "sync/RunLogFile.h"
#include "sync/SyncSession.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

bool connected(TSyncSession& session, TSyncSide side) {
    return session.database(side).Connected();
}

QString loggedOutcome(const TSyncSession& session) {
    QString problem;
    const std::optional<TRunLogRecord> log = ReadRunLog(session.log()->runId(), problem);
    return log ? log->outcome() : problem;
}

class SyncSessionTest : public SyncTest {
protected:
    // Opens a side as the front ends do: the login into the login state, then TDatabase::Open.
    TSyncSession::Opener opener() {
        return [this](TDatabase& database, QString& fileName) {
            loginState().DBLogin = location().login();
            loginState().DBPassword = location().password();
            return database.Open(fileName);
        };
    }
    void openBoth(TSyncSession& session) {
        ASSERT_TRUE(session.open(TSyncSide::DB1, side1.descriptor, opener()));
        ASSERT_TRUE(session.open(TSyncSide::DB2, side2.descriptor, opener()));
    }
};

}  // namespace

TEST_P(SyncSessionTest, EveryWayOutClosesBothDatabases) {
    {
        TSyncSession session;
        ASSERT_TRUE(session.open(TSyncSide::DB1, side1.descriptor, opener()));
        EXPECT_TRUE(connected(session, TSyncSide::DB1));
        EXPECT_FALSE(session.open(TSyncSide::DB2, side2.descriptor, [](TDatabase&, QString&) { return false; }));
        EXPECT_FALSE(connected(session, TSyncSide::DB1));
    }
    {
        TSyncSession session;
        ASSERT_TRUE(session.open(TSyncSide::DB1, side1.descriptor, opener()));
        EXPECT_THROW((void)session.open(TSyncSide::DB2, side2.descriptor,
                                        [](TDatabase&, QString&) -> bool { throw EKivoError("refused"); }),
                     EKivoError);
        EXPECT_FALSE(connected(session, TSyncSide::DB1));
    }
    {
        TSyncSession session;
        ASSERT_TRUE(session.open(TSyncSide::DB1, side1.descriptor, opener()));
        ASSERT_TRUE(session.open(TSyncSide::DB2, side1.descriptor, opener()));
        EXPECT_TRUE(session.sameDatabase());
        EXPECT_FALSE(connected(session, TSyncSide::DB1));
        EXPECT_FALSE(connected(session, TSyncSide::DB2));
    }
    {
        // An error of the run (an invalid direction) is caught: the summary and the log say so.
        TSyncSession session;
        openBoth(session);
        EXPECT_FALSE(session.sameDatabase());
        EXPECT_EQ(session.run(TSyncDirection(0), TSyncOptions(), /*preview=*/false, QString()), TSyncOutcome::Failed);
        EXPECT_TRUE(session.summary().error.contains("direction")) << session.summary().error.toStdString();
        session.finish();
        EXPECT_FALSE(connected(session, TSyncSide::DB1));
        EXPECT_FALSE(connected(session, TSyncSide::DB2));
        ASSERT_NE(session.log(), nullptr);
        EXPECT_EQ(loggedOutcome(session), "failed");
    }
    // Nothing of the attempts stays in the process.
    EXPECT_TRUE(loginState().DBPassword.isEmpty());
}

TEST_P(SyncSessionTest, TheLogNamesEachDatabaseAsItWasOpened) {
    AddCategory(db1(), 900, "Mine", 1, 40000);
    TSyncSession session;
    ASSERT_TRUE(session.open(TSyncSide::DB1, side1.descriptor, opener()));
    // What an open of a backup file does: the database opened is the restored one.
    const auto restoring = [this](TDatabase& database, QString& fileName) {
        fileName = side2.descriptor;
        return opener()(database, fileName);
    };
    ASSERT_TRUE(session.open(TSyncSide::DB2, side2.descriptor + ".fbk", restoring));
    EXPECT_EQ(session.opened(TSyncSide::DB2).text(), side2.descriptor);

    // A preview keeps no log.
    ASSERT_EQ(session.run(dirBoth, TSyncOptions(), /*preview=*/true, QString()), TSyncOutcome::Finished);
    EXPECT_EQ(session.log(), nullptr);
    EXPECT_FALSE(session.items().empty());

    ASSERT_EQ(session.run(dirBoth, TSyncOptions(), /*preview=*/false, QString()), TSyncOutcome::Finished);
    ASSERT_NE(session.log(), nullptr);
    QString problem;
    const std::optional<TRunLogRecord> log = ReadRunLog(session.log()->runId(), problem);
    ASSERT_TRUE(log) << problem.toStdString();
    EXPECT_EQ(log->database(1).value("database").toString(), DatabaseDescriptor(side1.descriptor).loggedName());
    EXPECT_EQ(log->database(2).value("database").toString(), DatabaseDescriptor(side2.descriptor).loggedName());
    EXPECT_EQ(log->database(2).value("id").toInt(), session.database(TSyncSide::DB2).idDB());
    session.finish();
    EXPECT_EQ(loggedOutcome(session), "finished");
    reopen();
    EXPECT_EQ(Count(db2(), "select count(*) from Categories where Name='Mine'"), 1);
}

KIVO_INSTANTIATE_BACKENDS(SyncSessionTest);
