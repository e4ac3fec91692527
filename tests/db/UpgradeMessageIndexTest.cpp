// The message index rebuild of the 5.8 step: one worker or two give the same index of a folder of
// 3,000 messages; a rebuild that failed, or was killed with its indexes switched off, is redone by
// the next upgrade without a duplicate address row, and 7.2 is written only then. Two upgrades in
// the same minute keep two backups.

#include "UpgradeTestSupport.h"
#include "db/OwnTransaction.h"
#include "db/PasswordHash.h"
#include "db/WriteFaults.h"
#include "db/upgrade/CodeLayer.h"
#include "db/upgrade/SchemaUpgrade.h"
#include "db/upgrade/UpgradeChain.h"

#include <QRandomGenerator>

using namespace kivo;
using namespace kivo::test;

namespace {

const char* const kIndexSql[] = {
    "select idMessage,idMessageStr,idThread,idParent from Messages order by 1",
    "select idUser,idMessage,Email,EmailType from MessageEmails order by 2,3,4",
};

QStringList indexRows(TDB& db) {
    QStringList rows;
    for (const char* sql : kIndexSql)
        rows << Rows(db, sql);
    return rows;
}

// A folder of `count` messages that reply to earlier ones at random, name them in References or
// not, and come from and go to a few addresses, in one transaction.
void insertBusyFolder(TDB& db, int32_t folder, int count) {
    QRandomGenerator random(41);
    TOwnTransaction transaction(db, /*inCallerTransaction=*/false);
    StatementHold sql = db.PrepareWriteSQL(
        1,
        "insert into Messages (idMessage,idParent,idFolder,idAccount,idUser,Created,LastChanged,Subject,Headers,"
        "MsgSize) values (:P0,0,:P1,101,1,:P2,:P2,'busy',:P3,:P4)");
    for (int i = 0; i < count; ++i) {
        QByteArray headers = "Message-ID: <" + QByteArray::number(i) + "@busy>\r\n";
        if (i > 0 && random.bounded(4) != 0) {
            const int parent = int(random.bounded(i));
            headers += "In-Reply-To: <" + QByteArray::number(parent) + "@busy>\r\n";
            if (random.bounded(2) == 0)
                headers += "References: <" + QByteArray::number(int(random.bounded(parent + 1))) + "@busy> <" +
                           QByteArray::number(parent) + "@busy>\r\n";
        }
        headers += "From: u" + QByteArray::number(random.bounded(20)) + "@x.org\r\nTo: u" +
                   QByteArray::number(random.bounded(20)) + "@x.org, u" + QByteArray::number(random.bounded(20)) +
                   "@x.org\r\n";
        const QByteArray compressed = Compressed(headers);
        sql->SetInt64(0, 900000 + i);
        sql->SetInteger(1, folder);
        // Two messages share each minute: the order of creation, then the ID, decides.
        sql->SetDateTime(2, 45000.0 + double(i / 2) / 1440.0);
        sql->SetRawBytes(3, compressed);
        sql->SetInteger(4, int(headers.size()));
        sql->ExecQuery();
    }
    transaction.commit();
}

void upgradeInPlace(const QString& path) {
    TDB db;
    db.Open(path);
    upgrade::UpgradeInPlace(db, upgrade::ReadSchemaVersion(db));
}

}  // namespace

class UpgradeMessageIndexTest : public UpgradeTestBase {};

TEST_F(UpgradeMessageIndexTest, OneWorkerAndTwoGiveTheSameIndex) {
    const QString one = oldDatabase(0x58, 0, "one.kivo");
    {
        TDB db;
        db.Open(one);
        insertBusyFolder(db, 401, 3000);
    }
    const QString two = file("two.kivo");
    ASSERT_TRUE(QFile::copy(one, two));

    upgrade::upgradeEnvironment().indexWorkers = 1;
    upgradeInPlace(one);
    upgrade::upgradeEnvironment().indexWorkers = 2;
    upgradeInPlace(two);

    TDB a;
    a.Open(one);
    TDB b;
    b.Open(two);
    const QStringList rows = indexRows(a);
    EXPECT_EQ(rows, indexRows(b));
    // The folder's threads were found: most messages have a parent in it.
    EXPECT_GT(a.ReadFieldAsInteger("select count(*) from Messages where idMessage>=900000 and idParent>=900000"), 2000);
}

