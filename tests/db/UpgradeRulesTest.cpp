// The rules of the upgrade that need no database: what the message index takes from a header
// block, the cuts and escapes of the conversions, local message times to UTC, and the names of
// the copy and the backup.

#include "OldDatabase.h"
#include "TestEnv.h"
#include "db/SqlScript.h"
#include "db/upgrade/MessageIndexEntry.h"
#include "db/upgrade/SchemaUpgrade.h"
#include "db/upgrade/UpgradeConversions.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>

using namespace kivo;
using namespace kivo::upgrade;

namespace {

double dayCount(const QDateTime& utc) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return double(epoch.msecsTo(utc)) / 86400000.0;
}

QString utcText(double dayCount) {
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch.addMSecs(qint64(std::llround(dayCount * 86400000.0))).toString("yyyy-MM-dd HH:mm");
}

}  // namespace

TEST(MessageIndexEntryTest, IdsThreadAndReferencesFollowTheStoredMessagesRule) {
    struct Case {
        const char* headers;
        const char* messageId;
        const char* inReplyTo;
        const char* references;  // joined by blanks
        const char* thread;
    };
    const Case cases[] = {
        {"Message-ID: <a@x>\r\n", "a@x", "", "", ""},
        {"message-id:<b@x>\r\nIN-REPLY-TO:   <a@x>  \r\n", "b@x", "a@x", "", "a@x"},
        // The last reference is dropped when it is the message replied to.
        {"Message-ID: <c@x>\r\nIn-Reply-To: <zz@x>\r\nReferences: <a@x> <b@x>\r\n\t<zz@x>\r\n", "c@x", "zz@x",
         "a@x b@x", "a@x"},
        // Commas and runs of blanks both separate; empty entries are dropped.
        {"Message-ID: <g@x>\r\nReferences: <a@x>,<b@x> <c@x>,,\r\n", "g@x", "", "a@x b@x c@x", "a@x"},
        // A header after the empty line is the body's, not the message's.
        {"Subject: s\r\n\r\nMessage-ID: <late@x>\r\n", "", "", "", ""},
        // A header name is matched whole: "Message-IDs" is another header.
        {"Message-IDs: <no@x>\nMessage-ID: <yes@x>\n", "yes@x", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers);
        const TMessageIndexEntry entry = IndexMessageHeaders(c.headers);
        EXPECT_EQ(entry.messageId, QByteArray(c.messageId));
        EXPECT_EQ(entry.inReplyTo, QByteArray(c.inReplyTo));
        EXPECT_EQ(entry.references.join(' '), QByteArray(c.references));
        EXPECT_EQ(entry.threadId, QByteArray(c.thread));
    }
}

TEST(MessageIndexEntryTest, AddressesOncePerMessageWithTheKindOfTheirFirstHeader) {
    InitMessageParsing();
    const TMessageIndexEntry entry = IndexMessageHeaders(
        "From: Ann <ANN@x.org>\r\nTo: bob@y.org\r\nCc: ann@x.org, bob@y.org\r\nBcc: Team: carl@z.org, "
        "dora@z.org;\r\nTo: ignored@x.org\r\n");
    const QList<QPair<QString, int>> expected = {
        {"ann@x.org", 0}, {"bob@y.org", 1}, {"carl@z.org", 3}, {"dora@z.org", 3}};
    EXPECT_EQ(entry.addresses, expected);

    // An address longer than its column gets no row; the others stay.
    const QString longAddress = QString(56, 'l') + "@x.org";
    const TMessageIndexEntry longOne = IndexMessageHeaders(("To: " + longAddress + ", ok@x.org\r\n").toUtf8());
    EXPECT_EQ(longOne.addresses, (QList<QPair<QString, int>>{{"ok@x.org", 1}}));
}

TEST(MessageIndexEntryTest, LongIdsAreCutAtACharacterBoundary) {
    const QByteArray twoByte = "\xc3\xa9";
    EXPECT_EQ(CutAtCharacter(QByteArray(254, 'a') + twoByte, 255), QByteArray(254, 'a'));
    EXPECT_EQ(CutAtCharacter(QByteArray(253, 'a') + twoByte, 255), QByteArray(253, 'a') + twoByte);
    const TMessageIndexEntry entry = IndexMessageHeaders("Message-ID: <" + QByteArray(300, 'm') + ">\r\n");
    EXPECT_EQ(entry.messageId.size(), 255);
}

