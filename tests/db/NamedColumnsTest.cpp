// Statements over columns known by name: the texts made from a column list, and values bound
// and read by name against a real database.

#include "BackendTest.h"
#include "db/NamedColumns.h"
#include "db/TSQL.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

// Tests the helpers that address columns by name instead of by number. The text tests need no
// database: they compare the statements built from a column list and look names up in a
// ColumnNames. The fixture tests open a new database with a table T, bind values through
// NamedRecord to a statement made by InsertStatement, and read them back through NamedRow. Both
// sides depend on the order of the column list, which is also the order of the parameters: three
// columns take :P0 to :P2 and the key takes :P3. An empty column list gives an empty text instead
// of a statement.
TEST(NamedColumnsTextTest, InsertAndUpdateListTheColumnsOnceWithTheKeyLast) {
    const QStringList columns{"LastChanged", "Name", "Color"};
    EXPECT_EQ(InsertStatement("NoteTreeEditView", columns, "idNoteTree"),
              "insert into NoteTreeEditView (LastChanged,Name,Color,idNoteTree) values(:P0,:P1,:P2,:P3)");
    EXPECT_EQ(UpdateStatement("NoteTreeEditView", columns, "idNoteTree"),
              "update NoteTreeEditView set LastChanged=:P0,Name=:P1,Color=:P2 where idNoteTree=:P3");
    EXPECT_EQ(InsertStatement("V", {}, "id"), "");
    EXPECT_EQ(UpdateStatement("V", {}, "id"), "");
}

// The list is split at the commas and the blank before Created is dropped. C.idContact becomes
// idContact, while char_length(Body) stays whole because it is an expression and not a qualified
// name.
TEST(NamedColumnsTextTest, SelectListNamesLoseTheirAliasButExpressionsStay) {
    const ColumnNames names("C.idContact, Created,char_length(Body),LastChanged");
    ASSERT_EQ(names.Count(), 4);
    EXPECT_EQ(names.At(0), "idContact");
    EXPECT_EQ(names.At(1), "Created");
    EXPECT_EQ(names.At(2), "char_length(Body)");
    EXPECT_EQ(names.IndexOf("IDCONTACT"), 0) << "names compare without regard to case";
    // The second argument is a position to try first, not a start or a limit: position 1 holds
    // Created, yet LastChanged is still found at 3.
    EXPECT_EQ(names.IndexOf("lastchanged", 1), 3);
    EXPECT_EQ(names.IndexOf("Created", 1), 1);
    EXPECT_EQ(names.IndexOf("Subject"), -1);
}

// Every form a name is asked for by (UTF-8 and Latin-1 text, UTF-16 literals, QString) finds the
// same column; names beyond ASCII compare by the general rule, and a name that is only a prefix
// or an extension of a listed one finds nothing.
TEST(NamedColumnsTextTest, NamesCompareAlikeInEveryTextForm) {
    const ColumnNames names(QString::fromUtf8("idContact,Straße,ÄNDERUNG,Created,Subject2"));
    // STRASSE must miss because ß is not expanded to SS when case is ignored, while ä and Ä do
    // match. The blank at the end of "idContact " counts as part of the name.
    const struct {
        QAnyStringView name;
        int expected;
    } cases[] = {
        {"IDCONTACT", 0},
        {u"idcontact", 0},
        {QLatin1StringView("IdContact"), 0},
        {QStringLiteral("CREATED"), 3},
        {u8"straße", 1},
        {u"STRASSE", -1},
        {u8"änderung", 2},
        {QLatin1StringView("\xc4nderung"), 2},
        {"Subject", -1},
        {"Subject22", -1},
        {"idContact ", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.IndexOf(c.name), c.expected) << c.name.toString().toStdString();
    // The hint is compared first, and a miss there still finds the column anywhere.
    EXPECT_EQ(names.IndexOf("subject2", 4), 4);
    // The column lies before the hint here, so a search that only ran forward from position 3
    // would miss it.
    EXPECT_EQ(names.IndexOf("idContact", 3), 0);
}

class NamedColumnsTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A return from the base SetUp after a skip or a fatal failure does not stop this method,
        // so it has to check before it uses the location.
        if (IsSkipped() || HasFatalFailure())
            return;
        location().setLogin(db_);
        db_.Open(location().newDatabase("named.kivo"));
        db_.ExecSQLStrings(1, "create table T (ID integer not null primary key, NAME varchar(40), N bigint);", false,
                           false);
    }
    TDB db_;
};

