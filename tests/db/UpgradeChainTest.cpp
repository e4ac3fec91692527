// Every version the chain knows, upgraded the way a synchronisation opens it: the result has the
// metadata and default rows of a new database, the seeded rows of every version are converted as
// the steps of the chain say, and the original stays beside it as the backup.

#include "UpgradeTestSupport.h"
#include "shell/LangTexts.h"

#include <QDateTime>

using namespace kivo;
using namespace kivo::test;

namespace {

struct Fixture {
    int version;
    int subVersion;
};

std::string fixtureName(const ::testing::TestParamInfo<Fixture>& info) {
    return QString("V%1S%2").arg(info.param.version, 2, 16, QChar('0')).arg(info.param.subVersion).toStdString();
}

// The rows a new database is made with, which an upgraded one must have the same.
const char* const kDefaultRows[] = {
    "select IDUSER,IDFIELD,IDTABLE,IDPARENT,VISIBLE,WIDTH,FIELDINDEX from Fields where idUser=-1 order by 2,3,4",
    "select * from Categories order by 1",
    "select * from ContactFields order by 1",
    "select * from PassEntryFields order by 1",
    "select * from NoteIcons order by 1",
};

QString utcMinutes(TDB& db, const QString& sql) {
    const double day = db.ReadFieldAsDateTime(sql);
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    return epoch.addMSecs(qint64(std::llround(day * 86400000.0))).toString("yyyy-MM-dd HH:mm");
}

// Column 0 of the first row as stored, in hexadecimal (so that a failure shows the bytes).
QString bytes(TDB& db, const QString& sql) {
    TSQL* q = db.ExecReadSQL(sql + " /*$Stored*/");
    TSQLCloser closer(q);
    return q->Eof() ? QString("<no row>") : QString::fromLatin1(q->AsRawBytes(0).toHex());
}

QString hex(const QByteArray& value) {
    return QString::fromLatin1(value.toHex());
}

// What one list has and the other lacks, for a readable failure.
QString difference(const QStringList& got, const QStringList& wanted) {
    QStringList lines;
    for (const QString& row : got)
        if (!wanted.contains(row))
            lines << "extra: " + row;
    for (const QString& row : wanted)
        if (!got.contains(row))
            lines << "missing: " + row;
    return lines.join('\n');
}

}  // namespace

class UpgradeChainTest : public UpgradeTestBase, public ::testing::WithParamInterface<Fixture> {};

