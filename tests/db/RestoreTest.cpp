// Backup files given instead of a database: the names of the restored database and the restore
// through the service manager, including backups that are none, too little space and cancelling.

#include "TDatabaseTestSupport.h"
#include "db/BackupRestore.h"
#include "db/DatabaseError.h"
#include "db/TDatabase.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

using namespace kivo;
using namespace kivo::test;

namespace {

// Follows a backup file from its name to an opened database. The name tests check the pure steps:
// BackupRestoreTarget cuts the file name at its marker and appends _restored.kivo, or gives an
// empty text if the file is no backup, and UniqueRestoreTarget adds a number when that file
// exists. The fixture tests pass a backup's name to TDatabase::Open, which restores it and puts
// the new database's name into the same variable. When the restore fails or is cancelled, that
// variable must keep the backup's name and no target file may remain.
TEST(RestoreNameTest, TargetIsTheNameUpToTheMarkerWithRestoredAppended) {
    struct Case {
        const char* fileName;
        const char* target;  // "" = not a backup
    };
    const Case cases[] = {
        {"/d/x.backup_20160101_1200.kivo", "/d/x_restored.kivo"},
        {"/d/x.backup_optimization.kivo", "/d/x_restored.kivo"},
        // ".backup_20" is looked for first, wherever ".backup_optimization" stands.
        {"/d/x.backup_optimization_1.backup_20160101.kivo", "/d/x.backup_optimization_1_restored.kivo"},
        {"/d/x.fbk", "/d/x_restored.kivo"},
        {"/d/Old Data.FBK", "/d/Old Data_restored.kivo"},
        {"srv:/data/x.backup_20160101.kivo", "srv:/data/x_restored.kivo"},
        {"C:\\data\\x.backup_20160101.kivo", "C:\\data\\x_restored.kivo"},
        // The marker counts in the file name only.
        {"/d/x.backup_2016/y.kivo", ""},
        {"/d.fbk/y.kivo", ""},
        {"srv.backup_20:/d/y.kivo", ""},
        {"/d/x.kivo", ""},
        {"/d/x.backup_19.kivo", ""},
        {"/d/.fbk", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupRestoreTarget(c.fileName).text(), QString(c.target)) << c.fileName;
}

// The folder name holds a dash, a number and a dot, so a search for the extension or a number in
// the whole path would change the wrong part.
TEST(RestoreNameTest, UniqueNameNumbersBeforeTheExtensionOfTheFileNameOnly) {
    TempFolder folder;
    const QString dir = folder.file("my-data-1.d");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString target = dir + "/x_restored.kivo";
    EXPECT_EQ(UniqueRestoreTarget(target).text(), target);
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    // Existence is enough to make the name taken: x_restored.kivo leads to -1, and once that
    // exists too, to -2.
    QFile(target).open(QIODevice::WriteOnly);
    EXPECT_EQ(UniqueRestoreTarget(target).text(), dir + "/x_restored-1.kivo");
    QFile(dir + "/x_restored-1.kivo").open(QIODevice::WriteOnly);
    EXPECT_EQ(UniqueRestoreTarget(target).text(), dir + "/x_restored-2.kivo");
}

class RestoreTest : public OpenTestBase {
protected:
    void SetUp() override {
        OpenTestBase::SetUp();
        // A skip or failure in the base SetUp only returns from that method, so it is checked
        // again before a database is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        source_ = location().newDatabase("x.kivo");
        // This value is the mark by which the tests recognise the content of the source in a
        // restored copy.
        execAsOwner(location(), source_, "update DBParams set DBVersions='6.5, 7.2'");
        // Only the name is made here. The file appears when a test calls makeBackup, so tests that
        // bring their own file do without it.
        backup_ = location().descriptor("x.backup_20160101_1200.kivo");
    }

    void makeBackup() { BackupDatabase(source_, backup_, location().login(), location().password()); }
    // Takes the path out of a descriptor, so that QFile can look for the file itself even when the
    // descriptor also names a server.
    static QString path(const QString& descriptor) { return DatabaseDescriptor(descriptor).path(); }

    QString source_;
    QString backup_;
};

TEST_P(RestoreTest, BackupIsRestoredIntoANewDatabaseAndOpened) {
    makeBackup();
    TDatabase db;
    // Open changes the name it is given, so it gets a copy and backup_ stays usable for the second
    // restore.
    QString name = backup_;
    ASSERT_TRUE(db.Open(name));
    EXPECT_EQ(name, location().descriptor("x_restored.kivo"));
    EXPECT_EQ(db.ReadFieldAsString("select DBVersions from DBParams /*$NoCr*/"), "6.5, 7.2");
    // The restored database keeps the ID of its source: a restore does not give it a new one.
    EXPECT_EQ(db.ReadFieldAsInteger("select ID from DBParams"),
              int(readAsOwner(location(), source_, "select ID from DBParams")));
    EXPECT_TRUE(status->texts().contains(GetLangStr(3324)));
    EXPECT_FALSE(status->shown());
    EXPECT_TRUE(ui->messages().isEmpty());
    db.Close();

    // The first Open left the restored database's name here. Without this line the second one
    // would open that database and restore nothing.
    name = backup_;
    if (location().backend() == Backend::Embedded) {
        // A second restore never replaces the first one.
        ASSERT_TRUE(db.Open(name));
        EXPECT_EQ(name, location().descriptor("x_restored-1.kivo"));
    } else {
        // No numbered names on a server: the existing database is refused as a target.
        EXPECT_THROW(static_cast<void>(db.Open(name)), EKivoError);
        // The refused restore leaves the name alone, and the first copy must still open, which
        // shows that the attempt did not damage it.
        EXPECT_EQ(name, backup_);
        QString first = location().descriptor("x_restored.kivo");
        ASSERT_TRUE(db.Open(first));
    }
    EXPECT_EQ(db.ReadFieldAsString("select DBVersions from DBParams /*$NoCr*/"), "6.5, 7.2");
}

TEST_P(RestoreTest, FileThatIsNoBackupReportsTheServiceErrorAndLeavesNothing) {
    // A database file, not a backup, under a backup's name.
    const QString fake = location().newDatabase("y.backup_20200202_0000.kivo");
    TDatabase db;
    QString name = fake;
    try {
        static_cast<void>(db.Open(name));
        ADD_FAILURE() << "a database was restored from a file that is no backup";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("could not be restored")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("backup")) << e.message().toStdString();
    }
    EXPECT_EQ(name, fake);
    // A target begun before the error must be gone, or the next attempt would meet a leftover
    // database.
    EXPECT_FALSE(QFile::exists(path(location().descriptor("y_restored.kivo"))));
    EXPECT_FALSE(status->shown());
}

TEST_P(RestoreTest, CancelStopsTheRestoreAndLeavesNothing) {
    makeBackup();
    // Set before Open, because Open runs the whole restore and returns only when it is over. The
    // cancel comes after one progress report, when the restore is already under way.
    status->cancelAfterProgressReports(1);
    TDatabase db;
    QString name = backup_;
    // Cancelling is not an error: Open returns false, throws nothing and shows no message.
    EXPECT_FALSE(db.Open(name));
    EXPECT_EQ(name, backup_);
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(ui->messages().isEmpty());
    EXPECT_FALSE(QFile::exists(path(location().descriptor("x_restored.kivo"))));
    EXPECT_FALSE(status->shown());
}

KIVO_INSTANTIATE_BACKENDS(RestoreTest);

// Holds the tests that use a descriptor directly as a local path, with QDir, QFile and
// QStorageInfo. It takes over the fixture but not the tests of RestoreTest.
class LocalRestoreTest : public RestoreTest {};

TEST_P(LocalRestoreTest, MarkerInAFolderNameOpensTheDatabaseItself) {
    const QString folder = location().descriptor("d.backup_20160101");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/x.kivo";
    // A plain file copy of the database, so it can be opened as it stands if no restore is tried.
    ASSERT_TRUE(QFile::copy(source_, file));
    TDatabase db;
    QString name = file;
    ASSERT_TRUE(db.Open(name));
    EXPECT_EQ(name, file);
    // The text that a restore reports, as the first restore test expects, must be absent here.
    EXPECT_FALSE(status->texts().contains(GetLangStr(3324)));
}

TEST_P(LocalRestoreTest, TooLittleSpaceAsksUntilCancelled) {
    const QString target = location().descriptor("z_restored.kivo");
    const QStorageInfo storage(QFileInfo(target).absolutePath());
    // The free space plus 2^39 bytes, which is 512 GiB, so the file stays too large even if some
    // space is freed during the test. With 100 GiB free it is 612 GiB.
    const qint64 tooBig = storage.bytesAvailable() + (qint64(1) << 39);
    if (tooBig >= (qint64(1) << 44))
        GTEST_SKIP() << "too much free space for a sparse file larger than it";
    const QString backup = location().descriptor("z.backup_20160101.kivo");
    QFile sparse(backup);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // Growing the file writes no data, so on a file system with sparse files it takes almost no
    // space despite its size.
    if (!sparse.resize(tooBig))
        GTEST_SKIP() << "this file system holds no sparse file of that size";
    sparse.close();

    // The answers are used in order: Ok checks the space again, which is still too little, and
    // Cancel ends the loop. That makes exactly two messages.
    ui->answerMessage(MessageResult::Ok);
    ui->answerMessage(MessageResult::Cancel);
    TDatabase db;
    QString name = backup;
    EXPECT_FALSE(db.Open(name));
    ASSERT_EQ(ui->messages().size(), 2);
    for (const auto& m : ui->messages()) {
        EXPECT_EQ(m.caption, GetLangStr(81));
        EXPECT_EQ(m.buttons, MessageButtons::OkCancel);
        EXPECT_EQ(m.text, GetLangStr(2618).arg(storage.rootPath()));
    }
    EXPECT_FALSE(QFile::exists(target));
    // The space is checked before the restore starts, so the status was not shown even for a
    // moment.
    EXPECT_EQ(status->count(StatusRecorder::Call::Shown), 0);
}

KIVO_INSTANTIATE_EMBEDDED(LocalRestoreTest);

}  // namespace