TEST_F(UpgradeMessageIndexTest, AStoppedRebuildIsRedoneWithoutDuplicates) {
    const QString path = oldDatabase(0x58);
    QStringList expected;
    {
        const QString reference = file("reference.kivo");
        ASSERT_TRUE(QFile::copy(path, reference));
        upgradeInPlace(reference);
        TDB db;
        db.Open(reference);
        expected = indexRows(db);
        ASSERT_EQ(db.ReadFieldAsInteger("select count(*) from MessageEmails"), 4);
    }

    // A failing write in the middle of the rebuild ends the upgrade with the error, below 6.5,
    // with the indexes switched on again.
    upgrade::upgradeEnvironment().indexWorkers = 2;
    int writesBefore = 0;
    {
        // The writes up to the rebuild's address rows.
        struct Finder : TWriteFaultHook {
            void beforeWrite(TDB&, int, TWriteStep, const QString& sqlText) override {
                ++count;
                if (first == 0 && sqlText.startsWith("insert into MessageEmails"))
                    first = count;
            }
            int count = 0;
            int first = 0;
        } finder;
        const QString probe = file("probe.kivo");
        ASSERT_TRUE(QFile::copy(path, probe));
        TInstalledWriteFault installed(finder);
        upgradeInPlace(probe);
        writesBefore = finder.first;
        ASSERT_GT(writesBefore, 0);
    }
    {
        TCountingWriteFault fault(writesBefore + 1);
        TInstalledWriteFault installed(fault);
        EXPECT_THROW(upgradeInPlace(path), EDatabaseError);
        EXPECT_TRUE(fault.fired());
    }
    {
        TDB db;
        db.Open(path);
        EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 88);
        EXPECT_EQ(db.ReadFieldAsInteger(
                      "select count(*) from rdb$indices where rdb$index_name in ('MESSAGES_IDX3','MESSAGES_IDX4',"
                      "'MESSAGEEMAILS_IDX1','MESSAGEEMAILS_IDX2') and rdb$index_inactive=1"),
                  0);
        // A kill during the rebuild leaves the indexes off, and the address rows it had written.
        db.ExecSQLStrings(1,
                          "ALTER INDEX MESSAGES_IDX3 INACTIVE;ALTER INDEX MESSAGEEMAILS_IDX1 INACTIVE;"
                          "insert into MessageEmails (idUser,idMessage,Email,EmailType) values (1,5808,'ann@x.org',0)",
                          /*inTransaction=*/false, /*noShowError=*/false);
    }
    upgradeInPlace(path);
    TDB db;
    db.Open(path);
    EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 0x72);
    EXPECT_EQ(indexRows(db), expected);
    EXPECT_EQ(FirstSchemaDifference(db), QString());
}

TEST_F(UpgradeMessageIndexTest, TheWorkersOfAnEncipheredDatabaseReadAndWriteThroughItsCiphers) {
    const QString path = oldDatabase(0x58);
    const QByteArray key = dataPasswordBytes("geheim");
    {
        // Its messages enciphered under the data password (the other tables' texts play no part
        // in the 5.8 step).
        TDB db;
        db.Open(path);
        // (Without the old triggers, which would refuse the messages of the missing folder.)
        upgrade::DropCode(db);
        db.ExecWriteSQL(1, "delete from Messages", /*inTransaction=*/false);
        StatementHold sql = db.PrepareWriteSQL(1, "update DBParams set PasswordHash=:P0,CryptoAlg=:P1");
        db.StartTransaction(1);
        sql->SetInt64(0, dataPasswordHash(key));
        sql->SetInteger(1, int(TABSCryptoAlgorithm::craTwofish_256));
        sql->ExecQuery();
        db.CommitTransaction(1);
        db.SetPassword(key, TABSCryptoAlgorithm::craTwofish_256);
        InsertSeedMessages(db);
    }
    upgrade::upgradeEnvironment().indexWorkers = 2;
    loginState().DBDataPassword = "geheim";
    TDatabase db;
    ASSERT_TRUE(open(db, path)) << ui->messageTexts().join('\n').toStdString();
    ASSERT_TRUE(db.Enciphered());
    // Read through the ciphers, the index is the plain database's.
    TSQL* q =
        db.ExecReadSQL("select idMessage,idMessageStr,idThread,idParent from Messages where idMessage<5804 order by 1");
    TSQLCloser closer(q);
    QStringList rows;
    for (; !q->Eof(); q->Next())
        rows << QString("%1|%2|%3|%4").arg(q->AsInt64(0)).arg(q->AsString(1), q->AsString(2)).arg(q->AsInt64(3));
    EXPECT_EQ(rows, (QStringList{"5801|a@x||0", "5802|b@x|a@x|5801", "5803|c@x|a@x|5802"}));
    EXPECT_EQ(db.ReadFieldAsString("select Email from MessageEmails where EmailType=0"), "ann@x.org");
    // As stored, they are not plain.
    EXPECT_NE(Rows(db, "select idMessageStr from Messages where idMessage=5801"), QStringList{"a@x"});
}

TEST_F(UpgradeMessageIndexTest, TwoUpgradesInOneMinuteKeepTwoBackups) {
    upgrade::upgradeEnvironment().now = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
    const QString path = oldDatabase(0x65, 0, "same.kivo");
    const QString original = file("original.kivo");
    ASSERT_TRUE(QFile::copy(path, original));
    {
        TDatabase db;
        ASSERT_TRUE(open(db, path));
    }
    // The upgraded file goes, the old one comes back, and is upgraded again in the same minute.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(original, path));
    {
        TDB db;
        db.Open(path);
        db.ExecWriteSQL(1, "update Users set FullName='second' where idUser=1", /*inTransaction=*/false);
    }
    {
        TDatabase db;
        ASSERT_TRUE(open(db, path));
    }
    const auto fullName = [](const QString& backup) {
        TDB db;
        db.Open(backup);
        return db.ReadFieldAsString("select FullName from Users where idUser=1");
    };
    const QString first = file("same.backup_convert_20240506_0708.kivo.bak");
    const QString second = file("same.backup_convert_20240506_0708-1.kivo.bak");
    ASSERT_TRUE(QFile::exists(first));
    ASSERT_TRUE(QFile::exists(second));
    EXPECT_EQ(fullName(first), QString());
    EXPECT_EQ(fullName(second), "second");
}
