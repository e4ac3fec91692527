// Messages in a database: made from sources, written by other programs (SQL, isql-fb), loaded by
// folder and account and stored back byte for byte, in plain and encrypted databases; parents
// through the one rule in the folder; damaged columns never overwritten; long values cut.

#include "MessageSamples.h"
#include "UtcDayCount.h"
#include "db/DatabaseEncipherer.h"
#include "db/DatabaseError.h"
#include "items/ItemsDatabase.h"
#include "mail/CompressedColumn.h"
#include "mail/MessageTime.h"
#include "mail/TMessageList.h"
#include "shell/LangStr.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>

namespace kivo::test {
namespace {

constexpr int32_t kAccount = 5;
constexpr int32_t kFolder = 7;
constexpr int32_t kOtherFolder = 8;
constexpr double kMillisecond = 1.0 / 86400000;

// A message as another program writes it: the row (known compressed bytes, times around the
// daylight-saving changes, NULL columns) and its address index.
const char* const kForeignRows[] = {
    "insert into MessageView (idMessage,idParent,idFolder,idAccount,idMessageStr,idThread,Created,LastChanged,"
    "Subject,Headers,Body,BodyText,Sent,Received,Status,Unread,MsgSize,CharSet,Flagged,Tags,PGPFlags,MDNSent) "
    "values (7000001,0,7,5,'m1@x',null,'2024-10-27 01:30:00','2024-10-27 03:10:00','Hi',"
    "x'789C732BCACFB5524874A8E0E50A2E4DCA4A4D2EB152F0C8E4E502005E830711',"
    "x'789CF348CDC9C9E7E50200099A020C',null,'2024-03-31 01:30:00',null,258,1,33,null,0,'a b,c',null,null)",
    "insert into MessageEmailView (idMessage,Email,EmailType) values (7000001,'a@x',0)",
    "insert into MessageView (idMessage,idFolder) values (7000003,7)"};  // every other column NULL

// The rows that differ between two dumps of the stored tables, for a readable failure.
std::string changedRows(const QStringList& before, const QStringList& after) {
    QStringList lines;
    for (const QString& row : before)
        if (!after.contains(row))
            lines << QStringLiteral("- ") + row;
    for (const QString& row : after)
        if (!before.contains(row))
            lines << QStringLiteral("+ ") + row;
    return lines.join(QLatin1Char('\n')).toStdString();
}

class MessageStoreTest : public ItemsDatabaseTest {
protected:
    static void SetUpTestSuite() { InitLang(QStringLiteral(KIVO_SOURCE_DATA_DIR), 0x0409); }
    void SetUp() override {
        ItemsDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeFolders();
    }
    void writeForeignRows() {
        for (const char* statement : kForeignRows)
            exec(QString::fromLatin1(statement));
    }
    void makeFolders() {
        exec(QStringLiteral("insert into MailAccounts (idAccount,Name) values (%1,'account')").arg(kAccount));
        exec(QStringLiteral("insert into MailFolders (idFolder,idAccount,Name) values (%1,%2,'Inbox')")
                 .arg(kFolder)
                 .arg(kAccount));
        exec(QStringLiteral("insert into MailFolders (idFolder,idAccount,Name) values (%1,%2,'Archive')")
                 .arg(kOtherFolder)
                 .arg(kAccount));
    }
    TMessage* addMessage(TMessageList& list, const QByteArray& source, int32_t folder = kFolder) {
        auto* message = static_cast<TMessage*>(list.AddNew());
        message->SetidAccount(kAccount);
        message->SetidFolder(folder);
        message->SetSource(source);
        message->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
        return message;
    }
    QByteArray column(int64_t id, const char* name) {
        TSQL* q = db_.PrepareReadSQL(QStringLiteral("select %1 from MessageView where idMessage=:P0").arg(name));
        TSQLCloser closer(q);
        q->SetInt64(0, id);
        q->ExecQuery();
        return q->Eof() || q->IsNull(0) ? QByteArray() : q->AsRawBytes(0);
    }
    QByteArray inflatedColumn(int64_t id, const char* name) {
        const TInflated inflated = InflateColumn(column(id, name), InflateCap(0));
        EXPECT_TRUE(inflated.ok()) << name;
        return inflated.Bytes;
    }
    QStringList addressRows(int64_t id) {
        QStringList rows;
        TSQL* q = db_.PrepareReadSQL(
            QStringLiteral("select Email,EmailType from MessageEmailView where idMessage=:P0 order by Email"));
        TSQLCloser closer(q);
        q->SetInt64(0, id);
        q->ExecQuery();
        for (; !q->Eof(); q->Next())
            rows << q->AsUTF8String(0) + QLatin1Char(' ') + QString::number(q->AsInteger(1));
        return rows;
    }
    void checkParents();
    // Loads the folder, marks every message changed and stores it with its source: nothing may
    // change in any table.
    void expectStoredBackUnchanged() {
        const QStringList before = StoredTables(db_);
        TMessageList list(db_, rights_);
        list.LoadByFolder(kFolder);
        ASSERT_GT(list.Count(), 0);
        for (int i = 0; i < list.Count(); ++i) {
            list.Get(i)->SetModified(true);
            list.Get(i)->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
        }
        EXPECT_EQ(changedRows(before, StoredTables(db_)), "");
        for (int i = 0; i < list.Count(); ++i) {
            list.Get(i)->SetModified(true);
            list.Get(i)->Store(/*InTransaction=*/false);
        }
        EXPECT_EQ(changedRows(before, StoredTables(db_)), "");
        EXPECT_TRUE(list.Problems().empty());
    }
};

TEST_P(MessageStoreTest, MessagesFromSourcesStoreTheirColumnsAndComeBackByteForByte) {
    TMessageList list(db_, rights_);
    std::vector<int64_t> ids;
    for (const MessageSample& sample : messageSamples())
        ids.push_back(addMessage(list, sample.source)->idItem());

    // The plain sample: every derived column, the compressed blocks, the address rows.
    const int64_t plain = ids[0];
    EXPECT_EQ(inflatedColumn(plain, "Headers") + "\r\n" + inflatedColumn(plain, "Body"), messageSamples()[0].source);
    EXPECT_EQ(QString::fromUtf8(inflatedColumn(plain, "BodyText")),
              QStringLiteral("Hi Bob,\r\n.\r\nshall we meet at noon? Grüße\r\n"));
    EXPECT_EQ(QString::fromUtf8(column(plain, "Subject")), QStringLiteral("Lunch on Friday?"));
    EXPECT_EQ(column(plain, "idMessageStr"), QByteArray("plain-1@x.org"));
    EXPECT_EQ(column(plain, "CharSet"), QByteArray("utf-8"));
    EXPECT_EQ(db_.ReadFieldAsInteger(QStringLiteral("select MsgSize from MessageView where idMessage=%1").arg(plain)),
              messageSamples()[0].source.size());
    EXPECT_EQ(addressRows(plain), (QStringList{"ann@x.org 0", "bob@y.org 1"}));
    // The multipart reply: its parent is the plain message it answers, in the same folder.
    const int64_t multipart = ids[2];
    EXPECT_EQ(column(multipart, "idThread"), QByteArray("root@x.org"));
    EXPECT_EQ(
        db_.ReadFieldAsInt64(QStringLiteral("select idParent from MessageView where idMessage=%1").arg(multipart)),
        plain);
    EXPECT_EQ(addressRows(multipart), (QStringList{"ann@x.org 1", "bob@y.org 1", "carl@z.org 0"}));

    // Loaded again: values as stored, times in UTC.
    TMessageList loaded(db_, rights_);
    loaded.LoadByFolder(kFolder);
    ASSERT_EQ(loaded.Count(), int(ids.size()));
    const TMessage* back = loaded.FindMessage(plain);
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->Created(), utc(2024, 7, 1, 12, 0), kMillisecond);
    EXPECT_NEAR(back->Received(), utc(2024, 7, 1, 12, 0) + 5.0 / 86400, kMillisecond);
    EXPECT_NEAR(back->Sent(), utc(2024, 7, 1, 12, 0) + 2.0 / 86400, kMillisecond);
    EXPECT_EQ(back->Subject(), QStringLiteral("Lunch on Friday?"));
    EXPECT_EQ(loaded.FindMessage(ids[4])->Subject(), QStringLiteral("Привет"));
    EXPECT_EQ(loaded.FindMessage(ids[4])->BodyText(), QStringLiteral("Привет, мир!\r\n"));
    EXPECT_EQ(loaded.FindMessage(ids[4])->From(), QStringLiteral("Василий"));
    EXPECT_EQ(loaded.FindMessage(multipart)->SourceText(), messageSamples()[2].source);

