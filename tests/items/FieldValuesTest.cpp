// Item values of custom fields: stored forms per type, the date texts, values of unknown and
// disabled fields, and field-data round trips through real FIELDSDATA/FIELDSDATA2 columns on both
// backends.

#include "ItemsDatabase.h"
#include "TestDates.h"
#include "db/DatabaseEncipherer.h"
#include "items/ContactDates.h"
#include "items/FieldDataColumns.h"
#include "items/FieldValueForms.h"
#include "items/FieldValues.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"
#include "items/TContactField.h"
#include "items/TPassEntryField.h"
#include "items/TTaskField.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

using namespace kivo;
using namespace kivo::test;

namespace {

// Sets the process-wide date formats for one test and restores them.
class DateFormats {
public:
    // The old formats are saved in the initialiser list, before the body overwrites them. Objects
    // of this class have to be nested, since each puts back what it found.
    DateFormats(const QString& shortFormat, const QString& dayMonth)
        : short_(Settings().ShortDateFormat), dayMonth_(Settings().DayMonthFormat) {
        Settings().ShortDateFormat = shortFormat;
        Settings().DayMonthFormat = dayMonth;
    }
    // Runs also when a failed assertion leaves the test early, so a changed format does not reach
    // the next test.
    ~DateFormats() {
        Settings().ShortDateFormat = short_;
        Settings().DayMonthFormat = dayMonth_;
    }

private:
    QString short_, dayMonth_;
};

}  // namespace

// ---- Dates ---------------------------------------------------------------------------------

TEST(ContactDateTest, WorkedExamples) {
    // Days are counted from 30 December 1899, which is day 0. 3 April 1900 is the 93rd day of its
    // year and therefore 94.
    EXPECT_EQ(day(1975, 3, 31), 27484);
    EXPECT_EQ(DateToStoredValue(day(1975, 3, 31)), "27484");
    EXPECT_EQ(DateToStoredValue(day(1975, 3, 31) + 0.75), "27484");  // the time of day is dropped
    // 0 stands for "no date" in both directions: it is stored as an empty text, and a text that is
    // no number is read as 0.
    EXPECT_EQ(DateToStoredValue(0), "");
    EXPECT_EQ(StoredValueToDate("27484"), 27484);
    EXPECT_EQ(StoredValueToDate("x"), 0);

    const QString dayFirst = QStringLiteral("dd.MM.yyyy");
    // Two numbers without a year are taken as day and month of 1900, the year that marks a date as
    // having none.
    EXPECT_EQ(StrToContactDate("3.4", dayFirst), day(1900, 4, 3));
    EXPECT_EQ(day(1900, 4, 3), 94);
    EXPECT_EQ(StrToContactDate("0.4", dayFirst), 0);
    // The format decides the order of day and month, not the separator: the dot is accepted
    // although the format has slashes, and 3.4 becomes 4 March.
    EXPECT_EQ(StrToContactDate("3.4", "MM/dd/yyyy"), day(1900, 3, 4));
    EXPECT_EQ(StrToContactDate("31.2", dayFirst), 0);  // no such date
    EXPECT_EQ(StrToContactDate("31.03.1975", dayFirst), day(1975, 3, 31));
    EXPECT_EQ(StrToContactDate("1975-03-31", "yyyy-MM-dd"), day(1975, 3, 31));
    EXPECT_EQ(StrToContactDate("", dayFirst), 0);

    // A date in 1900 shows without its year.
    EXPECT_EQ(FormatContactDate(day(1900, 4, 3), dayFirst, "dd.MM"), "03.04");
    EXPECT_EQ(FormatContactDate(day(1975, 3, 31), dayFirst, "dd.MM"), "31.03.1975");
    EXPECT_EQ(FormatContactDate(0, dayFirst, "dd.MM"), "");
}

TEST(ContactDateTest, WithoutPreparedFormatsTheSystemFormatServes) {
    // Empty formats stand for settings that have not been prepared yet. The calls below without
    // format arguments then have to fall back on the system's format.
    DateFormats unread("", "");
    const QString shown = FormatContactDate(day(1975, 3, 31));
    // The system's format differs between machines, so the text itself cannot be compared. The
    // year must appear in it, and reading it back must give the same day.
    EXPECT_TRUE(shown.contains("1975")) << shown.toStdString();
    EXPECT_EQ(StrToContactDate(shown), day(1975, 3, 31));
    EXPECT_FALSE(FormatContactDate(day(1900, 4, 3)).contains("1900"));
    EXPECT_EQ(StrToContactDate(FormatContactDate(day(1900, 4, 3))), day(1900, 4, 3));
}

