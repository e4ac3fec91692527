// The access layer under conditions that used to lose data or end the program: values longer
// than their column, numbers bound to enciphered text columns, statements held across other
// calls, scripts that drop views inside a caller's transaction, a connection killed under an open
// transaction, and the secrets and file modes a connection leaves behind.

#include "BackendTest.h"
#include "db/DatabaseError.h"
#include "db/TDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

class TDBRobustnessTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        name_ = location().descriptor("r.kivo");
        TDB::CreateDatabase(name_, location().login(), location().password());
        location().setLogin(db_);
        db_.Open(name_);
        db_.ExecSQLStrings(1,
                           "create table T (ID bigint not null primary key, NAME varchar(40), CODE char(4), "
                           "DATA blob sub_type 0, N integer);"
                           "create view V as select ID, NAME from T;",
                           false, false);
    }
    int countRows(const QString& where = "1=1") {
        return db_.ReadFieldAsInteger("select count(*) from T where " + where);
    }
    QByteArray rawName(int64_t id) {
        TSQL* sql = db_.PrepareReadSQL("select NAME from T where ID=:P0 /*$NoCr*/");
        sql->SetInt64(0, id);
        TSQLCloser closer(sql);
        sql->ExecQuery();
        return sql->Eof() ? QByteArray() : sql->AsRawBytes(0);
    }

    TDB db_;
    QString name_;
};

}  // namespace

TEST_P(TDBRobustnessTest, ValueLongerThanItsColumnIsRefusedNamingTheColumnAndBlobsAreStoredWhole) {
    struct Case {
        const char* what;
        const char* sql;
        QByteArray value;
        const char* column;  // nullptr: stored
    } cases[] = {
        {"fits exactly", "insert into T (ID, NAME) values (:P0, :P1)", QByteArray(40, 'a'), nullptr},
        {"one byte too long", "insert into T (ID, NAME) values (:P0, :P1)", QByteArray(41, 'a'), "NAME"},
        {"length that wraps 16 bits", "insert into T (ID, NAME) values (:P0, :P1)", QByteArray(65546, 'b'), "NAME"},
        {"fixed-length column", "insert into T (ID, CODE) values (:P0, :P1)", QByteArray(5, 'c'), "CODE"},
        {"update", "update T set N=:P0, NAME=:P1 where ID=-1", QByteArray(41, 'd'), "NAME"},
        {"comparison", "delete from T where ID=:P0 and NAME=:P1", QByteArray(70000, 'e'), "NAME"},
        {"number column fed text", "insert into T (ID, N) values (:P0, :P1)", QByteArray(40000, '1'), "N"},
        {"blob of any size", "insert into T (ID, DATA) values (:P0, :P1)", QByteArray(200000, 'f'), nullptr},
    };
    int64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db_.StartTransaction(1);
        StatementHold sql = db_.PrepareWriteSQL(1, c.sql);
        sql->SetInt64(0, ++id);
        sql->SetRawBytes(1, c.value);
        if (c.column) {
            try {
                sql->ExecQuery();
                ADD_FAILURE() << "a value that does not fit was accepted";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.message().contains(c.column)) << e.message().toStdString();
            }
        } else {
            sql->ExecQuery();
        }
        db_.CommitTransaction(1);
        EXPECT_EQ(countRows(QString("ID=%1").arg(id)), c.column ? 0 : 1);
    }
    TSQL* blob = db_.PrepareReadSQL("select DATA from T where ID=:P0");
    blob->SetInt64(0, id);
    TSQLCloser closer(blob);
    blob->ExecQuery();
    EXPECT_EQ(blob->AsRawBytes(0), QByteArray(200000, 'f'));
}

TEST_P(TDBRobustnessTest, EncipheringIsDecidedByTheColumnNotByTheTypeBound) {
    db_.SetPassword("secret", TABSCryptoAlgorithm::craRijndael_128);
    db_.StartTransaction(1);
    StatementHold insert = db_.PrepareWriteSQL(1, "insert into T (ID, NAME, N) values (:P0, :P1, :P2)");
    insert->SetInt64(0, 1);
    insert->SetInt64(1, 12345);  // a number into an enciphered text column
    insert->SetInt64(2, 7);      // a number into a number column stays a number
    insert->ExecQuery();
    for (const bool dateTime : {false, true}) {
        insert->SetInt64(0, 2);
        if (dateTime)
            insert->SetDateTime(1, 45000.5);
        else
            insert->SetDouble(1, 1.5);
        try {
            insert->ExecQuery();
            ADD_FAILURE() << "a value without a text form of its own was written into enciphered text";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains("NAME")) << e.message().toStdString();
        }
    }
    db_.CommitTransaction(1);

    // Stored enciphered, read back plain, and found by an enciphered comparison like any text.
    EXPECT_NE(rawName(1), QByteArray("12345"));
    EXPECT_EQ(rawName(1).size(), 5);
    TSQL* read = db_.ExecReadSQL("select NAME, N from T where ID=1");
    TSQLCloser closer(read);
    EXPECT_EQ(read->AsString(0), "12345");
    EXPECT_EQ(read->AsInteger(1), 7);
    EXPECT_EQ(countRows(), 1);

    // Without a cipher the number goes to the server as a number, as before.
    db_.SetPassword({}, TABSCryptoAlgorithm::craRijndael_128);
    db_.StartTransaction(1);
    StatementHold plain = db_.PrepareWriteSQL(1, "insert into T (ID, NAME) values (:P0, :P1)");
    plain->SetInt64(0, 3);
    plain->SetDouble(1, 2.5);
    plain->ExecQuery();
    db_.CommitTransaction(1);
    EXPECT_FALSE(rawName(3).isEmpty());
}