    expectStoredBackUnchanged();

    // A folder that does not exist is refused by the database, and nothing is written.
    auto* lost = static_cast<TMessage*>(list.AddNew());
    lost->SetidFolder(999);
    lost->SetSource(messageSamples()[0].source);
    EXPECT_THROW(lost->Store(/*InTransaction=*/false, /*StoreMsg=*/true), EDatabaseError);
    EXPECT_TRUE(lost->Modified());
    EXPECT_EQ(readInt(QStringLiteral("select count(*) from Messages where idFolder=999")), 0);

    TMessageList byAccount(db_, rights_);
    byAccount.LoadByAccount(kAccount);
    EXPECT_EQ(byAccount.Count(), int(ids.size()));
    byAccount.LoadByAccount(kAccount + 1);
    EXPECT_EQ(byAccount.Count(), 0);
}

TEST_P(MessageStoreTest, RowsOfOtherProgramsLoadAndStoreBackByteForByte) {
    writeForeignRows();
    TMessageList list(db_, rights_);
    list.LoadByFolder(kFolder);
    ASSERT_EQ(list.Count(), 2);
    TMessage* message = list.FindMessage(7000001);
    ASSERT_NE(message, nullptr);
    EXPECT_NEAR(message->Created(), utc(2024, 10, 27, 1, 30), kMillisecond);  // after the autumn change, as stored
    EXPECT_NEAR(message->Sent(), utc(2024, 3, 31, 1, 30), kMillisecond);      // after the spring change
    EXPECT_EQ(message->Received(), 0);
    EXPECT_EQ(message->MessageStatus(), msForward);
    EXPECT_TRUE(message->HasProcessedInvite());
    EXPECT_TRUE(message->Unread());
    EXPECT_EQ(message->BodyLength(), 15);
    EXPECT_EQ(message->Headers().Text(), QByteArray("From: a@x\r\nSubject: Hi\r\n"));
    EXPECT_EQ(message->SourceText(), QByteArray("From: a@x\r\nSubject: Hi\r\n\r\nHello\r\n"));
    EXPECT_EQ(message->FlagsStr(), QStringLiteral("\\Answered a_b c"));
    EXPECT_TRUE(message->FullLoaded());
    // Displayed in Berlin: the second 02:30 of that night.
    EXPECT_EQ(UtcDayCountToDateTime(UTCToLocalDateTime(message->Created(), QTimeZone("Europe/Berlin"))).time(),
              QTime(2, 30));
    expectStoredBackUnchanged();
}

// The parents of replies in folder F holding P (p1, 10:00) and Q (q1, thread t, 10:30).
void MessageStoreTest::checkParents() {
    TMessageList list(db_, rights_);
    const QByteArray p = "Message-ID: <p1>\r\nDate: Mon, 1 Jul 2024 10:00:00 +0000\r\n\r\nP\r\n";
    const QByteArray q = "Message-ID: <q1>\r\nReferences: <t>\r\nDate: Mon, 1 Jul 2024 10:30:00 +0000\r\n\r\nQ\r\n";
    const int64_t idP = addMessage(list, p)->idItem();
    const int64_t idQ = addMessage(list, q)->idItem();
    addMessage(list, "Message-ID: <elsewhere>\r\nReferences: <t>\r\n\r\nother folder\r\n", kOtherFolder);
    struct Case {
        const char* what;
        QByteArray headers;
        int64_t parent;
    };
    const Case cases[] = {
        {"in-reply-to", "In-Reply-To: <q1>", idQ},
        {"a reference", "In-Reply-To: <zz>\r\nReferences: <p1> <zz>", idP},
        {"the thread", "In-Reply-To: <zz>\r\nReferences: <t> <zz>", idQ},
        {"none", "Subject: new", 0},
        {"its own Message-ID", "Message-ID: <self>\r\nIn-Reply-To: <self>", 0},
    };
    for (const Case& c : cases) {
        TMessage* reply = addMessage(list, c.headers + "\r\nDate: Mon, 1 Jul 2024 11:00:00 +0000\r\n\r\nreply\r\n");
        EXPECT_EQ(reply->idParent(), c.parent) << c.what;
        EXPECT_EQ(db_.ReadFieldAsInt64(
                      QStringLiteral("select idParent from MessageView where idMessage=%1").arg(reply->idItem())),
                  c.parent)
            << c.what;
    }
    // A move to another folder resolves the parent there.
    TMessage* moved = addMessage(list, "In-Reply-To: <q1>\r\nDate: Mon, 1 Jul 2024 12:00:00 +0000\r\n\r\nreply\r\n");
    ASSERT_EQ(moved->idParent(), idQ);
    moved->SetidFolder(kOtherFolder);
    moved->Store(/*InTransaction=*/false);
    EXPECT_EQ(db_.ReadFieldAsInt64(
                  QStringLiteral("select idParent from MessageView where idMessage=%1").arg(moved->idItem())),
              0);
}

TEST_P(MessageStoreTest, ParentsFollowTheRuleInTheFolder) {
    checkParents();
}

// In an encrypted database the lookups compare enciphered identifiers.
TEST_P(MessageStoreTest, ParentsFollowTheRuleInAnEncryptedDatabase) {
    EncipherDatabase(db_, QStringLiteral("geheim"), TABSCryptoAlgorithm::craRijndael_256);
    checkParents();
}

// The same messages in an encrypted database: lookups encipher their parameter, so parents are
// found, and the round trip keeps every stored (enciphered) byte.
TEST_P(MessageStoreTest, EncryptedDatabaseKeepsParentsAndBytes) {
    EncipherDatabase(db_, QStringLiteral("geheim"), TABSCryptoAlgorithm::craTwofish_256);
    ASSERT_TRUE(db_.Enciphered());
    TMessageList list(db_, rights_);
    std::vector<int64_t> ids;
    for (const MessageSample& sample : messageSamples())
        ids.push_back(addMessage(list, sample.source)->idItem());
    EXPECT_EQ(db_.ReadFieldAsInt64(QStringLiteral("select idParent from MessageView where idMessage=%1").arg(ids[2])),
              ids[0]);
    EXPECT_EQ(GetidMessage(db_, "plain-1@x.org", kFolder), ids[0]);
    EXPECT_EQ(GetidMessage(db_, "plain-1@x.org", kOtherFolder), -1);
    // What the database holds is enciphered: the plain identifier is not found as stored.
    EXPECT_EQ(db_.ReadFieldAsInt64(
                  QStringLiteral("select count(*) from Messages /*$Stored*/ where idMessageStr='plain-1@x.org'")),
              0);
    expectStoredBackUnchanged();
}

// A column that does not inflate (garbage, or more than the cap) reads as empty, is told with
// the message named, and is written back as it was stored, never as an empty value.
TEST_P(MessageStoreTest, DamagedColumnsAreNamedAndNeverOverwritten) {
    // 72 MiB of zeros: past the cap of a 100-byte message (64 MiB).
    const QByteArray bomb = CompressColumn(QByteArray(72 << 20, '\0'));
    exec(
        QStringLiteral("insert into MessageView (idMessage,idFolder,idAccount,Subject,MsgSize,Headers) "
                       "values (7000002,7,5,'Broken',100,x'0011223344')"));
    db_.StartTransaction(1);
    {
        StatementHold update =
            db_.PrepareWriteSQL(1, QStringLiteral("update MessageView set Body=:P0 where idMessage=7000002"));
        update->SetRawBytes(0, bomb);
        update->ExecQuery();
    }
    db_.CommitTransaction(1);
    exec(QStringLiteral("insert into MessageEmailView (idMessage,Email,EmailType) values (7000002,'kept@x.org',0)"));
    TMessageList list(db_, rights_);
    std::vector<QString> told;
    list.OnProblem = [&](const TMessageProblem& problem) { told.push_back(problem.Text); };
    list.LoadByFolder(kFolder);
    ASSERT_EQ(list.Count(), 1);
    TMessage* message = list.Get(0);
    EXPECT_EQ(message->Headers().Count(), 0);
    EXPECT_TRUE(message->SourceText().startsWith("\r\n"));
    EXPECT_TRUE(message->Damaged());
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].contains(QLatin1String("7000002")) && told[0].contains(QLatin1String("Broken")));
    EXPECT_TRUE(told[1].contains(QLatin1String("Body")));

    const QByteArray headersBefore = column(7000002, "Headers");
    message->SetFlagged(true);
    message->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
    EXPECT_EQ(column(7000002, "Headers"), headersBefore);
    EXPECT_EQ(column(7000002, "Body"), bomb);
    EXPECT_EQ(addressRows(7000002), QStringList{"kept@x.org 0"});

    // A source that is not MIME is told too, and kept as its lines.
    const QByteArray notMime("\x01\x02 just bytes \xFF without headers\r\n");
    TMessage* bytes = addMessage(list, notMime);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_TRUE(told[2].contains(QString::number(bytes->idItem())));
    EXPECT_EQ(inflatedColumn(bytes->idItem(), "Headers"), notMime);
}

