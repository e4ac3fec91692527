// The run log of real runs: where and how privately it is kept, what its lines hold (the stored
// row before each update and deletion, enciphered values as stored and no clear text of an
// encrypted database), how many runs are kept, what happens when it cannot be written, reading it
// back past damaged lines, and bringing items back from it.

#include "MixedHistory.h"
#include "RunFacts.h"
#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "db/DatabaseEncipherer.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TContact.h"
#include "items/TContactList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"
#include "sync/ItemRestore.h"
#include "sync/RunLog.h"
#include "sync/RunLogFile.h"
#include "sync/StoredRow.h"
#include "sync/Synchronization.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace kivo;
using namespace kivo::test;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QList<QJsonObject> linesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// The time a person restores an item: some time after the run. Item stamps and sync records keep
// milliseconds, so a restore within the run's own millisecond would not count as a later change.
double afterTheRun() {
    return NowDayCount() + 1.0 / 86400.0;
}

}  // namespace

class RunLogTest : public SyncTest {
protected:
    RunLogTest() : state_(stateFolder_.path()) {}

    TRunLog::Database named(TDB& db, const QString& descriptor) {
        return TRunLog::Database{descriptor, db.idDB(), db.Enciphered()};
    }
    // A real run with its log; the log's record read back.
    TRunLogRecord loggedRun(TSyncDirection direction = dirBoth, TSyncOptions options = defaultOptions()) {
        TRunLog log(named(db1(), side1.descriptor), named(db2(), side2.descriptor), direction, options);
        EXPECT_TRUE(log.active()) << log.problem().toStdString();
        EXPECT_EQ(Synchronization(db1(), side1.rights, db2(), side2.rights, direction, options, summary, &log),
                  TSyncOutcome::Finished);
        log.finish(summary);
        QString problem;
        std::optional<TRunLogRecord> record = ReadRunLog(log.runId(), problem);
        EXPECT_TRUE(record) << problem.toStdString();
        return record ? *record : TRunLogRecord();
    }
    QString locationOf(TDB& db, const QString& table, const QString& title) {
        return Scalar(db, QStringLiteral("select Location from %1 where Title='%2'").arg(table, title));
    }

    TempFolder stateFolder_;
    ScopedStateHome state_;
};

TEST_P(RunLogTest, ARunIsLoggedPrivatelyWithTheStoredRowsItReplaced) {
    BuildMixedHistory(db1(), side1.rights, db2(), side2.rights);
    const QString folder = stateFolder_.path() + "/kivosync/runs";
    TRunLog log(named(db1(), side1.descriptor), named(db2(), side2.descriptor), dirBoth, defaultOptions());
    ASSERT_TRUE(log.active()) << log.problem().toStdString();
    EXPECT_EQ(log.path(), folder + "/" + log.runId() + ".jsonl");
    TJournalList told;
    struct Both final : TSyncJournal {
        TSyncJournal& a;
        TSyncJournal& b;
        Both(TSyncJournal& x, TSyncJournal& y) : a(x), b(y) {}
        bool wantsRows() const override { return a.wantsRows() || b.wantsRows(); }
        void record(const TJournalEntry& e) override {
            a.record(e);
            b.record(e);
        }
    } both(log, told);
    ASSERT_EQ(Synchronization(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary, &both),
              TSyncOutcome::Finished);
    log.finish(summary);

    EXPECT_EQ(modeOf(stateFolder_.path() + "/kivosync"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(log.path()), 0600u);

    const QList<QJsonObject> lines = linesOf(log.path());
    ASSERT_GE(lines.size(), 2);
    const QJsonObject start = lines.first();
    EXPECT_EQ(start["type"].toString(), "start");
    EXPECT_EQ(start["run"].toString(), log.runId());
    EXPECT_EQ(start["db1"].toObject()["database"].toString(), side1.descriptor);
    EXPECT_EQ(start["db2"].toObject()["id"].toInt(), db2().idDB());
    EXPECT_TRUE(start["options"].toObject()["allowDelete"].toBool());
    EXPECT_EQ(lines.last()["type"].toString(), "summary");
    EXPECT_EQ(lines.last()["summary"].toObject(), summary.toJson());
    // One line per entry the run told, in order.
    ASSERT_EQ(lines.size(), qsizetype(told.entries.size()) + 2);
    for (size_t i = 0; i < told.entries.size(); ++i) {
        QJsonObject line = lines[qsizetype(i) + 1];
        EXPECT_EQ(line.take("type").toString(), "write");
        line.remove("before");
        line.remove("after");
        EXPECT_EQ(line, JournalEntryToJson(told.entries[i]));
    }

    // The task both sides changed: DB2's later change won, DB1's row as it was is in the log,
    // and the digest after the write is that of the row now.
    QString problem;
    const std::optional<TRunLogRecord> record = ReadRunLog(log.runId(), problem);
    ASSERT_TRUE(record) << problem.toStdString();
    EXPECT_TRUE(record->skippedLines.empty());
    const QJsonObject* lost = LoggedWrite(*record, kConflictWonBySecond, "update", 1);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->value("conflict").toBool());
    EXPECT_EQ(lost->value("from").toInt(), 2);
    EXPECT_EQ(lost->value("before").toObject().value("LOCATION").toString(), "changed in one");
    EXPECT_EQ(locationOf(db1(), "Tasks", kConflictWonBySecond), "changed in two");
    const int64_t id = lost->value("id").toString().toLongLong();
    EXPECT_EQ(lost->value("after").toString(), StoredRowDigest(ReadStoredRow(db1(), itTask, id)));
    // A deletion carries the row too; a new copy has nothing to carry.
    const QJsonObject* deleted = LoggedWrite(*record, "two 2", "delete", 2);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->value("before").toObject().value("TITLE").toString(), "two 2");
    const QJsonObject* copied = LoggedWrite(*record, "new in one", "copy", 2);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->contains("before"));

    // Read by a person.
    const QString text = RunLogText(*record).join("\n");
    EXPECT_TRUE(text.contains(QStringLiteral("update on DB1 \"%1\"").arg(kConflictWonBySecond))) << text.toStdString();
    EXPECT_TRUE(text.contains("conflict: both sides changed it; DB2's change wins"));
    EXPECT_TRUE(text.contains("LOCATION: changed in one"));
    EXPECT_TRUE(text.contains("Summary: finished"));
    EXPECT_EQ(ListRunLogs(), QStringList{log.runId()});
}