TEST_P(TDBRobustnessTest, HeldStatementIsNeverHandedToAnotherCaller) {
    const int poolSize = 8;
    db_.StartTransaction(1);
    StatementHold held = db_.PrepareWriteSQL(1, "insert into T (ID, NAME) values (:P0, :P1)");
    held->SetInt64(0, 1);
    held->SetString(1, "first");
    // Many other statements prepared and run meanwhile, one of them with the same text.
    for (int i = 0; i < 2 * poolSize; ++i) {
        StatementHold other = db_.PrepareWriteSQL(1, QString("update T set N=%1 where ID=-1").arg(i));
        other->ExecQuery();
    }
    {
        StatementHold sameText = db_.PrepareWriteSQL(1, "insert into T (ID, NAME) values (:P0, :P1)");
        EXPECT_NE(sameText.get(), held.get());
        sameText->SetInt64(0, 2);
        sameText->SetString(1, "nested");
        sameText->ExecQuery();
    }
    // More statements held at once than the pool has: it grows instead of taking one back.
    std::vector<StatementHold> many;
    for (int i = 0; i < poolSize; ++i)
        many.push_back(db_.PrepareWriteSQL(1, QString("update T set N=%1 where ID=-2").arg(i)));
    EXPECT_EQ(db_.WritePoolSize(1), poolSize + 1);
    for (const StatementHold& h : many)
        EXPECT_TRUE(h->SQLText().endsWith("where ID=-2"));
    // The holder's statement still has its own text and its own values.
    EXPECT_EQ(held->SQLText(), "insert into T (ID, NAME) values (:P0, :P1)");
    held->ExecQuery();
    many.clear();
    held = StatementHold();
    db_.CommitTransaction(1);
    EXPECT_EQ(db_.WritePoolSize(1), poolSize);
    EXPECT_EQ(db_.ReadFieldAsString("select NAME from T where ID=1").trimmed(), "first");
    EXPECT_EQ(db_.ReadFieldAsString("select NAME from T where ID=2").trimmed(), "nested");
}

TEST_P(TDBRobustnessTest, ScriptThatDropsAViewNeverDiscardsTheCallersWork) {
    db_.StartTransaction(1);
    db_.ExecWriteSQL(1, "insert into T (ID, NAME) values (1, 'kept')", true);
    EXPECT_THROW(db_.ExecSQLStrings(1, "drop view V; insert into T (ID) values (2);", true, false), EKivoError);
    // Refused before anything ran: the caller's transaction and its insert are still there.
    ASSERT_TRUE(db_.InTransaction(1));
    db_.CommitTransaction(1);
    EXPECT_EQ(countRows("ID=1"), 1);
    EXPECT_EQ(countRows("ID=2"), 0);
    // A statement still held blocks it as well.
    {
        StatementHold held = db_.PrepareWriteSQL(1, "insert into T (ID) values (:P0)");
        EXPECT_THROW(db_.ExecSQLStrings(1, "Drop View V;", false, false), EKivoError);
    }
    // With nothing open it runs.
    db_.ExecSQLStrings(1, "drop view V; insert into T (ID) values (3);", false, false);
    EXPECT_EQ(countRows("ID=3"), 1);
    EXPECT_EQ(db_.ReadFieldAsInteger("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME='V'"), 0);
}

TEST_P(TDBRobustnessTest, KilledConnectionLeavesCloseAndTheDestructorWithoutThrowing) {
    const int64_t attachment = db_.ReadFieldAsInt64("select current_connection from rdb$database");
    {
        auto db = std::make_unique<TDB>();
        location().setLogin(*db);
        db->Open(name_);
        const int64_t victim = db->ReadFieldAsInt64("select current_connection from rdb$database");
        ASSERT_NE(victim, attachment);
        db->StartTransaction(1);
        db->ExecWriteSQL(1, "insert into T (ID, NAME) values (1, 'never committed')", true);
        TSQL* open = db->ExecReadSQL("select rdb$relation_id from rdb$database");
        ASSERT_FALSE(open->Eof());
        StatementHold held = db->PrepareWriteSQL(1, "insert into T (ID) values (:P0)");

        // Another connection of the same user ends this one, as a server shutdown would.
        db_.StartTransaction(1);
        StatementHold kill = db_.PrepareWriteSQL(1, "delete from mon$attachments where mon$attachment_id=:P0");
        kill->SetInt64(0, victim);
        kill->ExecQuery();
        db_.CommitTransaction(1);

        try {
            db->Close();
        } catch (const EDatabaseError&) {
            // Reporting the lost connection is fine; ending up closed is what counts.
        }
        EXPECT_FALSE(db->Connected());
        EXPECT_THROW(
            {
                held->SetInt64(0, 2);
                held->ExecQuery();
            },
            EDatabaseError);
        db.reset();  // a throwing destructor would end the test program here
    }
    EXPECT_EQ(countRows(), 0);
}

TEST_P(TDBRobustnessTest, CloseForgetsTheServerPasswordAndNewFilesArePrivate) {
    TDB db;
    location().setLogin(db);
    db.Open(name_);
    db.Close();
    for (const QString& line : db.DBParams())
        EXPECT_FALSE(line.startsWith("Password=", Qt::CaseInsensitive)) << line.toStdString();
    if (GetParam() == Backend::Embedded) {
        // Whatever the umask, a new database file is its owner's alone.
        const mode_t previous = ::umask(0);
        const QString name = location().descriptor("private.kivo");
        TDB::CreateDatabase(name);
        ::umask(previous);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

KIVO_INSTANTIATE_BACKENDS(TDBRobustnessTest);