TEST_P(MessageStoreTest, LongValuesAreCutToTheirColumns) {
    const QByteArray longAddress = QByteArray(64, 'a') + "@long.example";  // 77 bytes: no index row
    const QByteArray source = "Subject: =?UTF-8?B?" + QStringLiteral("中").repeated(150).toUtf8().toBase64() +
                              "?=\r\nFrom: " + longAddress + "\r\nTo: ok@x.org\r\nMessage-ID: <" +
                              QByteArray(300, 'm') + ">\r\nContent-Type: text/plain; charset=" + QByteArray(27, 'c') +
                              "\r\n\r\nbody\r\n";
    TMessageList list(db_, rights_);
    const int64_t id = addMessage(list, source)->idItem();
    const QByteArray subject = column(id, "Subject");
    EXPECT_EQ(subject.size(), 399);
    EXPECT_EQ(QString::fromUtf8(subject), QStringLiteral("中").repeated(133));
    EXPECT_EQ(column(id, "idMessageStr"), QByteArray(255, 'm'));
    EXPECT_EQ(column(id, "CharSet"), QByteArray(20, 'c'));
    EXPECT_EQ(addressRows(id), QStringList{"ok@x.org 1"});
}

// A copy takes the stored values as they are: every column but the folder, account and parent
// is the source's, byte for byte, and the copy gets its own address index.
TEST_P(MessageStoreTest, StoredCopyWritesTheSourceBytes) {
    writeForeignRows();
    TMessageList list(db_, rights_);
    list.LoadByFolder(kFolder);
    ASSERT_NE(list.FindMessage(7000001), nullptr);
    TMessageList copies(db_, rights_);
    auto* copy = static_cast<TMessage*>(copies.AddNew());
    copy->SetidFolder(kOtherFolder);
    copy->SetidAccount(kAccount);
    copy->AssignStored(*list.FindMessage(7000001));
    copy->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
    const QStringList columns = {"idMessageStr", "idThread", "Created", "LastChanged", "Subject",  "Headers",
                                 "Body",         "BodyText", "Sent",    "Received",    "Status",   "Unread",
                                 "MsgSize",      "CharSet",  "Flagged", "Tags",        "PGPFlags", "MDNSent"};
    const QString select = QStringLiteral("select %1 from Messages /*$Stored*/ where idMessage=%2");
    for (const QString& name : columns) {
        TSQL* original = db_.ExecReadSQL(select.arg(name).arg(7000001));
        const QByteArray a = original->IsNull(0) ? QByteArray("<null>") : original->AsRawBytes(0);
        original->Close();
        TSQL* copied = db_.ExecReadSQL(select.arg(name).arg(copy->idItem()));
        const QByteArray b = copied->IsNull(0) ? QByteArray("<null>") : copied->AsRawBytes(0);
        copied->Close();
        EXPECT_EQ(a, b) << name.toStdString();
    }
    EXPECT_EQ(addressRows(copy->idItem()), QStringList{"a@x 0"});

    // A message whose body was never fetched is not fully loaded.
    TMessage* empty = addMessage(copies, "Subject: headers only\r\n");
    EXPECT_FALSE(empty->FullLoaded());
}

