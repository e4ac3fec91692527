// A database on a server is upgraded where it is, only while no other connection is attached to
// it and after a backup on the server.

#include "OldDatabase.h"
#include "TDatabaseTestSupport.h"
#include "TestEnv.h"
#include "db/TDatabase.h"
#include "db/upgrade/ReferenceSchema.h"
#include "db/upgrade/SchemaMetadata.h"
#include "db/upgrade/UpgradeEnvironment.h"
#include "shell/LangTexts.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace kivo;
using namespace kivo::test;

// Opens one old server database twice through TDatabase: first while a second connection holds it,
// then with that connection gone. The refused attempt must leave the version and the folder as
// they were, so the same file serves for the attempt that succeeds. Consent is given for the whole
// test, which leaves the other attachment as the reason for the refusal.
TEST(UpgradeServerTest, UpgradesInPlaceAloneAndAfterABackupOnTheServer) {
    KIVO_REQUIRE_TEST_SERVER(server);
    const auto folder = server.newFolder();
    // The server's folders are this machine's: the database is made here, owned by the login.
    MakeOldDatabase(0x58, 0, folder->path() + "/old.kivo", server.login);
    // This process creates the file but the server process opens it, possibly under another
    // account, hence read and write for everybody.
    QFile::setPermissions(folder->path() + "/old.kivo", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                            QFileDevice::ReadOther | QFileDevice::WriteOther);
    const QString descriptor = server.descriptor(*folder, "old.kivo");
    OpenSession session(server.login, server.password);
    upgrade::TUpgradeEnvironment environment;
    environment.consent = upgrade::TUpgradeConsent::Given;
    upgrade::TScopedUpgradeEnvironment scoped(environment);
    // Reads through a plain TDB, whose Open does not upgrade, so 0x58 can still be seen after the
    // refusal. The connection lives only for the call and cannot block the later upgrade.
    const auto version = [&] {
        TDB db;
        db.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
        db.Open(descriptor);
        return db.ReadFieldAsInteger("select DBVersion from DBParams");
    };
    const auto backups = [&] { return QDir(folder->path()).entryList({"old.kivo.backup_convert_*.fbk"}); };

    {
        // Somebody else works with it: refused, nothing written.
        TDB other;
        other.DBParams() = QStringList{"User_Name=" + server.login, "Password=" + server.password};
        // Stays attached until the end of this block, through the refused open and the checks
        // after it.
        other.Open(descriptor);
        TDatabase db;
        QString name = descriptor;
        EXPECT_FALSE(db.Open(name));
        EXPECT_EQ(session.ui->messageTexts(), QStringList{GetLangStr(LangText::UpgradeOthersAttached).arg(descriptor)});
        EXPECT_EQ(version(), 0x58);
        EXPECT_TRUE(backups().isEmpty());
    }

    TDatabase db;
    QString name = descriptor;
    ASSERT_TRUE(db.Open(name)) << session.ui->messageTexts().join('\n').toStdString();
    EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 0x72);
    // An empty string means that no difference from the reference schema was found.
    EXPECT_EQ(upgrade::SchemaMetadata::FirstDifference(upgrade::ReferenceMetadata(), upgrade::SchemaMetadata::Read(db)),
              QString());
    EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from MessageEmails"), 4);
    db.Close();
    // The refused attempt left no backup, so this one comes from the successful open.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_GT(QFileInfo(folder->path() + "/" + backups().first()).size(), 0);
}