TEST(ContactDateTest, GeneralDateParser) {
    const QString dayFirst = QStringLiteral("dd.MM.yyyy");
    // Stricter than the contact dates above: "31.03" is refused here, where StrToContactDate would
    // add 1900. Blanks around the text and a two-digit year are accepted, with 75 read as 1975,
    // while a five-digit year is refused.
    struct Case {
        const char* text;
        const char* format;
        double date;
    } cases[] = {
        {"31.03.1975", "dd.MM.yyyy", day(1975, 3, 31)},
        {" 1.4.2024 ", "dd.MM.yyyy", day(2024, 4, 1)},
        {"03/31/1975", "MM/dd/yyyy", day(1975, 3, 31)},
        {"1975-03-31", "yyyy-MM-dd", day(1975, 3, 31)},
        {"31.03.75", "dd.MM.yyyy", day(1975, 3, 31)},
        {"31 March 1975", "dd.MM.yyyy", 0},  // not the format
        {"31 Mar 1975", "d MMM yyyy", day(1975, 3, 31)},
        {"31.03", "dd.MM.yyyy", 0},
        {"31.03.1975.1", "dd.MM.yyyy", 0},
        {"32.03.1975", "dd.MM.yyyy", 0},
        {"31.03.19755", "dd.MM.yyyy", 0},
        {"", "dd.MM.yyyy", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KivoStrToDateDef(c.text, 0, c.format), c.date) << c.text;
    // The second argument comes back when the text is no date, so a caller can choose a value that
    // no real date gives.
    EXPECT_EQ(KivoStrToDateDef("x", -1, dayFirst), -1);
}

TEST(ContactDateTest, ExtractNumber) {
    // Positions count from 1, and the new one lies behind the character that ended the number. In
    // "ab12cd" the digits are at 3 and 4, "c" ends them at 5, and 6 is returned. At the end of the
    // text the result is its length plus 2. A number too large for an int gives 0.
    struct Case {
        const char* text;
        int start;
        int value;
        int next;
    } cases[] = {
        {"3.4", 1, 3, 3}, {"3.4", 3, 4, 5},          {"ab12cd", 1, 12, 6}, {"", 1, 0, 2},
        {"x", 1, 0, 3},   {"99999999999", 1, 0, 13}, {"07/", 1, 7, 4},
    };
    for (const Case& c : cases) {
        // ExtractNumber moves the position it is given, so it works on a copy and the table keeps
        // its start values.
        int pos = c.start;
        EXPECT_EQ(ExtractNumber(c.text, pos), c.value) << c.text;
        EXPECT_EQ(pos, c.next) << c.text;
    }
}

// ---- Stored and shown forms ----------------------------------------------------------------

class FieldValueFormTest : public ItemsDatabaseTest {
protected:
    // The "Yes" shown for a ticked check box is a language text, so the language has to be set
    // before the first comparison.
    static void SetUpTestSuite() { InitLang(QStringLiteral(KIVO_SOURCE_DATA_DIR), 0x0409); }
    // The field is created by name and gets its type afterwards. Names must differ within one
    // list, because AddField returns an existing field of the same name instead of a new one.
    TBaseField* addField(TTaskFieldList& list, const QString& name, TFieldType type, const QStringList& values = {}) {
        TBaseField* field = list.Get(list.AddField(name, 0));
        field->SetFieldType(type);
        field->SetValues(values);
        return field;
    }
};

TEST_P(FieldValueFormTest, PerTypeValues) {
    DateFormats formats("dd.MM.yyyy", "dd.MM");
    TTaskFieldList list(db_, rights_, itTask);
    TBaseField* date = addField(list, "D", ftDate);
    TBaseField* yesNo = addField(list, "Y", ftYesNo, {"Ja", "Nein"});
    TBaseField* yesNoNoChoices = addField(list, "Y0", ftYesNo);
    TBaseField* yesNoOneChoice = addField(list, "Y1", ftYesNo, {"Ja"});
    TBaseField* check = addField(list, "C", ftCheckBox);
    TBaseField* combo = addField(list, "K", ftComboBox, {"rot", "gelb"});
    TBaseField* text = addField(list, "T", ftText);
    // Typed, stored and shown form of one value. A yes/no field stores "1" for its first choice
    // and nothing for the second, so "Nein" shows as empty. A combo box keeps a value that is not
    // among its choices, here "blau", but shows nothing for it.
    struct Case {
        TBaseField* field;
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {date, "31.03.1975", "27484", "31.03.1975"},
        {date, "3.4", "94", "03.04"},
        {date, "no date", "", ""},
        {yesNo, "Ja", "1", "Ja"},
        {yesNo, "Nein", "", ""},
        {yesNo, "", "", ""},
        {yesNoNoChoices, "Ja", "", ""},
        {check, "x", "x", "Yes"},
        {check, "", "", ""},
        {combo, "gelb", "gelb", "gelb"},
        {combo, "blau", "blau", ""},
        {text, "a\tb", "a\tb", "a\tb"},
    };
    for (const Case& c : cases) {
        // The display gets the value just computed, not the expected one, so each case runs the
        // whole way from typed to shown text.
        const QString stored = FieldStoredValue(*c.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.field->GetName().toStdString() << " " << c.typed;
        EXPECT_EQ(FieldDisplayValue(*c.field, stored), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Stored yes/no values read as the choices; without two choices as nothing, the value kept.
    EXPECT_EQ(FieldDisplayValue(*yesNo, "1"), "Ja");
    // Typing "Nein" stores nothing, yet a stored "2" is read as the second choice. Reading accepts
    // a form that storing does not produce.
    EXPECT_EQ(FieldDisplayValue(*yesNo, "2"), "Nein");
    EXPECT_EQ(FieldDisplayValue(*yesNoNoChoices, "1"), "");
    EXPECT_EQ(FieldDisplayValue(*yesNoOneChoice, "1"), "");
    EXPECT_EQ(FieldDisplayValue(*yesNoOneChoice, "0"), "");
    EXPECT_EQ(FieldDisplayValue(*date, "garbage"), "");
    // Each control character becomes one blank, so the pair CR LF leaves two and the length of the
    // text stays the same.
    EXPECT_EQ(ReplaceControlCharacters("a\tb\r\nc\x1f"), "a b  c ");
}

TEST_P(FieldValueFormTest, DatesDoNotDependOnTheDateFormat) {
    // A value set under one format is the same day under another: values move as day numbers.
    TTaskFieldList list(db_, rights_, itTask);
    TBaseField* date = addField(list, "D", ftDate);
    TFieldValues values;
    {
        // The inner block ends this object before the American formats are set. Those then save
        // and restore the original formats, not the German ones.
        DateFormats german("dd.MM.yyyy", "dd.MM");
        values.Set(date->idField(), FieldStoredValue(*date, "31.03.1975"));
    }
    const QByteArray text = values.Write(list, "task");
    DateFormats american("MM/dd/yyyy", "MM/dd");
    TFieldValues loaded;
    ASSERT_TRUE(loaded.Read(text));
    EXPECT_EQ(loaded.Get(date->idField()), "27484");
    EXPECT_EQ(FieldDisplayValue(*date, loaded.Get(date->idField())), "03/31/1975");
    // Writing under the other format gives the same bytes, so opening and storing an item
    // elsewhere does not change its dates.
    EXPECT_EQ(loaded.Write(list, "task"), text);
}

// ---- Values of one item --------------------------------------------------------------------

TEST_P(FieldValueFormTest, ValuesOfUnknownAndDisabledFieldsSurviveAStore) {
    TPassEntryFieldList fields(db_, rights_);  // 801-805 and 899 enabled
    // The records are out of list order on purpose, and 4711 has no definition in this database.
    // Both matter for the order checked below.
    const QByteArray read = WriteFieldData({{803, "pw"}, {4711, "unknown \xc3\xa9"}, {801, "title"}, {805, "web"}});
    TFieldValues values;
    EXPECT_TRUE(values.Read(read));
    EXPECT_EQ(values.Get(801), "title");
    EXPECT_EQ(values.Get(4711), QString::fromUtf8("unknown é"));

    // Disable 805 (built-in: stays in the list, disabled).
    fields.DeleteField(805, true, false);
    values.Set(802, "user");
    // Enabled fields in list order first, then the others in the order they arrived.
    EXPECT_EQ(ReadFieldData(values.Write(fields, "entry")).records,
              (std::vector<TFieldRecord>{
                  {801, "title"}, {802, "user"}, {803, "pw"}, {4711, "unknown \xc3\xa9"}, {805, "web"}}));
    // Enabled again, its value reads normally.
    fields.AddField(QString(), 805);
    TFieldValues again;
    ASSERT_TRUE(again.Read(values.Write(fields, "entry")));
    EXPECT_EQ(again.Get(805), "web");
    // Removing a value removes its record.
    EXPECT_TRUE(again.Set(805, ""));
    EXPECT_FALSE(again.Has(805));
    EXPECT_FALSE(again.Set(805, ""));
}

TEST_P(FieldValueFormTest, UnreadTextsAreWrittenBackUnchanged) {
    TTaskFieldList fields(db_, rights_, itTask);
    // A record is eight hex digits of ID, four of length and then the value, here ID 3E9 with the
    // two bytes "ab". The five zeros after it are too short for another record's twelve-digit
    // start.
    const QByteArray raw = QByteArray("000003E90002ab") + QByteArray("00000", 5);  // damaged at its end
    TFieldValues values;
    values.ReadUnparsed(raw);
    EXPECT_TRUE(values.Unparsed());
    // The text is kept but not taken apart, so the value is not found although its record is
    // there. Writing returns the kept bytes, including the damaged end.
    EXPECT_EQ(values.Get(0x3E9), "");
    EXPECT_EQ(values.Write(fields, "task"), raw);
    // Setting a value reads the text first.
    EXPECT_TRUE(values.Set(2000, "x"));
    EXPECT_FALSE(values.Unparsed());
    EXPECT_EQ(values.Get(0x3E9), "ab");
    // Once parsed, the text is built anew from its records. The damaged end is gone, and 2000,
    // which is 7D0 in hex, follows the old value.
    EXPECT_EQ(values.Write(fields, "task"), QByteArray("000003E90002ab000007D00001x"));
}

TEST_P(FieldValueFormTest, DamagedTextsKeepWhatCanBeRead) {
    TTaskFieldList fields(db_, rights_, itTask);
    TFieldValues values;
    // The second record announces nine bytes, but three follow. It is dropped as a whole, while
    // the record before it is kept; the false result reports the damage.
    EXPECT_FALSE(values.Read("000003E90002ab000003EA0009cut"));
    EXPECT_EQ(values.Get(0x3E9), "ab");
    EXPECT_FALSE(values.Has(0x3EA));
    // What is written back is no more damaged than what was read.
    EXPECT_EQ(values.Write(fields, "task"), QByteArray("000003E90002ab"));
    // Duplicates: the later record wins.
    EXPECT_TRUE(values.Read("000003E90001a000003E90001b"));
    EXPECT_EQ(values.Get(0x3E9), "b");
    EXPECT_EQ(values.Count(), 1);
    // A value cut inside a UTF-8 sequence decodes without failing.
    EXPECT_TRUE(values.Read("000003E90001\xc3"));
    EXPECT_EQ(values.Get(0x3E9).size(), 1);
    EXPECT_EQ(values.GetBytes(0x3E9), "\xc3");
    EXPECT_EQ(values.Write(fields, "task"), QByteArray("000003E90001\xc3"));
}

TEST_P(FieldValueFormTest, TooLongValueIsRefusedNamingItemAndField) {
    TTaskFieldList fields(db_, rights_, itTask);
    const int32_t id = fields.Get(fields.AddField(QStringLiteral("Protokoll"), 0))->idField();
    TFieldValues values;
    // The length has four hex digits, so 65535 is the largest value they can hold, and this text
    // is one byte longer. Set still takes it; the error comes with Write.
    values.Set(id, QString(65536, QLatin1Char('x')));
    // Caught by hand because the message is checked as well: it has to name the field and the item
    // text passed to Write, so that the user can find the value.
    try {
        values.Write(fields, QStringLiteral("task 7 \"Umzug\""));
        FAIL() << "no error";
    } catch (const EFieldValueTooLong& error) {
        EXPECT_TRUE(error.message().contains("Protokoll")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("task 7 \"Umzug\"")) << error.message().toStdString();
    }
    // 65535 bytes of UTF-8 still fit.
    values.Set(id, QString(65535 / 3, QChar(0x20AC)));
    // 12 is the start of the record, eight digits of ID and four of length, which does not count
    // towards the limit of the value.
    EXPECT_EQ(values.Write(fields, "task").size(), 12 + 65535);
}

// Nothing here depends on the backend: the definitions only serve as a list.
KIVO_INSTANTIATE_EMBEDDED(FieldValueFormTest);

// ---- Round trips through the two columns ---------------------------------------------------

namespace {

// What differs between the kinds of items for these tests. width is the number of bytes that the
// first of the two columns takes; the rest of the text goes to the second.
struct TFieldDataTable {
    const char* name;
    const char* view;
    const char* idColumn;
    bool inList;  // a row of a to-do list
    int width;
};

// Adding a kind of item here is enough to have it run through the tests below. Contacts and groups
// share an ID column but are reached through different views.
const TFieldDataTable kTables[] = {
    {"contacts", "ContactEditView", "idContact", false, kContactFieldsDataBytes},
    {"groups", "GroupEditView", "idContact", false, kContactFieldsDataBytes},
    {"tasks", "TaskEditView", "idTask", false, kTaskFieldsDataBytes},
    {"to-dos", "ToDoEditView", "idToDo", true, kTaskFieldsDataBytes},
    {"password entries", "PassEntryEditView", "idPassEntry", false, kPassEntryFieldsDataBytes},
};

// SetUp inserts this list before a test runs, and every to-do row written here refers to it.
constexpr int32_t kToDoList = 218103809;

// A row of one of the tables: its ID, public masks and the field data (and a to-do's list).
struct TFieldDataRow {
    int64_t id = 0;
    QByteArray data;
    RowNulls nulls;
};

// Builds the mapping between row and columns that store and load both use, so the insert, the
// select list and the reading cannot disagree about columns.
RowDeclaration<TFieldDataRow> declarationOf(const TFieldDataTable& table) {
    using Column = RowColumns<TFieldDataRow>;
    // Stays empty for tables without lists, so that the same declaration can be put together for
    // all of them.
    RowPart<TFieldDataRow> list;
    if (table.inList)
        list.push_back(Column::Custom<TFieldDataRow>(
            {"idList"}, RowRole::Stored, {},
            [](TFieldDataRow&, Column::Values values) { values[0].SetInteger(kToDoList); }));
    return RowDeclaration<TFieldDataRow>(
        &TFieldDataRow::nulls, {.Table = QString::fromLatin1(table.view)},
        {{Column::Int64(QString::fromLatin1(table.idColumn), &TFieldDataRow::id, RowRole::Key),
          Column::Custom<TFieldDataRow>({"ReadAccess", "WriteAccess"}, RowRole::Stored, {},
                                        [](TFieldDataRow&, Column::Values values) {
                                            // -1 has all bits set, so both masks cover everyone,
                                            // and access rules cannot hide the row from the load.
                                            values[0].SetInt64(-1);
                                            values[1].SetInt64(-1);
                                        }),
          FieldDataEntry<TFieldDataRow, TFieldDataRow>(
              table.width, [](TFieldDataRow& row, const QByteArray& data) { row.data = data; },
              [](TFieldDataRow& row) { return row.data; })},
         list});
}

class FieldDataColumnsTest : public ItemsDatabaseTest {
protected:
    void SetUp() override {
        ItemsDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The list needs the same open masks as the rows, and it has to exist before the first
        // to-do is stored.
        exec(QStringLiteral("insert into ToDoLists (idToDoList,ReadAccess,WriteAccess) values(%1,-1,-1)")
                 .arg(kToDoList));
    }
    // Shared by the plain and the enciphered test, so both check the same texts and the same place
    // of the split.
    void roundTripLongTexts() {
        for (const TFieldDataTable& table : kTables) {
            SCOPED_TRACE(table.name);
            // Values such that byte `width` of the text falls on the second byte of an "é".
            TFieldValues values;
            // Twelve bytes of the record's start come first. With a width of 100, the 87 letters
            // fill bytes 12 to 98, and the two bytes of "é" fall on 99 and 100, one on each side
            // of the split.
            const QString head = QString(table.width - 12 - 1, QLatin1Char('a')) + QString::fromUtf8("é");
            values.Set(1001, head + QString::fromUtf8("ü tail"));
            values.Set(1002, QString::fromUtf8("second ✓"));
            // Each of these characters takes two bytes. The value stays under the limit of 65535
            // but makes the rest for the second column long.
            values.Set(1003, QString(30000, QChar(0xE9)));  // 60000 bytes
            const QByteArray text = WriteFieldData(
                {{1001, values.GetBytes(1001)}, {1002, values.GetBytes(1002)}, {1003, values.GetBytes(1003)}});
            // Makes sure of the test's premise: C3 A9 is "é" in UTF-8, and the split must lie
            // between the two. If the record form or a width changed, the test would stop here
            // instead of passing without testing the split.
            ASSERT_EQ(uint8_t(text[table.width - 1]), 0xC3);
            ASSERT_EQ(uint8_t(text[table.width]), 0xA9);

            const int64_t id = CreateID(itContact);
            store(table, id, text);
            QByteArray first;
            const QByteArray loaded = load(table, id, &first);
            // The first column is filled to the last byte. The split does not move back to a whole
            // character, so the first part alone need not be valid UTF-8.
            EXPECT_EQ(first.size(), table.width);
            EXPECT_EQ(loaded, text);
            TFieldValues back;
            EXPECT_TRUE(back.Read(loaded));
            EXPECT_EQ(back, values);
        }
    }
    void store(const TFieldDataTable& table, int64_t id, const QByteArray& data) {
        const RowDeclaration<TFieldDataRow> declaration = declarationOf(table);
        TFieldDataRow row{id, data, {}};
        // The insert is committed before load reads the row, so the value compared has gone
        // through the database.
        db_.StartTransaction(1);
        StatementHold insert = db_.PrepareWriteSQL(1, declaration.InsertSQL());
        declaration.Write(row, *insert, RowStatement::Insert);
        insert->ExecQuery();
        db_.CommitTransaction(1);
    }
    QByteArray load(const TFieldDataTable& table, int64_t id, QByteArray* first = nullptr) {
        const RowDeclaration<TFieldDataRow> declaration = declarationOf(table);
        // Reading takes its columns from the declaration's own select list, which keeps the
        // positions that Read expects in step with the query.
        TSQL* query = db_.PrepareReadSQL(
            QStringLiteral("select %1 from %2 where %3=:P0").arg(declaration.SelectList(), table.view, table.idColumn));
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        // An ASSERT cannot be used here, since it returns without a value and this function has a
        // result. A missing row is reported, and the function continues.
        EXPECT_FALSE(query->Eof());
        // Takes the first column by itself, before Read joins the two, so that the caller can
        // check where the text was split.
        if (first)
            *first = query->AsRawBytes(declaration.SelectPositionOf(u"FieldsData"));
        TFieldDataRow row;
        declaration.Read(row, *query);
        return row.data;
    }
};

}  // namespace

TEST_P(FieldDataColumnsTest, LongTextsAreSplitInsideAUtf8SequenceAndJoinedAgain) {
    roundTripLongTexts();
}

// In an encrypted database both columns are enciphered value by value; the split survives.
TEST_P(FieldDataColumnsTest, LongTextsInAnEncipheredDatabase) {
    EncipherDatabase(db_, QStringLiteral("geheim"), TABSCryptoAlgorithm::craTwofish_256);
    // Without this check a failed change would leave the database plain, and the test would merely
    // repeat the one before it.
    ASSERT_TRUE(db_.Enciphered());
    roundTripLongTexts();
}

TEST_P(FieldDataColumnsTest, ShortAndEmptyTexts) {
    for (const TFieldDataTable& table : kTables) {
        SCOPED_TRACE(table.name);
        const QByteArray shortText = WriteFieldData({{801, "a"}, {803, "b"}});
        const int64_t id = CreateID(itContact);
        store(table, id, shortText);
        EXPECT_EQ(load(table, id), shortText);
        // A text that fits the first column leaves the second one null, not an empty value.
        EXPECT_EQ(readInt(QStringLiteral("select count(*) from %1 where %2=%3 and FieldsData2 is null")
                              .arg(table.view, table.idColumn)
                              .arg(id)),
                  1);
        const int64_t empty = CreateID(itContact);
        store(table, empty, QByteArray());
        EXPECT_EQ(load(table, empty), QByteArray());
        // Exactly the width: nothing for the second column.
        const int64_t exact = CreateID(itContact);
        // The value is twelve bytes shorter than the width, which leaves room for the start of its
        // record, so the text fills the first column exactly. One byte more would need the second
        // column.
        const QByteArray full = WriteFieldData({{1, QByteArray(table.width - 12, 'z')}});
        store(table, exact, full);
        EXPECT_EQ(load(table, exact), full);
    }
}

// Long values cross the network in pieces: both backends.
KIVO_INSTANTIATE_BACKENDS(FieldDataColumnsTest);