TEST_P(UpgradeChainTest, EndsAsANewDatabaseWithItsRowsConverted) {
    const int v = GetParam().version;
    const int s = GetParam().subVersion;
    const QString path = oldDatabase(v, s);
    const QStringList untouched = [&] {
        TDB before;
        before.Open(path);
        return StoredTables(before);
    }();

    TDatabase db;
    ASSERT_TRUE(open(db, path)) << ui->messageTexts().join("\n").toStdString();
    EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from DBParams"), 1);
    EXPECT_EQ(db.ReadFieldAsInteger("select DBVersion from DBParams"), 0x72);
    EXPECT_EQ(db.ReadFieldAsInteger("select DBSubVersion from DBParams"), 0);
    EXPECT_GT(db.ReadFieldAsInteger("select ID from DBParams"), 0);
    EXPECT_EQ(db.ReadFieldAsInteger("select FullAccess from Users where idUser=1"), 1);
    EXPECT_EQ(FirstSchemaDifference(db), QString());
    {
        TDB fresh;
        const QString freshPath = file("fresh.kivo");
        NewLocalDatabase(freshPath);
        fresh.Open(freshPath);
        for (const char* sql : kDefaultRows)
            EXPECT_EQ(difference(Rows(db, sql), Rows(fresh, sql)).toStdString(), "") << sql;
    }

    // The original is kept beside it, as it was.
    QStringList backups = QDir(folder_.path()).entryList({"old.backup_convert_*.kivo.bak"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    {
        TDB backup;
        backup.Open(file(backups.first()));
        EXPECT_EQ(StoredTables(backup), untouched);
    }
    EXPECT_FALSE(QFile::exists(file("old.upgrading.kivo")));

    // 6.5: every active user may use the database through a server.
    if (v <= 0x65) {
        for (const char* user : {"ANNA", "BERT"})
            EXPECT_GT(db.ReadFieldAsInteger(QString("select count(*) from rdb$user_privileges where rdb$user='%1' "
                                                    "and rdb$relation_name='CONTACTEDITVIEW'")
                                                .arg(user)),
                      0)
                << user;
        EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from rdb$user_privileges where rdb$user='CARL'"), 0);
    }
    // 5.8: the message index, the owners of identities and servers, the text ID of sync records.
    if (v <= 0x58) {
        const QStringList index =
            Rows(db, "select idMessage,idMessageStr,idThread,idParent from Messages where idMessage>5800 order by 1");
        const QStringList expected = {"5801|a@x||0",       "5802|b@x|a@x|5801", "5803|c@x|a@x|5802", "5804|d@x|p@x|0",
                                      "5805|e@x|p@x|5804", "5806|f@x|f@x|0",    "5807|g@x|a@x|5803", "5808|m@x||0",
                                      "5809|||0",          "5810|h@x||0",       "5811|i@x|h@x|5810"};
        EXPECT_EQ(index, expected);
        EXPECT_EQ(
            Rows(db, "select idUser,idMessage,Email,EmailType from MessageEmails order by 3"),
            (QStringList{"1|5808|ann@x.org|0", "1|5808|bob@y.org|1", "1|5808|carl@z.org|3", "1|5808|dora@z.org|3"}));
        if (v >= 0x50) {
            EXPECT_EQ(Rows(db, "select idIdentity,idUser from MailIdentities order by 1"),
                      (QStringList{"201|1", "202|0", "203|20"}));
            EXPECT_EQ(Rows(db, "select idServer,idUser from MailSMTPServers order by 1"),
                      (QStringList{"301|20", "302|0"}));
        } else {
            // The three accounts' settings became one server, owned by the last user using it.
            const QStringList servers =
                Rows(db,
                     "select distinct S.idUser,S.Server,S.Port,S.SSL,S.Login from MailAccounts A join "
                     "MailSMTPServers S on S.idServer=A.idOutServer where A.idAccount in (101,102,103)");
            EXPECT_EQ(servers, QStringList{"20|mail.y.org|587|1|ann"});
        }
        if (v >= 0x42) {
            EXPECT_EQ(Rows(db, "select idStr from SyncInfo"), QStringList{"abc"});
        }
    }
    // 4.5: outgoing settings of accounts became servers, alike ones one server.
    if (v <= 0x45) {
        EXPECT_EQ(db.ReadFieldAsInteger("select count(distinct idOutServer) from MailAccounts where idAccount in "
                                        "(111,112,113)"),
                  1);
        EXPECT_EQ(Rows(db,
                       "select S.idUser,S.Server,S.Port,S.SSL,S.Login from MailAccounts A join MailSMTPServers S "
                       "on S.idServer=A.idOutServer where A.idAccount in (111,114) order by A.idAccount"),
                  (QStringList{"1|smtp.x.org|25|0|me", "1|smtp.x.org|465|1|me"}));
    }
    // 4.2: long texts split at the width of their column, in bytes; names in UTF-8; reminders of
    // nothing gone; a message of a lost account in its folder's account.
    if (v <= 0x42) {
        const QByteArray contact = QByteArray(2999, 'a') + "\xc3\xa9" + QByteArray(499, 'b');
        EXPECT_EQ(bytes(db, "select FieldsData from Contacts where idContact=4210"), hex(contact.left(3000)));
        EXPECT_EQ(bytes(db, "select FieldsData2 from Contacts where idContact=4210"), hex(contact.mid(3000)));
        EXPECT_EQ(Rows(db, "select FieldsData,FieldsData2 from Groups where idContact=4211"),
                  QStringList{"short group data|"});
        EXPECT_EQ(Rows(db, "select octet_length(Text),octet_length(Text2) from NoteTabs where idNoteTab=4202"),
                  QStringList{"4000|500"});
        EXPECT_EQ(Rows(db, "select octet_length(Text),octet_length(Text2) from Tasks where idTask=4230"),
                  QStringList{"2000|500"});
        EXPECT_EQ(Rows(db, "select Text,Text2 from ToDos where idToDo=4240"), QStringList{"short to-do text|"});
        if (v >= 0x40) {
            EXPECT_EQ(Rows(db,
                           "select octet_length(FieldsData),octet_length(FieldsData2) from PassEntries where "
                           "idPassEntry=4220"),
                      QStringList{"2000|500"});
        }
        EXPECT_EQ(bytes(db, "select FileName from Attachments where idAttachment=4250"), hex("Gr\xc3\xbc\xc3\x9f"
                                                                                             "e.txt"));
        EXPECT_EQ(bytes(db, "select FileName from Attachments where idAttachment=4251"), hex("plain.txt"));
        EXPECT_EQ(Rows(db, "select idReminder from Reminders where idReminder between 4260 and 4262"),
                  QStringList{"4262"});
        EXPECT_EQ(Rows(db, "select idReminder from ReminderUserData where idReminder between 4260 and 4262"),
                  QStringList{"4262"});
        EXPECT_EQ(db.ReadFieldAsInteger("select idAccount from Messages where idMessage=4270"), 121);
        // An account without outgoing settings of its own gets no server.
        EXPECT_EQ(Rows(db, "select idOutServer from MailAccounts where idAccount=121"), QStringList{"<null>"});
    }
    // 4.0: message times were local (here Europe/Berlin) and are UTC now.
    if (v <= 0x40) {
        struct Time {
            int id;
            const char* utc;
        } times[] = {{4001, "2024-07-01 12:00"},
                     {4002, "2024-10-27 00:30"},
                     {4003, "2024-03-31 01:30"},
                     {4004, "1899-12-30 00:00"}};
        for (const Time& t : times)
            for (const char* column : {"Created", "Sent", "Received"})
                EXPECT_EQ(utcMinutes(db, QString("select %1 from Messages where idMessage=%2").arg(column).arg(t.id)),
                          t.utc)
                    << t.id << " " << column;
    }
    // 3.2: texts that were plain are formatted text now, on bytes; users without masks get 0.
    if (v <= 0x32) {
        EXPECT_EQ(Rows(db,
                       "select Title,coalesce(Text,'')||coalesce(Text2,'') from Tasks where idTask in (3201,3202) "
                       "order by idTask"),
                  (QStringList{"a&lt;b|x&gt;y", "plain|plain text"}));
        EXPECT_EQ(Rows(db, "select Title from ToDos where idToDo=3203"), QStringList{"c&gt;d"});
        EXPECT_EQ(
            bytes(db, "select coalesce(FieldsData,'')||coalesce(FieldsData2,'') from Contacts where idContact=3204"),
            hex("000000010002hi000000630006a&lt;b"));
        EXPECT_EQ(
            bytes(db, "select coalesce(FieldsData,'')||coalesce(FieldsData2,'') from Contacts where idContact=3205"),
            hex("000000630006a&lt;\xff"));
        EXPECT_EQ(
            bytes(db, "select coalesce(FieldsData,'')||coalesce(FieldsData2,'') from Groups where idContact=3206"),
            hex("000000630006a&lt;b"));
        EXPECT_EQ(Rows(db, "select ReadAccessMask,WriteAccessMask from Users where idUser=7"), QStringList{"0|0"});
    }
    // 3.1: one access bit per active user in the order of their IDs; live notes and to-dos whose
    // tree, list or parent is gone are put right (the trash stays the trash).
    if (v <= 0x31) {
        EXPECT_EQ(Rows(db,
                       "select idUser,UserMask,ReadAccessMask,WriteAccessMask from Users where UserActive>0 order "
                       "by 1"),
                  (QStringList{"1|1|1|1", "2|2|2|2", "5|4|4|4", "9|8|8|8", "20|16|16|16", "21|32|32|32"}));
        EXPECT_EQ(Rows(db, "select idUser,ReadAccessMask from Users where UserActive=0 order by 1"),
                  (QStringList{"7|0", "22|0"}));
        EXPECT_EQ(db.ReadFieldAsInteger("select EditNoteIcon from Users where idUser=1"), 1);
        EXPECT_EQ(Rows(db,
                       "select idNote,idNoteTree,idParent,Status from Notes where idNote between 3101 and 3103 "
                       "order by 1"),
                  (QStringList{"3101|201326593|0|0", "3102|201326593|0|1", "3103|201326593|0|0"}));
        EXPECT_EQ(Rows(db, "select idParent,Status from ToDos where idToDo in (3105,3106) order by idToDo"),
                  (QStringList{"0|1", "0|0"}));
        EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from ToDos T where not exists(select 1 from ToDoLists L where "
                                        "L.idToDoList=T.idList)"),
                  0);
    }
    // 3.0: collected addresses are no longer kept as groups.
    if (v < 0x30 || (v == 0x30 && s == 0)) {
        EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from Groups where idContact=3001"), 0);
        EXPECT_EQ(db.ReadFieldAsInteger("select count(*) from GroupUserData where idContact=3001"), 0);
    }
    // 2.7: the first to-do list, holding every to-do.
    if (v <= 0x27) {
        const QStringList lists = Rows(db, "select idToDoList,Name from ToDoLists");
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists.first().section('|', 1), GetLangStr(LangText::NewToDoListName) + " 1");
        EXPECT_EQ(db.ReadFieldAsInteger(
                      QString("select count(*) from ToDos where idList<>%1").arg(lists.first().section('|', 0, 0))),
                  0);
    }
    // 2.0: reminders of to-dos say so, those of contacts that are gone are gone.
    if (v == 0x20 && s <= 2) {
        EXPECT_EQ(
            Rows(db, "select idReminder,ItemType from Reminders where idReminder between 2001 and 2003 order by 1"),
            (QStringList{"2001|4", "2003|0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UpgradeChainTest,
                         ::testing::Values(Fixture{0x65, 0}, Fixture{0x58, 0}, Fixture{0x55, 0}, Fixture{0x50, 0},
                                           Fixture{0x45, 0}, Fixture{0x42, 0}, Fixture{0x40, 0}, Fixture{0x37, 0},
                                           Fixture{0x35, 0}, Fixture{0x32, 4}, Fixture{0x32, 5}, Fixture{0x31, 0},
                                           Fixture{0x30, 0}, Fixture{0x30, 1}, Fixture{0x30, 2}, Fixture{0x27, 0},
                                           Fixture{0x27, 1}, Fixture{0x27, 2}, Fixture{0x25, 0}, Fixture{0x25, 1},
                                           Fixture{0x22, 0}, Fixture{0x20, 2}, Fixture{0x20, 3}, Fixture{0x20, 5}),
                         fixtureName);