TEST_P(RunLogTest, AnItemIsBroughtBackAsANewChangeThatTheNextRunCarries) {
    BuildMixedHistory(db1(), side1.rights, db2(), side2.rights);
    const TRunLogRecord log = loggedRun();

    // The change the conflict lost.
    QString problem;
    const std::optional<TRestorableWrite> lost = FindRestorableWrite(
        log, LoggedWrite(log, kConflictWonBySecond, "update", 1)->value("id").toString().toLongLong(), problem);
    ASSERT_TRUE(lost) << problem.toStdString();
    EXPECT_EQ(lost->side, 1);
    EXPECT_EQ(lost->kind, itTask);
    EXPECT_FALSE(ChangedSinceRun(db1(), *lost));
    const double now = afterTheRun();
    RestoreWrite(db1(), *lost, now);
    EXPECT_EQ(locationOf(db1(), "Tasks", kConflictWonBySecond), "changed in one");
    EXPECT_NEAR(db1().ReadFieldAsDateTime("select LastChanged from Tasks where idTask=:P0", lost->id), now, 1e-6)
        << "stamped as a new change";
    EXPECT_TRUE(ChangedSinceRun(db1(), *lost)) << "restored, the row is no longer what the run left";
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(locationOf(db2(), "Tasks", kConflictWonBySecond), "changed in one");
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).conflicts, 0);

    // An item the run deleted (to the trash) comes out of it, and the next run copies it across
    // again.
    const QJsonObject* deleted = LoggedWrite(log, "two 2", "delete", 2);
    ASSERT_TRUE(deleted);
    const std::optional<TRestorableWrite> gone =
        FindRestorableWrite(log, deleted->value("id").toString().toLongLong(), problem);
    ASSERT_TRUE(gone) << problem.toStdString();
    EXPECT_FALSE(ChangedSinceRun(db2(), *gone));
    RestoreWrite(db2(), *gone, afterTheRun());
    EXPECT_EQ(Count(db2(), "select count(*) from Tasks where Title='two 2' and Status=0"), 1);
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(Count(db1(), "select count(*) from Tasks where Title='two 2' and Status=0"), 1);

    // What the run did not write, or wrote without a row from before, cannot be restored.
    const QJsonObject* copy = LoggedWrite(log, "new in one", "copy", 2);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(FindRestorableWrite(log, copy->value("id").toString().toLongLong(), problem));
    EXPECT_TRUE(problem.contains("kept no stored row")) << problem.toStdString();
    EXPECT_FALSE(FindRestorableWrite(log, 12345, problem));
    EXPECT_TRUE(problem.contains("did not write item 12345")) << problem.toStdString();
}