TEST_P(NamedColumnsTest, ValuesGoWhereTheirNamesSayWhateverTheOrderOfBinding) {
    const QStringList columns{"NAME", "N"};
    db_.StartTransaction(1);
    // The text is insert into T (NAME,N,ID) values(:P0,:P1,:P2), so N belongs to :P1 and NAME to
    // :P0.
    StatementHold insert = db_.PrepareWriteSQL(1, InsertStatement("T", columns, "ID"));
    NamedRecord record(*insert, columns);
    // N is bound before NAME and in another case than listed, to show that the name picks the
    // parameter and not the order of the calls.
    record.SetInt64("n", 42);
    record.SetUTF8String("Name", QString::fromUtf8("zwölf"));
    record.CheckComplete();
    // The key is not part of the record and is set on the statement itself. Its parameter follows
    // the listed columns, which is 2 for NAME and N.
    insert->SetInteger(record.KeyParameter(), 7);
    insert->ExecQuery();
    db_.CommitTransaction(1);

    TSQL* query = db_.ExecReadSQL("select ID,NAME,N,cast(null as integer) from T");
    TSQLCloser closer(query);
    // These names are matched to the query by position, so they must stand in the order of the
    // select above. X names the cast, which has no column name of its own.
    const ColumnNames names("ID,T.NAME,N,X");
    const NamedRow row(*query, names);
    EXPECT_EQ(row.AsInt64("N"), 42);
    EXPECT_EQ(row.AsUTF8String("name"), QString::fromUtf8("zwölf"));
    EXPECT_EQ(row.AsInteger("ID"), 7);
    EXPECT_TRUE(row.IsNull("X"));
    // A NULL reads as 0, so only IsNull tells it from a stored zero.
    EXPECT_EQ(row.AsInteger("X"), 0);
    EXPECT_TRUE(row.Has("Name"));
    EXPECT_FALSE(row.Has("Subject"));
    // Has answers false for an unknown name, but reading a value by that name throws.
    EXPECT_THROW(row.AsString("Subject"), EKivoError);
}

TEST_P(NamedColumnsTest, AColumnWithoutAValueOrOutsideTheListIsRefused) {
    const QStringList columns{"NAME", "N"};
    db_.StartTransaction(1);
    StatementHold insert = db_.PrepareWriteSQL(1, InsertStatement("T", columns, "ID"));
    NamedRecord record(*insert, columns);
    record.SetUTF8String("NAME", "only the name");
    try {
        record.CheckComplete();
        ADD_FAILURE() << "N has no value";
    } catch (const EKivoError& e) {
        EXPECT_TRUE(e.message().contains("column N.")) << e.message().toStdString();
    }
    EXPECT_THROW(record.SetInteger("ID", 1), EKivoError) << "the key is not one of the listed columns";
    // An explicit NULL counts as a value, so the record is complete now although N holds nothing.
    record.SetNull("N");
    EXPECT_NO_THROW(record.CheckComplete());
    db_.RollbackTransaction(1);
}

TEST_P(NamedColumnsTest, AQueryGivesItsColumnsTheNamesOfItsSelectList) {
    db_.ExecSQLStrings(1, "insert into T (ID, NAME, N) values (3, 'drei', 33);", false, false);
    TSQL* query = db_.ExecReadSQL("select N as AMOUNT, T.NAME, ID from T");
    TSQLCloser closer(query);
    // Built from the query itself, so the names are those the database reports and not a list
    // written by hand.
    const ColumnNames names(*query);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.IndexOf("amount"), 0) << "an alias names its column";
    EXPECT_EQ(names.IndexOf("Name"), 1) << "a column keeps its name without the table";
    EXPECT_EQ(names.IndexOf("N"), -1) << "a renamed column is known by its new name only";
    const NamedRow row(*query, names);
    EXPECT_EQ(row.AsInteger("ID"), 3);
    EXPECT_EQ(row.AsInt64("Amount"), 33);
    EXPECT_EQ(row.AsString("NAME"), "drei");
}

KIVO_INSTANTIATE_EMBEDDED(NamedColumnsTest);
