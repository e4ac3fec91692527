// The built kivosync-cli with databases of older versions: info names an older database's version
// and that it needs an upgrade, writing nothing; sync refuses one without --upgrade; info --upgrade
// and sync --upgrade upgrade it, after which a synchronisation with a new database converges; and
// an upgrade killed at any moment leaves the original as it was or the upgrade complete.

#include "CliProcess.h"
#include "OldDatabase.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "db/TDB.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

using namespace kivo;
using namespace kivo::test;

namespace {

// Puts databases of older schema versions into temporary folders, runs the command on them and
// compares what is there before and after. Three views are compared: the stored tables, the schema
// version and the files in the folder, which would reveal a stray backup or working copy.
// Snapshots are taken before a process starts and again after it has ended. The kill test first
// measures a full upgrade and then interrupts others at moments within that time.
QStringList stored(const QString& path) {
    TDB db;
    db.Open(path);
    return StoredTables(db);
}

// The version is stored with one hexadecimal digit for each part: 0x72 is 7.2 and 0x58 is 5.8.
// Rows without a version are passed over.
int schemaVersion(const QString& path) {
    TDB db;
    db.Open(path);
    return db.ReadFieldAsInteger("select DBVersion from DBParams where DBVersion is not null");
}

// Sorted by name, so the lists compared with it have to be in alphabetical order.
QStringList filesIn(const TempFolder& folder) {
    return QDir(folder.path()).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(UpgradeCommandTest, InfoNamesAnOlderVersionAndWritesNothing) {
    TempFolder folder;
    const QString path = folder.file("old.kivo");
    CopyOldDatabase(0x58, 0, path);
    const QStringList before = stored(path);

    const CliRun text = runCli({"info", path});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    // One string across the line break: the note about the upgrade has to follow the version
    // directly.
    EXPECT_TRUE(text.out.contains("Schema version: 5.8 (sub-version 0)\nNeeds an upgrade to 7.2"))
        << text.out.toStdString();
    const CliRun json = runCli({"info", path, "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(info["schemaVersion"].toString(), "5.8");
    EXPECT_EQ(info["schemaState"].toString(), "older");
    EXPECT_TRUE(info["needsUpgrade"].toBool());

    EXPECT_EQ(stored(path), before);
    // Looking at the folder as well shows that no backup or working copy was made beside the
    // database.
    EXPECT_EQ(filesIn(folder), QStringList{"old.kivo"});
}

TEST(UpgradeCommandTest, UpgradesOnlyWhenAskedAndThenSyncsWithANewDatabase) {
    for (const int version : {0x65, 0x45, 0x30, 0x20}) {
        SCOPED_TRACE(version);
        TempFolder folder;
        const QString old = folder.file("old.kivo");
        const QString fresh = folder.file("fresh.kivo");
        CopyOldDatabase(version, 0, old);
        NewLocalDatabase(fresh);
        const QStringList before = stored(old);

        const CliRun refused = runCli({"sync", old, fresh});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("--upgrade")) << refused.err.toStdString();
        EXPECT_EQ(stored(old), before);
        EXPECT_EQ(filesIn(folder), (QStringList{"fresh.kivo", "old.kivo"}));

        // Info upgrades one half, sync the other.
        const bool byInfo = version == 0x65 || version == 0x30;
        const CliRun upgraded = byInfo ? runCli({"info", "--upgrade", old}) : runCli({"sync", "--upgrade", old, fresh});
        ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
        if (byInfo) {
            EXPECT_TRUE(upgraded.out.contains("Schema version: 7.2 (sub-version 0)\nUpgraded from schema version"))
                << upgraded.out.toStdString();
        }
        EXPECT_EQ(schemaVersion(old), 0x72);
        // The upgrade leaves exactly one backup of the original beside the database.
        EXPECT_EQ(QDir(folder.path()).entryList({"old.backup_convert_*.kivo.bak"}).size(), 1);

        // Info only upgrades, so the first synchronisation is still to be done; in the other case
        // the sync that upgraded has done it already.
        if (byInfo) {
            const CliRun first = runCli({"sync", old, fresh});
            ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        }
        const CliRun again = runCli({"sync", old, fresh});
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        // Whole words are searched for, as a summary without any of them means that the two
        // databases already agree.
        EXPECT_FALSE(again.out.contains(QRegularExpression("\\b(copied|updated|deleted)\\b")))
            << again.out.toStdString();
    }
}

TEST(UpgradeCommandTest, AKilledUpgradeLeavesTheOriginalOrTheFinishedUpgrade) {
    TempFolder folder;
    const QString original = folder.file("original.kivo");
    CopyOldDatabase(0x42, 0, original);
    {
        // Enough rows that the upgrade takes a while to kill it in.
        TDB db;
        db.Open(original);
        // Adds 3000 contacts with 3100 characters each, about 9.3 million in all, with ids from
        // 100000 on. SET TERM makes "^" the terminator, because the block itself contains
        // semicolons.
        db.ExecSQLStrings(
            1,
            "SET TERM ^ ;\nexecute block as declare i integer = 0; begin while (i < 3000) do begin "
            "insert into Contacts (IDCONTACT,READACCESS,WRITEACCESS,IDCREATOR,IDEDITOR,STATUS,FIELDSDATA) "
            "values (:i + 100000, -1, -1, 1, 1, 0, rpad('', 3100, 'c')); i = i + 1; end end^",
            /*inTransaction=*/false, /*noShowError=*/false);
    }
    // Taken after the filling rows are in, as every later comparison is with this state.
    const QStringList before = stored(original);
    const QString path = folder.file("db.kivo");

    // How long an upgrade takes.
    ASSERT_TRUE(QFile::copy(original, path));
    QElapsedTimer timer;
    timer.start();
    const CliRun full = runCli({"info", "--upgrade", path});
    ASSERT_EQ(full.exitCode, 0) << full.err.toStdString();
    // Includes the start of the process, just as the delays below are counted from a started
    // process.
    const int duration = int(timer.elapsed());
    for (const QString& name : filesIn(folder))
        if (name != "original.kivo")
            QFile::remove(folder.file(name));

    // The fixed seed gives the same sequence of random numbers in every run; the delays still
    // follow the measured duration.
    QRandomGenerator random(7);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int delay = int(random.bounded(duration));
        SCOPED_TRACE(QString("killed after %1 of %2 ms").arg(delay).arg(duration).toStdString());
        ASSERT_TRUE(QFile::copy(original, path));
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        process.start(KIVOSYNC_CLI_PATH, {"info", "--upgrade", path});
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(ulong(delay));
        ::kill(pid_t(process.processId()), SIGKILL);
        // The process has to be gone before its files are looked at. SIGKILL cannot be caught, so
        // it had no chance to tidy up.
        process.waitForFinished();

        const QStringList backups = QDir(folder.path()).entryList({"db.backup_convert_*.kivo.bak"});
        // The version tells which of the two permitted results this is. Upgraded, there must be
        // one backup with the original content; otherwise the original is unchanged and there is
        // no backup.
        if (schemaVersion(path) == 0x72) {
            ASSERT_EQ(backups.size(), 1);
            EXPECT_EQ(stored(folder.file(backups.first())), before);
        } else {
            EXPECT_EQ(stored(path), before);
            EXPECT_TRUE(backups.isEmpty());
        }
        // The next upgrade finishes; a copy left by the killed one is gone.
        const CliRun next = runCli({"info", "--upgrade", path});
        // Also holds when the kill came too late and the database is already at 7.2: info then
        // succeeds without an upgrade to do.
        ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(schemaVersion(path), 0x72);
        EXPECT_FALSE(QFile::exists(folder.file("db.upgrading.kivo")));
        for (const QString& name : filesIn(folder))
            if (name != "original.kivo")
                QFile::remove(folder.file(name));
    }
}