// A body written through the message keeps its header lines; its plain text is what is stored.
TEST_P(MessageStoreTest, WrittenBodiesAreStoredWithTheirText) {
    TMessageList list(db_, rights_);
    TMessage* message = addMessage(list, messageSamples()[0].source);
    message->SetBodyHTML(QStringLiteral("<p>See you <b>at noon</b></p>"));
    EXPECT_TRUE(message->Modified());
    message->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
    EXPECT_EQ(QString::fromUtf8(inflatedColumn(message->idItem(), "BodyText")), QStringLiteral("See you at noon\r\n"));
    EXPECT_EQ(message->BodyHTML(), QStringLiteral("<p>See you <b>at noon</b></p>"));
    EXPECT_EQ(message->Subject(), QStringLiteral("Lunch on Friday?"));
    EXPECT_EQ(message->FromAddress(), QStringLiteral("ann@x.org"));
    message->SetBodyText(QStringLiteral("Plain again"));
    message->Store(/*InTransaction=*/false, /*StoreMsg=*/true);
    EXPECT_EQ(QString::fromUtf8(inflatedColumn(message->idItem(), "BodyText")), QStringLiteral("Plain again\r\n"));
    EXPECT_EQ(message->BodyHTML(), QString());
    EXPECT_EQ(column(message->idItem(), "CharSet"), QByteArray("utf-8"));
}

KIVO_INSTANTIATE_BACKENDS(MessageStoreTest);

// A message written by Firebird's own isql, into a closed database file: loaded and stored back
// byte for byte.
class MessageIsqlTest : public MessageStoreTest {};

TEST_P(MessageIsqlTest, MessageWrittenWithIsqlStoresBackByteForByte) {
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    db_.Close();
    QProcess process;
    process.start(isql, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-q"), name_});
    ASSERT_TRUE(process.waitForStarted());
    for (const char* statement : kForeignRows)
        process.write(QByteArray(statement) + ";\n");
    process.write("commit;\nexit;\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    location().setLogin(db_);
    db_.Open(name_);
    ASSERT_EQ(readInt(QStringLiteral("select count(*) from Messages")), 2);
    expectStoredBackUnchanged();
}

KIVO_INSTANTIATE_EMBEDDED(MessageIsqlTest);

}  // namespace
}  // namespace kivo::test
