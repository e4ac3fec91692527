// Rows declared once: the statements made from a declaration, values bound and read through it
// against a real database, the NULLs a loaded row had kept when it is written again, and a writer
// that leaves a column without a value refused.

#include "BackendTest.h"
#include "db/RowDeclaration.h"
#include "db/TSQL.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// A row of every role and of the common kinds of value.
struct TSample {
    int32_t id = 0;
    QString name;
    int64_t amount = 0;
    double when = 0;
    bool flag = false;
    QByteArray bytes;
    int16_t position = 0;  // per user
    int64_t mask = 0;      // written when the row is made
    int32_t editor = 0;    // read only
    QString firstLine;     // the text split over TEXT and TEXT2
    QString rest;
    RowNulls nulls = {};
};

using Column = RowColumns<TSample>;

RowPart<TSample> textColumns() {
    // A custom pair: one text over two columns, the second NULL when the first holds it all.
    return {Column::Custom<TSample>(
        {"TEXT", "TEXT2"}, RowRole::Stored,
        [](TSample& row, Column::Cells cells) {
            row.firstLine = cells[0].AsUTF8String();
            row.rest = cells[1].AsUTF8String();
        },
        [](TSample& row, Column::Values values) {
            values[0].SetUTF8String(row.firstLine);
            if (row.rest.isEmpty())
                values[1].SetNull();
            else
                values[1].SetUTF8String(row.rest);
        })};
}

const RowDeclaration<TSample>& sampleRow() {
    static const RowDeclaration<TSample> row(
        &TSample::nulls, {.Table = "T", .UserDataTable = "TU"},
        {{Column::Int32("ID", &TSample::id, RowRole::Key), Column::Utf8("NAME", &TSample::name),
          Column::Int64("N", &TSample::amount), Column::DateTime("D", &TSample::when),
          Column::Boolean("B", &TSample::flag), Column::Bytes("R", &TSample::bytes)},
         textColumns(),
         {Column::Int16("POS", &TSample::position, RowRole::UserData),
          Column::AccessMask("MASK", &TSample::mask, RowRole::InsertOnly),
          Column::Int16("EDITOR", &TSample::editor, RowRole::ReadOnly)}});
    return row;
}

}  // namespace

