// Creating a new database: what is refused, and that a failed create leaves nothing behind.

#include "SchemaTestDatabase.h"

#include "StatusRecorder.h"
#include "db/NewDatabase.h"
#include "shell/DataPaths.h"
#include "shell/Status.h"

#include <sys/stat.h>
#include <QDir>

using namespace kivo;
using namespace kivo::test;

namespace {

// A copy of the schema scripts whose last one fails half-way.
QString brokenScriptsFolder(const TempFolder& folder) {
    // The copies go into a subfolder so that filesIn() on the temp folder, which lists files but
    // no directories, can still come back empty after a failed create.
    const QString scripts = folder.file("scripts");
    QDir().mkpath(scripts);
    for (const QString& name : NewDatabaseScripts())
        QFile::copy(QDir(schemaFolder()).filePath(name), QDir(scripts).filePath(name));
    QFile last(QDir(scripts).filePath(NewDatabaseScripts().last()));
    // Append keeps the script's own statements ahead of the bad one; plain WriteOnly would
    // truncate them away.
    last.open(QIODevice::Append);
    // The leading newline keeps the statement off the script's last line, where a trailing "--"
    // comment would swallow it.
    last.write("\ninsert into NoSuchTable values (1);\n");
    // The QFile destructor flushes and closes on return, so the caller finds the bad statement on
    // disk.
    return scripts;
}

}  // namespace

TEST(SchemaCreateTest, RefusesAnExistingFileAndLeavesItAlone) {
    TempFolder folder;
    const QString name = folder.file("x.kivo");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database");
    // Closing writes the buffered text out before the create looks at the file, and lets the same
    // object be reopened for reading below.
    file.close();
    try {
        CreateNewDatabase(name, {}, {});
        FAIL() << "an existing file was not refused";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("already exists")) << e.message().toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a database"));
}

TEST(SchemaCreateTest, RefusesAMissingFolder) {
    TempFolder folder;
    const QString name = folder.file("missing/x.kivo");
    try {
        CreateNewDatabase(name, {}, {});
        FAIL() << "a missing folder was not refused";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("does not exist")) << e.message().toStdString();
    }
    // The refusal must also come without making the missing folder on the way.
    EXPECT_FALSE(QDir(folder.file("missing")).exists());
}

namespace {

// Every file in a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

TEST(SchemaCreateTest, AFailedLocalCreateRemovesItsFile) {
    TempFolder folder;
    const QString scripts = brokenScriptsFolder(folder);
    const QString name = folder.file("x.kivo");
    EXPECT_THROW(CreateNewDatabase(name, {}, {}, scripts), EDatabaseError);
    EXPECT_FALSE(QFile::exists(name));
    // Looking for the name alone would miss a leftover work file, which is hidden and named
    // differently while the database is being made.
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join(", ").toStdString();
}

TEST(SchemaCreateTest, TheNameAppearsOnlyWhenTheDatabaseIsComplete) {
    TempFolder folder;
    const QString name = folder.file("x.kivo");
    QStringList seenWhileMaking;
    bool nameTakenEarly = false;
    // With a zero umask the final mode can only come from the create itself. Under umask 077 a
    // file requested as 0666 would end as 0600 too, and the mode check would prove nothing.
    const mode_t previous = ::umask(0);
    CreateNewDatabase(name, {}, {}, [&](TDB& db) {
        // The last step still works on the hidden file; the name is not there yet.
        seenWhileMaking = filesIn(folder.path());
        nameTakenEarly = QFile::exists(name);
        EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 114);
    });
    ::umask(previous);
    EXPECT_FALSE(nameTakenEarly);
    // Fatal because the next line indexes the list; it also fails if the callback never ran and
    // the list stayed empty.
    ASSERT_EQ(seenWhileMaking.size(), 1);
    EXPECT_TRUE(seenWhileMaking[0].startsWith(".x.kivo.")) << seenWhileMaking[0].toStdString();
    // Comparing the whole list shows both that the final name is there and that the hidden file is
    // gone.
    EXPECT_EQ(filesIn(folder.path()), QStringList{"x.kivo"});
    // Private whatever the umask.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SchemaCreateTest, AFailingLastStepOrACancelLeavesNothing) {
    TempFolder folder;
    const QString name = folder.file("x.kivo");
    // The exception thrown in the last step must reach the caller, and only after the finished
    // work file has been removed.
    EXPECT_THROW(CreateNewDatabase(name, {}, {}, [](TDB&) { throw EKivoError("the last step failed"); }), EKivoError);
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join(", ").toStdString();

    // Cancelled half-way through the scripts.
    StatusRecorder recorder;
    recorder.cancelAfterProgressReports(3);
    ShowStatus("making", 0, true);
    EXPECT_THROW(CreateNewDatabase(name, {}, {}), EKivoCancelled);
    HideStatus();
    // Three or more reports show that the cancel struck during the work and not before it began.
    EXPECT_GE(recorder.progressReports(), 3);
    EXPECT_TRUE(filesIn(folder.path()).isEmpty()) << filesIn(folder.path()).join(", ").toStdString();
}

TEST(SchemaCreateTest, AMissingScriptCreatesNothing) {
    TempFolder folder;
    const QString name = folder.file("x.kivo");
    EXPECT_THROW(CreateNewDatabase(name, {}, {}, folder.file("no-scripts")), EKivoError);
    EXPECT_FALSE(QFile::exists(name));
}

TEST(SchemaCreateServerTest, ADatabaseIsCreatedAndAFailedOneDropped) {
    KIVO_REQUIRE_TEST_SERVER(server);
    auto remote = server.newFolder();
    const QString name = server.descriptor(*remote, "x.kivo");
    CreateNewDatabase(name, server.login, server.password);
    {
        TDB db;
        // The login has to be in the parameters before Open, which connects with them.
        db.DBParams() << "User_Name=" + server.login << "Password=" + server.password;
        db.Open(name);
        EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 114);
        // User 1 of a new server database is the login that created it, stored in upper case; the
        // marker reads the name as stored.
        EXPECT_EQ(db.ReadFieldAsString("select Name from Users where idUser=1 /*$NoCr*/").trimmed(),
                  server.login.toUpper());
        db.Close();
    }
    // The server refuses to create over an existing database.
    EXPECT_THROW(CreateNewDatabase(name, server.login, server.password), EDatabaseError);

    // A wrong password creates nothing.
    const QString refused = server.descriptor(*remote, "refused.kivo");
    EXPECT_THROW(CreateNewDatabase(refused, server.login, server.password + "-wrong"), EDatabaseError);
    // The path is looked up in the local file system, so the server's files must be visible there
    // under the same path.
    EXPECT_FALSE(QFile::exists(DatabaseDescriptor(refused).path()));

    // A create that fails half-way drops what it made.
    TempFolder local;
    // Each case takes a database name of its own, since x.kivo still exists and would be refused
    // for that reason alone.
    const QString broken = server.descriptor(*remote, "broken.kivo");
    EXPECT_THROW(CreateNewDatabase(broken, server.login, server.password, brokenScriptsFolder(local)), EDatabaseError);
    EXPECT_FALSE(QFile::exists(DatabaseDescriptor(broken).path()));
}

TEST(SchemaCreateTest, ARemoteDatabaseNeedsALogin) {
    // The host before the colon makes the database remote; for a plain path the tests above get by
    // with an empty login and password.
    EXPECT_THROW(CreateNewDatabase("localhost:/tmp/never.kivo", "", ""), EKivoError);
}
