// The four cipher hooks of the access layer: row and parameter hooks obey the "/*$NoCr*/" marker,
// blobs are always treated (except with "/*$Stored*/", which passes every value as stored), and a
// second connection with the same password reads plain values.

#include "BackendTest.h"
#include "db/TDB.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

class TDBCipherHooksTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A table of its own in a copy of the template: cheaper than creating an empty database.
        name_ = location().newDatabase("c.kivo");
        location().setLogin(writer_);
        writer_.Open(name_);
        writer_.ExecSQLStrings(1, "create table T (ID integer not null primary key, NAME varchar(40), DATA blob);",
                               false, false);
        writer_.SetPassword("secret", TABSCryptoAlgorithm::craRijndael_128);
    }

    void insert(int id, const QString& name, const QByteArray& data, const QString& marker = {}) {
        StatementHold sql =
            writer_.PrepareWriteSQL(1, "insert into T (ID, NAME, DATA) values (:P0, :P1, :P2)" + marker);
        writer_.StartTransaction(1);
        sql->SetInteger(0, id);
        sql->SetUTF8String(1, name);
        sql->SetRawBytes(2, data);
        sql->ExecQuery();
        writer_.CommitTransaction(1);
    }

    TDB writer_;
    QString name_;
};

TEST_P(TDBCipherHooksTest, ValuesAreStoredEncipheredAndReadPlain) {
    insert(1, "Ada Lovelace", QByteArray("\x00\xFF payload", 10));
    insert(2, "", QByteArray());

    TDB reader;
    location().setLogin(reader);
    reader.Open(name_);

    // Without the password the stored bytes are not the plain ones, but have the same length.
    TSQL* raw = reader.ExecReadSQL("select NAME from T where ID=1");
    const QByteArray rawName = raw->AsRawBytes(0);
    raw->Close();
    EXPECT_EQ(rawName.size(), 12);
    EXPECT_NE(rawName, QByteArray("Ada Lovelace"));

    reader.SetPassword("secret", TABSCryptoAlgorithm::craRijndael_128);
    TSQL* sql = reader.ExecReadSQL("select NAME, DATA from T order by ID");
    TSQLCloser closer(sql);
    EXPECT_EQ(sql->AsUTF8String(0), "Ada Lovelace");
    EXPECT_EQ(sql->AsRawBytes(1), QByteArray("\x00\xFF payload", 10));
    sql->Next();
    EXPECT_EQ(sql->AsUTF8String(0), "");  // an empty value stays empty
    EXPECT_FALSE(sql->IsNull(0));
    sql->Close();

    // The marker switches the row hook off but not the blob hook.
    TSQL* marked = reader.ExecReadSQL("select NAME, DATA from T where ID=1 /*$NoCr*/");
    TSQLCloser markedCloser(marked);
    EXPECT_EQ(marked->AsRawBytes(0), rawName);
    EXPECT_EQ(marked->AsRawBytes(1), QByteArray("\x00\xFF payload", 10));
}

TEST_P(TDBCipherHooksTest, MarkedWritesStayPlainAndSelectParametersAreNotEnciphered) {
    insert(1, "plain text", QByteArray("blob"), " /*$NoCr*/");
    TDB reader;
    location().setLogin(reader);
    reader.Open(name_);
    EXPECT_EQ(reader.ReadFieldAsString("select NAME from T"), "plain text");

    // A WHERE parameter of a SELECT is compared as sent: plain against the plain stored value.
    TSQL* sql = writer_.PrepareReadSQL("select count(*) from T where NAME=:P0 /*$NoCr*/");
    sql->SetUTF8String(0, "plain text");
    sql->ExecQuery();
    EXPECT_EQ(sql->AsInteger(0), 1);
    sql->Close();
}

// The stored-values marker passes blobs as stored as well: what it reads is the enciphered value,
// and what it writes back is taken as enciphered already.
TEST_P(TDBCipherHooksTest, TheStoredMarkerPassesBlobsAsStoredToo) {
    insert(1, "Ada Lovelace", QByteArray("\x00\xFF payload", 10));
    QByteArray storedName;
    QByteArray storedData;
    {
        TSQL* stored = writer_.ExecReadSQL("select NAME, DATA from T where ID=1 /*$Stored*/");
        TSQLCloser closer(stored);
        storedName = stored->AsRawBytes(0);
        storedData = stored->AsRawBytes(1);
    }
    EXPECT_NE(storedName, QByteArray("Ada Lovelace"));
    EXPECT_EQ(storedData.size(), 10);
    EXPECT_NE(storedData, QByteArray("\x00\xFF payload", 10));
    {
        TDB plain;  // no password: reads the stored bytes
        location().setLogin(plain);
        plain.Open(name_);
        EXPECT_EQ(plain.ReadFieldAsString("select count(*) from T"), "1");
        TSQL* raw = plain.ExecReadSQL("select NAME, DATA from T");
        TSQLCloser closer(raw);
        EXPECT_EQ(raw->AsRawBytes(0), storedName);
        EXPECT_EQ(raw->AsRawBytes(1), storedData);
    }
    // Written back as stored, the row reads as before through the ciphers.
    writer_.StartTransaction(1);
    {
        StatementHold back =
            writer_.PrepareWriteSQL(1, "insert into T (ID, NAME, DATA) values (2, :P0, :P1) /*$Stored*/");
        back->SetRawBytes(0, storedName);
        back->SetRawBytes(1, storedData);
        back->ExecQuery();
    }
    writer_.CommitTransaction(1);
    TSQL* sql = writer_.ExecReadSQL("select NAME, DATA from T where ID=2");
    TSQLCloser closer(sql);
    EXPECT_EQ(sql->AsUTF8String(0), "Ada Lovelace");
    EXPECT_EQ(sql->AsRawBytes(1), QByteArray("\x00\xFF payload", 10));
}

KIVO_INSTANTIATE_EMBEDDED(TDBCipherHooksTest);

}  // namespace
