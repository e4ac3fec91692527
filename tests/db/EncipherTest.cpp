// Enciphering a new database: every algorithm, the values read back through a second connection,
// the stored bytes, refusals, and the list of enciphered columns against the schema.

#include "TDatabaseTestSupport.h"
#include "db/AnsiCodec.h"
#include "db/CryptoAlgorithmNames.h"
#include "db/DatabaseEncipherer.h"
#include "db/PasswordHash.h"
#include "db/TDatabase.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QSet>
#include <utility>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

const QString kPassword = QString::fromUtf8("Pa\xc3\x9f w\xc3\xb6rd \xe2\x82\xac");  // all in Windows-1252
const QString kCategory = QString::fromUtf8(
    "Arbeit & \xc3\x9c"
    "berstunden");
const QString kSetting = "a setting longer than one block of any cipher";
// Binary bytes with a NUL first: the length comes from the array, not from a count written by hand.
constexpr char kBlobBytes[] = "\x00\x01\x02 binary \xff\xfe tail of the value..";
const QByteArray kBlob(kBlobBytes, sizeof kBlobBytes - 1);

QByteArray enciphered(TABSCryptoAlgorithm algorithm, const QString& password, QByteArray plain) {
    auto cipher = InitCryptoAlg(algorithm, dataPasswordBytes(password));
    cipher->encode(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
    return plain;
}

void insertSetting(TDB& db, const QString& name, const QString& text, const QByteArray& blob) {
    StatementHold sql = db.PrepareWriteSQL(1, "insert into Params2 (Name,Text,Text2) values(:P0,:P1,:P2)");
    db.StartTransaction(1);
    sql->SetString(0, name);
    sql->SetString(1, text);
    sql->SetRawBytes(2, blob);
    sql->ExecQuery();
    db.CommitTransaction(1);
}

class EncipherTest : public OpenTestBase {
protected:
    // A new database with plain values (a default row's text, an added text and blob, and a
    // null), enciphered through one plain connection.
    QString makeEnciphered(const QString& fileName, TABSCryptoAlgorithm algorithm) {
        const QString name = location().newDatabase(fileName);
        TDB db;
        location().setLogin(db);
        db.Open(name);
        db.StartTransaction(1);
        StatementHold category = db.PrepareWriteSQL(1, "update Categories set Name=:P0 where idCategory=1");
        category->SetString(0, kCategory);
        category->ExecQuery();
        db.CommitTransaction(1);
        insertSetting(db, "S", kSetting, kBlob);
        insertSetting(db, "U", "", QByteArray());
        db.ExecWriteSQL(1, "update Params2 set Text=null, Text2=null where Name='U'", false);
        EncipherDatabase(db, kPassword, algorithm);
        EXPECT_TRUE(db.Enciphered());
        // The same connection goes on with plain values.
        EXPECT_EQ(db.ReadFieldAsString("select Name from Categories where idCategory=1"), kCategory);
        return name;
    }

    struct Setting {
        bool textNull = true;
        QString text;
        bool blobNull = true;
        QByteArray blob;
    };
    // The Params2 rows by name. Names are enciphered too, so rows are told apart after reading,
    // never by comparing the column with a plain text in SQL.
    static QMap<QString, Setting> settings(TDB& db) {
        QMap<QString, Setting> rows;
        TSQL* sql = db.ExecReadSQL("select Name,Text,Text2 from Params2");
        TSQLCloser closer(sql);
        for (; !sql->Eof(); sql->Next())
            rows[sql->AsString(0)] = Setting{sql->IsNull(1), sql->AsString(1), sql->IsNull(2), sql->AsRawBytes(2)};
        return rows;
    }

    // The stored bytes of one Params2 row, found by its enciphered name (a SELECT's parameters
    // are sent as they are).
    static std::pair<QByteArray, QByteArray> storedSetting(TDB& plain, TABSCryptoAlgorithm algorithm,
                                                           const QString& name) {
        TSQL* sql = plain.PrepareReadSQL("select Text,Text2 from Params2 where Name=:P0 /*$NoCr*/");
        sql->SetRawBytes(0, enciphered(algorithm, kPassword, toAnsi(name)));
        TSQLCloser closer(sql);
        sql->ExecQuery();
        if (sql->Eof())
            return {};
        return {sql->AsRawBytes(0), sql->AsRawBytes(1)};
    }

    // What a second connection with the data password and one without see.
    void checkReadBack(const QString& name0, TABSCryptoAlgorithm algorithm) {
        loginState().DBDataPassword = kPassword;
        TDatabase db;
        QString name = name0;
        ASSERT_TRUE(db.Open(name));
        EXPECT_TRUE(ui->events().isEmpty());
        EXPECT_EQ(db.CryptoAlg(), algorithm);
        EXPECT_EQ(db.ReadFieldAsInt64("select PasswordHash from DBParams"), GetPasswordHash(kPassword));
        EXPECT_EQ(db.ReadFieldAsString("select Name from Categories where idCategory=1"), kCategory);
        EXPECT_EQ(db.ReadFieldAsString("select Name from Categories where idCategory=2"), "");
        QMap<QString, Setting> rows = settings(db);
        ASSERT_EQ(rows.keys(), (QStringList{"S", "U"}));
        EXPECT_EQ(rows["S"].text, kSetting);
        EXPECT_EQ(rows["S"].blob, kBlob);
        EXPECT_TRUE(rows["U"].textNull);
        EXPECT_TRUE(rows["U"].blobNull);
        // The plain columns stay plain.
        EXPECT_EQ(db.ReadFieldAsString("select DBVersions from DBParams /*$NoCr*/"), "7.2");
        EXPECT_EQ(db.ReadFieldAsString("select Name from Users where Name=USER /*$NoCr*/"), loginState().CurrentLogin);

        // Text and blob written through the enciphered connection come back.
        insertSetting(db, "T", kCategory, QByteArray("second blob"));
        rows = settings(db);
        EXPECT_EQ(rows["T"].text, kCategory);
        EXPECT_EQ(rows["T"].blob, QByteArray("second blob"));
        db.Close();

        // The stored bytes: enciphered, of the plain length, equal for equal values.
        TDB plain;
        location().setLogin(plain);
        plain.Open(name0);
        const QByteArray rawName = [&] {
            TSQL* sql = plain.ExecReadSQL("select Name from Categories where idCategory=1 /*$NoCr*/");
            TSQLCloser closer(sql);
            return sql->AsRawBytes(0);
        }();
        EXPECT_NE(rawName, toAnsi(kCategory));
        EXPECT_EQ(rawName, enciphered(algorithm, kPassword, toAnsi(kCategory)));
        const auto [sText, sBlob] = storedSetting(plain, algorithm, "S");
        EXPECT_EQ(sText, enciphered(algorithm, kPassword, toAnsi(kSetting)));
        EXPECT_EQ(sBlob, enciphered(algorithm, kPassword, kBlob));
        EXPECT_NE(sBlob, kBlob);
        const auto [tText, tBlob] = storedSetting(plain, algorithm, "T");
        EXPECT_EQ(tText, rawName);
        EXPECT_EQ(tBlob, enciphered(algorithm, kPassword, "second blob"));
    }
};

TEST_P(EncipherTest, EveryAlgorithmReadsBackThePlainValues) {
    std::vector<TABSCryptoAlgorithm> algorithms;
    if (location().backend() == Backend::Embedded) {
        for (int a = 0; a <= int(TABSCryptoAlgorithm::craSquare); ++a)
            algorithms.push_back(TABSCryptoAlgorithm(a));
    } else {
        // The connection matters here, not the cipher: one with 16-byte and one with 8-byte blocks.
        algorithms = {TABSCryptoAlgorithm::craRijndael_256, TABSCryptoAlgorithm::craBlowfish};
    }
    for (TABSCryptoAlgorithm algorithm : algorithms) {
        SCOPED_TRACE(cryptoAlgorithmName(algorithm).toStdString());
        const QString name = makeEnciphered(QString("alg%1.kivo").arg(int(algorithm)), algorithm);
        checkReadBack(name, algorithm);
    }
}

TEST_P(EncipherTest, WrongDataPasswordIsRefused) {
    const QString name0 = makeEnciphered("wrong.kivo", TABSCryptoAlgorithm::craSquare);
    loginState().DBDataPassword = "Pass word";
    ui->answerPassword("pass word");
    ui->cancelPassword();
    TDatabase db;
    QString name = name0;
    EXPECT_FALSE(db.Open(name));
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(ui->passwordPrompts().size(), 2);
    EXPECT_EQ(ui->messageTexts(), QStringList{GetLangStr(93)});
}

KIVO_INSTANTIATE_EMBEDDED(EncipherTest);

class EncipherLocalTest : public EncipherTest {};

TEST_P(EncipherLocalTest, RefusalsLeaveTheDatabasePlain) {
    const QString name = location().newDatabase("refuse.kivo");
    TDB db;
    location().setLogin(db);
    db.Open(name);
    insertSetting(db, "S", kSetting, kBlob);
    struct Case {
        QString password;
        int algorithm;
    };
    const Case cases[] = {
        {"", 0},
        {QString::fromUtf8("\xe2\x98\x83 snow"), 0},  // no Windows-1252 byte
        {"fine", 8},
        {"fine", -1},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(EncipherDatabase(db, c.password, TABSCryptoAlgorithm(c.algorithm)), EKivoError)
            << c.password.toStdString() << " / " << c.algorithm;
        EXPECT_FALSE(db.Enciphered());
        EXPECT_EQ(db.ReadFieldAsInt64("select PasswordHash from DBParams"), 0);
        EXPECT_EQ(db.ReadFieldAsString("select Text from Params2 where Name='S' /*$NoCr*/"), kSetting);
    }
    // Enciphering twice would encipher the values twice.
    EncipherDatabase(db, "first", TABSCryptoAlgorithm::craDES_Single);
    EXPECT_THROW(EncipherDatabase(db, "second", TABSCryptoAlgorithm::craDES_Single), EKivoError);
    TDB other;
    location().setLogin(other);
    other.Open(name);
    EXPECT_THROW(EncipherDatabase(other, "second", TABSCryptoAlgorithm::craDES_Single), EKivoError);
}

TEST_P(EncipherLocalTest, ListedColumnsAreExactlyTheTextAndBlobColumnsOfTheSchema) {
    const QString name = location().newDatabase("columns.kivo");
    TDB db;
    location().setLogin(db);
    db.Open(name);
    // Persistent tables only (relation type 0); the Users table and DBParams.DBVERSIONS stay plain.
    TSQL* sql = db.ExecReadSQL(
        "select trim(rf.RDB$RELATION_NAME) || '.' || trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf "
        "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "join RDB$RELATIONS r on r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0 and r.RDB$VIEW_BLR is null and coalesce(r.RDB$RELATION_TYPE, 0) = 0 "
        "and f.RDB$FIELD_TYPE in (14, 37, 261) /*$NoCr*/");
    TSQLCloser closer(sql);
    QSet<QString> schema;
    for (; !sql->Eof(); sql->Next()) {
        const QString column = sql->AsString(0);
        if (!column.startsWith("USERS.") && column != "DBPARAMS.DBVERSIONS")
            schema.insert(column);
    }
    QSet<QString> listed;
    for (const TEncipheredTable& t : EncipheredColumns()) {
        for (const QString& column : t.columns)
            listed.insert(t.table + "." + column);
    }
    EXPECT_EQ(listed - schema, QSet<QString>()) << "listed but not in the schema";
    EXPECT_EQ(schema - listed, QSet<QString>()) << "in the schema but not enciphered";
}

KIVO_INSTANTIATE_EMBEDDED(EncipherLocalTest);

}  // namespace