// The contact both sides changed: the second side's newer edit overwrote the first side's, which
// comes back from the log and, with the next run, goes to the second side as well.
TEST_P(RunLogTest, AContactOverwrittenByANewerEditComesBack) {
    BuildMixedHistory(db1(), side1.rights, db2(), side2.rights);
    const auto phone = [](TDB& db, const TUserRights& rights) {
        TContactList contacts(db, rights, /*Group=*/false);
        contacts.LoadAll();
        const auto* ann = static_cast<const TContact*>(contacts.FindItem(kContactConflict));
        return ann ? ann->StoredField(3) : QString("(gone)");
    };
    const TRunLogRecord log = loggedRun();
    EXPECT_EQ(phone(db1(), side1.rights), "from two");
    const QJsonObject* lost = LoggedWrite(log, kContactConflict, "update", 1);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->value("conflict").toBool());
    EXPECT_EQ(lost->value("itemType").toInt(), int(itContact));
    QString problem;
    const std::optional<TRestorableWrite> write =
        FindRestorableWrite(log, lost->value("id").toString().toLongLong(), problem);
    ASSERT_TRUE(write) << problem.toStdString();
    ASSERT_FALSE(ChangedSinceRun(db1(), *write));
    RestoreWrite(db1(), *write, afterTheRun());
    EXPECT_EQ(phone(db1(), side1.rights), "from one");
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(phone(db2(), side2.rights), "from one");
    EXPECT_EQ(summary.kind(TSyncKindId::Contacts).side(TSyncSide::DB2).updated, 1);
}

// An encrypted database: the log holds its values exactly as stored, enciphered, and nothing of
// it in clear, not even the title; restoring writes the stored bytes back, which read as before.
TEST_P(RunLogTest, EncipheredValuesStayEncipheredInTheLogAndComeBackWhole) {
    EncipherDatabase(db1(), "data password", TABSCryptoAlgorithm::craRijndael_128);
    const QString secret = "Zebra crossing plan";
    const QString secretNote = "meet at the old mill";
    const TSyncOptions toDos = OptionsFor({itToDo});
    int64_t id1 = 0;
    {
        const TScopedClock clock(45500);
        TToDoList list(db1(), side1.rights);
        TToDo* toDo = list.AddNew();
        toDo->SetAccess(kAllAccess);
        toDo->SetTitle(secret);
        toDo->SetLocation(secretNote);
        list.Store(false);
        id1 = toDo->idItem();
    }
    {
        const TScopedClock clock(45501);
        ASSERT_EQ(sync(dirBoth, toDos), TSyncOutcome::Finished);
    }
    // Both change it; DB2's change is the later one and overwrites DB1's.
    for (auto [db, rights, time, place] :
         {std::tuple{&db1(), &side1.rights, 45502.0, "north gate"}, {&db2(), &side2.rights, 45503.0, "south gate"}}) {
        const TScopedClock clock(time);
        TToDoList list(*db, *rights);
        list.LoadAll();
        list.Get(0)->SetLocation(secretNote + " by the " + place);
        list.Store(false);
    }
    const QByteArray storedTitle = [&] {
        TSQL* q = db1().PrepareReadSQL("select Title from ToDos where idToDo=:P0 /*$Stored*/");
        TSQLCloser closer(q);
        q->SetInt64(0, id1);
        q->ExecQuery();
        return q->AsRawBytes(0);
    }();
    ASSERT_FALSE(storedTitle.contains("Zebra"));

    const TRunLogRecord log = loggedRun(dirBoth, toDos);
    EXPECT_TRUE(log.enciphered(1));
    EXPECT_FALSE(log.enciphered(2));
    QFile file(log.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const QString& clear : {secret, QString("Zebra"), QString("north gate"), secretNote})
        EXPECT_FALSE(bytes.contains(clear.toUtf8())) << clear.toStdString() << " is in the log in clear";
    QString problem;
    const std::optional<TRestorableWrite> lost = FindRestorableWrite(log, id1, problem);
    ASSERT_TRUE(lost) << problem.toStdString();
    EXPECT_FALSE(lost->line.contains("title"));
    EXPECT_EQ(StoredBytes(lost->before.value("TITLE")), storedTitle) << "the title as stored, enciphered";
    EXPECT_TRUE(
        RunLogText(log).join("\n").contains(QStringLiteral("TITLE: (enciphered, %1 bytes)").arg(storedTitle.size())));

    RestoreWrite(db1(), *lost, afterTheRun());
    EXPECT_EQ(Scalar(db1(), QStringLiteral("select Location from ToDos where idToDo=%1").arg(id1)),
              secretNote + " by the north gate");
    EXPECT_EQ(Scalar(db1(), QStringLiteral("select Title from ToDos where idToDo=%1").arg(id1)), secret);
    ASSERT_EQ(sync(dirBoth, toDos), TSyncOutcome::Finished);
    EXPECT_EQ(Scalar(db2(), "select Location from ToDos"), secretNote + " by the north gate");
}