TEST(RowDeclarationTextTest, EveryStatementListsItsColumnsOnceWithTheKeyLast) {
    const RowDeclaration<TSample>& row = sampleRow();
    EXPECT_EQ(row.SelectList(), "ID,NAME,N,D,B,R,TEXT,TEXT2,POS,MASK,EDITOR");
    EXPECT_EQ(row.SelectListWith(u"n", "N*2"), "ID,NAME,N*2,D,B,R,TEXT,TEXT2,POS,MASK,EDITOR");
    EXPECT_EQ(row.SelectPositionOf(u"text2"), 7) << "names compare without regard to case";
    const struct {
        RowStatement statement;
        const char* sql;
    } cases[] = {
        {RowStatement::Insert,
         "insert into T (NAME,N,D,B,R,TEXT,TEXT2,MASK,ID) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8)"},
        {RowStatement::Update, "update T set NAME=:P0,N=:P1,D=:P2,B=:P3,R=:P4,TEXT=:P5,TEXT2=:P6 where ID=:P7"},
        {RowStatement::UserDataInsert, "insert into TU (POS,ID) values(:P0,:P1)"},
        {RowStatement::UserDataUpdate, "update TU set POS=:P0 where ID=:P1"},
        {RowStatement::Delete, "delete from T where ID=:P0"},
        {RowStatement::UpdateOrInsert,
         "update or insert into T (NAME,N,D,B,R,TEXT,TEXT2,ID) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7) matching "
         "(ID)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row.SQL(c.statement), QString::fromLatin1(c.sql));
    EXPECT_EQ(row.UpdateColumnsSQL({"N", "EDITOR"}), "update T set N=:P0,EDITOR=:P1 where ID=:P2");
    EXPECT_THROW(static_cast<void>(row.UpdateColumnsSQL({"Subject"})), EKivoError);
}

TEST(RowDeclarationTextTest, KeysTheDatabaseMakesAndMarkers) {
    // A key made by the database stays out of the insert; a key that is also a value is written
    // once; the marker ends every statement.
    struct TPair {
        int32_t id = 0;
        int64_t a = 0;
        int64_t keyA = 0;
        QString text;
    };
    using PairColumn = RowColumns<TPair>;
    const RowDeclaration<TPair> made(
        nullptr, {.Table = "P", .Marker = "/*$NoCr*/"},
        {{PairColumn::Int32("ID", &TPair::id, RowRole::GeneratedKey), PairColumn::Ansi("TXT", &TPair::text)}});
    EXPECT_EQ(made.InsertSQL(), "insert into P (TXT) values(:P0) /*$NoCr*/");
    EXPECT_EQ(made.UpdateSQL(), "update P set TXT=:P0 where ID=:P1 /*$NoCr*/");
    const RowDeclaration<TPair> moved(
        nullptr, {.Table = "P"},
        {{PairColumn::Int64("A", &TPair::a), PairColumn::Int32("ID", &TPair::id, RowRole::Key).WrittenOnly(),
          PairColumn::Int64("A", &TPair::keyA, RowRole::Key).WrittenOnly()}});
    EXPECT_EQ(moved.SelectList(), "A");
    EXPECT_EQ(moved.InsertSQL(), "insert into P (A,ID) values(:P0,:P1)");
    EXPECT_EQ(moved.UpdateSQL(), "update P set A=:P0 where ID=:P1 and A=:P2");
}

class RowDeclarationTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        location().setLogin(db_);
        db_.Open(location().newDatabase("rows.kivo"));
        db_.ExecSQLStrings(1,
                           "create table T (ID integer not null primary key, NAME varchar(40), N bigint, D timestamp, "
                           "B smallint, R blob, TEXT varchar(10), TEXT2 blob sub_type 1, POS smallint, MASK bigint, "
                           "EDITOR smallint);",
                           false, false);
    }

    void write(TSample& row, RowStatement which) {
        db_.StartTransaction(1);
        StatementHold statement = db_.PrepareWriteSQL(1, sampleRow().SQL(which));
        sampleRow().Write(row, *statement, which);
        statement->ExecQuery();
        db_.CommitTransaction(1);
    }
    TSample read(int32_t id) {
        TSQL* query = db_.PrepareReadSQL(QStringLiteral("select %1 from T where ID=:P0").arg(sampleRow().SelectList()));
        TSQLCloser closer(query);
        query->SetInteger(0, id);
        query->ExecQuery();
        TSample row;
        EXPECT_FALSE(query->Eof());
        if (!query->Eof())
            sampleRow().Read(row, *query);
        return row;
    }
    // The columns of row `id` that are NULL, joined by ",".
    QString nullColumns(int32_t id) {
        TSQL* query = db_.PrepareReadSQL(QStringLiteral("select * from T where ID=:P0"));
        TSQLCloser closer(query);
        query->SetInteger(0, id);
        query->ExecQuery();
        QStringList names;
        for (int c = 0; c < query->FieldCount(); ++c)
            if (query->IsNull(c))
                names << query->FieldName(c);
        return names.join(QLatin1Char(','));
    }

    TDB db_;
};

TEST_P(RowDeclarationTest, ValuesGoWhereTheDeclarationSaysAndComeBack) {
    TSample row{.id = 7,
                .name = QString::fromUtf8("zwölf"),
                .amount = -42,
                .when = 45000.5,
                .flag = true,
                .bytes = QByteArray("\0\1\2", 3),
                .mask = 1LL << 40,
                .firstLine = "first",
                .rest = "and the rest"};
    write(row, RowStatement::Insert);
    const TSample back = read(7);
    EXPECT_EQ(back.name, row.name);
    EXPECT_EQ(back.amount, -42);
    EXPECT_EQ(back.when, 45000.5);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.bytes, row.bytes);
    EXPECT_EQ(back.mask, 1LL << 40);
    EXPECT_EQ(back.firstLine, "first");
    EXPECT_EQ(back.rest, "and the rest");
    EXPECT_FALSE(back.nulls.Test(sampleRow().IndexOf(u"NAME")));
    EXPECT_TRUE(back.nulls.Test(sampleRow().IndexOf(u"EDITOR")));

    // An update leaves the column written only when the row was made.
    TSample changed = back;
    changed.mask = 5;
    changed.amount = 0;
    write(changed, RowStatement::Update);
    EXPECT_EQ(read(7).mask, 1LL << 40);
    EXPECT_EQ(read(7).amount, 0);
}

