// An upgrade that fails at any write: a local file is upgraded on a copy, so the original stays as
// it was and the next open upgrades it in full; a database upgraded where it is (a server's) goes
// on from the last version the chain wrote and ends with the same rows, no conversion done twice.

#include "UpgradeTestSupport.h"
#include "db/DatabaseError.h"
#include "db/WriteFaults.h"
#include "db/upgrade/SchemaUpgrade.h"
#include "db/upgrade/UpgradeChain.h"

#include <QRegularExpression>
#include <QSet>
#include <climits>

using namespace kivo;
using namespace kivo::test;

namespace {

// Columns whose values an upgrade draws at random or from the clock: compared between two
// upgrades they are left out.
bool drawn(const QString& table, const QString& column) {
    static const QStringList columns = {"DBPARAMS.ID",
                                        "TODOLISTS.IDTODOLIST",
                                        "TODOLISTS.LASTCHANGED",
                                        "TODOS.IDLIST",
                                        "MAILSMTPSERVERS.IDSERVER",
                                        "MAILSMTPSERVERS.LASTCHANGED",
                                        "MAILACCOUNTS.IDOUTSERVER",
                                        "USERS.LASTCHANGED"};
    return columns.contains(table + "." + column);
}

// Every row and the metadata of a database file.
QStringList stored(const QString& path) {
    TDB db;
    db.Open(path);
    QStringList all = StoredTables(db);
    const upgrade::SchemaMetadata metadata = upgrade::SchemaMetadata::Read(db);
    for (auto e = metadata.entries().constBegin(); e != metadata.entries().constEnd(); ++e)
        all << e.key() + ": " + e.value();
    return all;
}

// Every row of every table, without the drawn columns, sorted.
QStringList comparableRows(TDB& db) {
    QStringList rows;
    const QStringList tables =
        Rows(db,
             "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag,0)=0 "
             "and rdb$relation_type=0");
    for (const QString& table : tables) {
        QStringList columns;
        for (const QString& column :
             Rows(db,
                  QString("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name='%1' order by "
                          "rdb$field_position")
                      .arg(table)))
            if (!drawn(table, column))
                columns << column;
        for (const QString& row : Rows(db, QString("select %1 from %2").arg(columns.join(','), table)))
            rows << table + ": " + row;
    }
    rows.sort();
    return rows;
}

// Fails the n-th write like TCountingWriteFault and notes every database a write went to.
class FaultAndWitness : public TWriteFaultHook {
public:
    explicit FaultAndWitness(int failAt) : fault(failAt) {}
    void beforeWrite(TDB& db, int idTR, TWriteStep step, const QString& sqlText) override {
        written.insert(QFileInfo(db.DatabaseName()).absoluteFilePath());
        fault.beforeWrite(db, idTR, step, sqlText);
    }
    TCountingWriteFault fault;
    QSet<QString> written;
};

// The write points of an upgrade: one text per statement or commit, in order.
class WriteLog : public TWriteFaultHook {
public:
    void beforeWrite(TDB&, int, TWriteStep step, const QString& sqlText) override {
        points << (step == TWriteStep::Commit ? QString("commit") : sqlText.simplified());
    }
    QStringList points;
};

// The transactions of an upgrade, from the writes of an uninterrupted one: for each, the write
// point (counted from 1) of its first statement and of its commit, and what it does.
struct Transaction {
    int first = 0;
    int commit = 0;
    enum Kind { Data, Definition, Code } kind = Definition;
};

QList<Transaction> transactionsOf(const QStringList& points) {
    static const QRegularExpression code(
        "^(CREATE (VIEW|PROCEDURE|TRIGGER)|CREATE OR ALTER EXCEPTION|DROP (VIEW|PROCEDURE|TRIGGER)|GRANT )",
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression data("^(INSERT|UPDATE|DELETE|EXECUTE BLOCK)\\b",
                                         QRegularExpression::CaseInsensitiveOption);
    QList<Transaction> transactions;
    Transaction current;
    for (int i = 0; i < points.size(); ++i) {
        if (points[i] == "commit") {
            if (current.first > 0) {
                current.commit = i + 1;
                transactions << current;
            }
            current = Transaction();
            continue;
        }
        if (current.first == 0) {
            current.first = i + 1;
            current.kind = code.match(points[i]).hasMatch() ? Transaction::Code : Transaction::Definition;
        }
        if (data.match(points[i]).hasMatch())
            current.kind = Transaction::Data;
    }
    return transactions;
}

// Where to make an upgrade fail: at the commit of one in `dataStride` transactions that change
// data (a failure anywhere inside a transaction leaves what a failure at its commit leaves: the
// state before it), always at those that write a version; at the start of each of the few long
// transactions that make the code of the schema; at one in `definitionStride` of the many
// definitions that commit one by one; and at the last write.
QList<int> failurePoints(const QStringList& points, int dataStride, int definitionStride) {
    QList<int> chosen;
    int data = 0;
    int definitions = 0;
    for (const Transaction& t : transactionsOf(points)) {
        switch (t.kind) {
            case Transaction::Data: {
                bool stamp = false;
                for (int i = t.first; i < t.commit; ++i)
                    stamp = stamp || points[i - 1].contains("DBVersion=", Qt::CaseInsensitive);
                if (stamp || data++ % dataStride == 0)
                    chosen << t.commit;
                break;
            }
            case Transaction::Code:
                chosen << t.first;
                break;
            case Transaction::Definition:
                if (definitions++ % definitionStride == 0)
                    chosen << t.first;
                break;
        }
    }
    if (!chosen.contains(int(points.size())))
        chosen << int(points.size());
    return chosen;
}

}  // namespace

class UpgradeInterruptionTestBase : public UpgradeTestBase, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UpgradeTestBase::SetUp();
        // The new database the results are checked against is made once, before any count.
        upgrade::ReferenceMetadata();
        // One worker: the order of the writes, and so the point a failure hits, is the same each run.
        upgrade::upgradeEnvironment().indexWorkers = 1;
    }
};