TEST_P(RunLogTest, TheNewestHundredRunsAreKept) {
    const QString folder = stateFolder_.path() + "/kivosync/runs";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList old;
    for (int i = 0; i < 105; ++i) {
        const QString name = QStringLiteral("20200101-%1-000-0000.jsonl").arg(100000 + i);
        QFile file(folder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        old << name;
    }
    QFile other(folder + "/my notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    TRunLog log(named(db1(), side1.descriptor), named(db2(), side2.descriptor), dirBoth, defaultOptions());
    ASSERT_TRUE(log.active());
    const QStringList runs = ListRunLogs();
    ASSERT_EQ(runs.size(), kKeptRunLogs);
    EXPECT_EQ(runs.last(), log.runId());
    EXPECT_EQ(runs.first() + ".jsonl", old[6]) << "the six oldest went";
    EXPECT_TRUE(QFile::exists(other.fileName())) << "only run logs are removed";
}

TEST_P(RunLogTest, ALogThatCannotBeKeptLeavesTheRunAlone) {
    AddUser(db1(), "ANNA", 2);
    struct Case {
        const char* what;
        std::function<void(const QString& base)> prepare;
    } cases[] = {
        {"the state folder is a file",
         [](const QString& base) {
             QFile file(base + "/state");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
        {"the program's folder is a link",
         [](const QString& base) {
             ASSERT_TRUE(QDir().mkpath(base + "/state"));
             ASSERT_TRUE(QDir().mkpath(base + "/elsewhere"));
             ASSERT_TRUE(QFile::link(base + "/elsewhere", base + "/state/kivosync"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder base;
        c.prepare(base.path());
        const ScopedStateHome state(base.path() + "/state");
        TRunLog log(named(db1(), side1.descriptor), named(db2(), side2.descriptor), dirBoth, defaultOptions());
        EXPECT_FALSE(log.active());
        EXPECT_TRUE(log.runId().isEmpty());
        EXPECT_FALSE(log.problem().isEmpty());
        ASSERT_EQ(Synchronization(db1(), side1.rights, db2(), side2.rights, dirBoth, defaultOptions(), summary, &log),
                  TSyncOutcome::Finished);
        log.finish(summary);
        EXPECT_TRUE(UserNames(db2()).contains("ANNA"));
        EXPECT_TRUE(QDir(base.path() + "/elsewhere").isEmpty());
    }
}

TEST_P(RunLogTest, DamagedLinesAreSkippedAndNamed) {
    AddUser(db1(), "ANNA", 2);
    const TRunLogRecord good = loggedRun();
    ASSERT_FALSE(good.writes.empty());
    QFile file(good.path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The start line, the line of the settled database IDs, the writes, the summary.
    const int next = 3 + int(good.writes.size()) + 1;
    file.write("{\"type\":\"write\",\"kind\":\"users\",\"side\":1\n");  // cut short
    file.write(
        "{\"type\":\"write\",\"kind\":\"nothing\",\"side\":1,\"action\":\"copy\",\"cause\":\"new\",\"id\":\"1\"}"
        "\n");  // no such kind
    file.write("not json at all\n");
    file.close();
    QString problem;
    const std::optional<TRunLogRecord> read = ReadRunLog(good.runId, problem);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->writes.size(), good.writes.size());
    EXPECT_EQ(read->skippedLines, (std::vector<int>{next, next + 1, next + 2}));
    EXPECT_EQ(read->outcome(), "finished");

    // A run ID that is not one never reaches the file system.
    EXPECT_FALSE(ReadRunLog("../" + good.runId, problem));
    EXPECT_FALSE(ReadRunLog("20240101-000000-000-0000", problem));
    EXPECT_TRUE(problem.contains("no run")) << problem.toStdString();
}

KIVO_INSTANTIATE_EMBEDDED(RunLogTest);