// A row another program wrote with NULLs, loaded and changed in one column, keeps its NULLs; a
// column that held an empty value keeps it; a NULL column given a value takes it. A copy that
// takes the NULL bits of its source writes them too.
TEST_P(RowDeclarationTest, ALoadedRowKeepsItsNullsWhenItIsWrittenAgain) {
    db_.ExecSQLStrings(1, "insert into T (ID, NAME, N, TEXT) values (1, null, 0, '');", false, false);
    EXPECT_EQ(nullColumns(1), "NAME,D,B,R,TEXT2,POS,MASK,EDITOR");
    TSample row = read(1);
    EXPECT_EQ(row.name, "") << "NULL reads as an empty text";
    row.flag = true;
    write(row, RowStatement::Update);
    EXPECT_EQ(nullColumns(1), "NAME,D,R,TEXT2,POS,MASK,EDITOR") << "N and TEXT stay empty, not NULL";

    row = read(1);
    row.name = "named";
    row.flag = false;  // was written 1: false now is a value, not a NULL
    write(row, RowStatement::Update);
    EXPECT_EQ(nullColumns(1), "D,R,TEXT2,POS,MASK,EDITOR");

    TSample copy;
    copy.id = 2;
    copy.name = "copy";
    sampleRow().CopyNulls(read(1), copy);
    write(copy, RowStatement::Insert);
    EXPECT_EQ(nullColumns(2), "D,R,TEXT2,POS,EDITOR") << "the content's NULLs travel; MASK is written when made";

    // A per-user row made anew takes its values as they are: the NULL read was the missing row.
    db_.ExecSQLStrings(1, "create table TU (ID integer not null primary key, POS smallint);", false, false);
    row = read(1);
    ASSERT_TRUE(row.nulls.Test(sampleRow().IndexOf(u"POS")));
    write(row, RowStatement::UserDataInsert);
    TSQL* query = db_.ExecReadSQL("select POS from TU where ID=1");
    TSQLCloser closer(query);
    ASSERT_FALSE(query->Eof());
    EXPECT_FALSE(query->IsNull(0));
}

TEST_P(RowDeclarationTest, AColumnLeftWithoutAValueOrARowTooShortIsRefused) {
    struct TForgetful {
        int32_t id = 0;
    };
    using ForgetfulColumn = RowColumns<TForgetful>;
    const RowDeclaration<TForgetful> forgetful(
        nullptr, {.Table = "T"},
        {{ForgetfulColumn::Int32("ID", &TForgetful::id, RowRole::Key),
          ForgetfulColumn::Custom<TForgetful>(
              {"NAME", "N"}, RowRole::Stored, {},
              [](TForgetful&, ForgetfulColumn::Values values) { values[0].SetNull(); })}});
    db_.StartTransaction(1);
    StatementHold insert = db_.PrepareWriteSQL(1, forgetful.InsertSQL());
    TForgetful row{3};
    try {
        forgetful.Write(row, *insert, RowStatement::Insert);
        ADD_FAILURE() << "N has no value";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("column N.")) << e.message().toStdString();
    }
    db_.RollbackTransaction(1);

    TSQL* query = db_.ExecReadSQL("select ID,NAME from T");
    TSQLCloser closer(query);
    TSample sample;
    EXPECT_THROW(sampleRow().Read(sample, *query), EKivoError);
}

KIVO_INSTANTIATE_EMBEDDED(RowDeclarationTest);