// Two suites, so that they can run side by side.
class UpgradeInterruptionTest : public UpgradeInterruptionTestBase {};
class UpgradeInPlaceInterruptionTest : public UpgradeInterruptionTestBase {};

TEST_P(UpgradeInterruptionTest, AFailureAtAnyWriteLeavesTheOriginalAndTheNextOpenFinishes) {
    const int version = GetParam();
    const QString path = file("db.kivo");
    const QString before = file("before.kivo");
    CopyOldDatabase(version, 0, before);

    // The uninterrupted upgrade, and its writes.
    QStringList expected;
    WriteLog log;
    {
        QFile::copy(before, path);
        TInstalledWriteFault installed(log);
        TDatabase db;
        ASSERT_TRUE(open(db, path));
        db.Close();
        TDB plain;
        plain.Open(path);
        expected = comparableRows(plain);
    }
    // A failure leaves the original as it was wherever it happens; the next open is the same
    // upgrade from the same file each time, so every fifth is enough to show it finishes.
    const QStringList storedBefore = stored(before);
    const QList<int> points = failurePoints(log.points, /*dataStride=*/3, /*definitionStride=*/20);
    ASSERT_GT(points.size(), 10);
    int tried = 0;
    for (int k : points) {
        SCOPED_TRACE(QString("write %1: %2").arg(k).arg(log.points.value(k - 1).left(100)).toStdString());
        for (const QString& name : files())
            if (name != "before.kivo")
                QFile::remove(file(name));
        ASSERT_TRUE(QFile::copy(before, path));
        FaultAndWitness fault(k);
        {
            TInstalledWriteFault installed(fault);
            TDatabase db;
            bool opened = false;
            try {
                opened = open(db, path);
            } catch (const EKivoError&) {
            }
            EXPECT_FALSE(opened);
        }
        ASSERT_TRUE(fault.fault.fired());
        bool published = false;
        {
            TDB plain;
            plain.Open(path);
            published = plain.ReadFieldAsInteger("select DBVersion from DBParams where DBVersion is not null") == 0x72;
        }
        if (published) {
            // The failure came after the upgrade was in place: the original is the backup.
            const QStringList backups = QDir(folder_.path()).entryList({"db.backup_convert_*.kivo.bak"});
            ASSERT_EQ(backups.size(), 1);
            EXPECT_EQ(stored(file(backups.first())), storedBefore);
        } else {
            // Nothing was written to the original (the engine rewrites only its own bookkeeping of
            // transactions when a connection reads), and no copy is left.
            EXPECT_FALSE(fault.written.contains(QFileInfo(path).absoluteFilePath()));
            EXPECT_EQ(stored(path), storedBefore);
            EXPECT_EQ(files(), (QStringList{"before.kivo", "db.kivo"}));
        }
        if (tried++ % 5 != 0 && k != points.last())
            continue;
        TDatabase db;
        ASSERT_TRUE(open(db, path));
        db.Close();
        TDB plain;
        plain.Open(path);
        EXPECT_EQ(comparableRows(plain), expected);
    }
}

TEST_P(UpgradeInPlaceInterruptionTest, GoesOnFromWhereItStopped) {
    const int version = GetParam();
    const QString path = file("db.kivo");
    const QString before = file("before.kivo");
    CopyOldDatabase(version, 0, before);
    const auto upgradeInPlace = [&] {
        TDB db;
        db.Open(path);
        upgrade::UpgradeInPlace(db, upgrade::ReadSchemaVersion(db));
    };

    QStringList expected;
    WriteLog log;
    {
        QFile::copy(before, path);
        TInstalledWriteFault installed(log);
        upgradeInPlace();
        TDB plain;
        plain.Open(path);
        expected = comparableRows(plain);
    }
    for (int k : failurePoints(log.points, /*dataStride=*/1, /*definitionStride=*/20)) {
        SCOPED_TRACE(QString("write %1: %2").arg(k).arg(log.points.value(k - 1).left(100)).toStdString());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(before, path));
        TCountingWriteFault fault(k);
        {
            TInstalledWriteFault installed(fault);
            EXPECT_THROW(upgradeInPlace(), EKivoError);
        }
        ASSERT_TRUE(fault.fired());
        upgradeInPlace();
        TDB plain;
        plain.Open(path);
        EXPECT_EQ(comparableRows(plain), expected);
        EXPECT_EQ(FirstSchemaDifference(plain), QString());
    }
}

std::string versionName(const ::testing::TestParamInfo<int>& version) {
    return QString("V%1").arg(version.param, 2, 16).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeInterruptionTest, ::testing::Values(0x65, 0x20), versionName);
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeInPlaceInterruptionTest, ::testing::Values(0x65, 0x20), versionName);