TEST(MessageIndexEntryTest, OnlyACompleteZlibStreamWithinTheLimitInflates) {
    const QByteArray text = "Message-ID: <a@x>\r\n";
    const QByteArray compressed = test::Compressed(text);
    EXPECT_EQ(InflateColumn(compressed, 1 << 20), text);
    EXPECT_TRUE(InflateColumn(compressed + "tail", 1 << 20).isEmpty());
    EXPECT_TRUE(InflateColumn(compressed.left(compressed.size() - 2), 1 << 20).isEmpty());
    EXPECT_TRUE(InflateColumn(test::Compressed(QByteArray(5000, 'z')), 1000).isEmpty());
    EXPECT_TRUE(InflateColumn("plain text", 1 << 20).isEmpty());
}

TEST(UpgradeConversionRulesTest, EscapesWorkOnBytesAndOnlyOnTheNotesRecord) {
    struct Case {
        QByteArray fieldsData;
        QByteArray escaped;
    };
    const Case cases[] = {
        {"000000630003a<b", "000000630006a&lt;b"},
        {"000000010002hi000000630003a<b", "000000010002hi000000630006a&lt;b"},
        // Another field's signs stay; only the first record of field 99 counts.
        {"000000010001<000000630001>00000063000A<", "000000010001<000000630004&gt;00000063000A<"},
        // An invalid UTF-8 byte is kept as it is.
        {QByteArray("000000630003a<\xff"), QByteArray("000000630006a&lt;\xff")},
        {"000000630003abc", "000000630003abc"},
        // Records that do not add up are left alone.
        {"000000630009a<b", "000000630009a<b"},
        {"0000006", "0000006"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeNotesField(c.fieldsData), c.escaped) << c.fieldsData.toStdString();
    // A value the escape would take past the 4 hexadecimal digits of a record's length stays.
    const QByteArray huge = "00000063FFFF" + QByteArray(0xFFFF - 1, 'a') + "<";
    EXPECT_EQ(EscapeNotesField(huge), huge);
    EXPECT_EQ(EscapeHtmlBytes("<<a>>"), QByteArray("&lt;&lt;a&gt;&gt;"));
}

TEST(UpgradeConversionRulesTest, LocalTimesBecomeUtcWithTheFirstOfARepeatedHourAndStandardTimeForASkippedOne) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    struct Case {
        QDateTime local;  // written as UTC fields
        const char* utc;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 7, 1), QTime(14, 0), Qt::UTC), "2024-07-01 12:00"},
        {QDateTime(QDate(2024, 1, 15), QTime(8, 0), Qt::UTC), "2024-01-15 07:00"},
        {QDateTime(QDate(2024, 10, 27), QTime(2, 30), Qt::UTC), "2024-10-27 00:30"},
        {QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC), "2024-03-31 01:30"},
        {QDateTime(QDate(2024, 3, 31), QTime(3, 0), Qt::UTC), "2024-03-31 01:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcText(LocalDayCountToUtc(dayCount(c.local), berlin)), c.utc) << c.utc;
    EXPECT_EQ(LocalDayCountToUtc(0, berlin), 0);
}

TEST(UpgradeNamesTest, TheBackupNeverTakesTheNameOfAFileThatExists) {
    test::TempFolder folder;
    const QString database = folder.file("my.data.kivo");
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8));
    const QString first = folder.file("my.backup_convert_20240506_0708.kivo.bak");
    EXPECT_EQ(UpgradeBackupName(database, now), first);
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = folder.file("my.backup_convert_20240506_0708-1.kivo.bak");
    EXPECT_EQ(UpgradeBackupName(database, now), second);
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(UpgradeBackupName(database, now), folder.file("my.backup_convert_20240506_0708-2.kivo.bak"));
    // A name without a dot is taken whole.
    EXPECT_EQ(UpgradeBackupName(folder.file("plain"), now), folder.file("plain.backup_convert_20240506_0708.kivo.bak"));
    EXPECT_EQ(UpgradeCopyName(database), folder.file("my.data.upgrading.kivo"));
}

TEST(SqlScriptTest, TerminatorsInsideCommentsStringsAndBodiesDoNotEndAStatement) {
    const QStringList statements = SplitSqlScript(
        "/* one; two */ INSERT INTO T VALUES ('a;b');\n"
        "-- a note; with a terminator\n"
        "UPDATE T SET A=1;;\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "/* only a comment */");
    ASSERT_EQ(statements.size(), 4);
    EXPECT_EQ(WithoutLeadingComments(statements[0]), "INSERT INTO T VALUES ('a;b')");
    EXPECT_EQ(WithoutLeadingComments(statements[1]), "UPDATE T SET A=1");
    EXPECT_EQ(statements[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
    EXPECT_TRUE(IsCommitStatement(statements[3]));
}
