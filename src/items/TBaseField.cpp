/*
 * Holds one field definition, tracks its changes in two flags and writes it back. Content setters
 * end in FModified, the display position sets only FUserDataModified, and Store turns each flag
 * into its own update, with an insert when the update touched no row. The owning list supplies the
 * row declaration, the database and the edit right. Loading clears both flags, so a definition
 * just read is not written until something changes it.
 */
#include "items/TBaseField.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseFieldList.h"

#include <algorithm>

namespace kivo {

// The line break ends each value instead of separating values, so empty choices survive: one empty
// value gives a lone CR LF, which TextToValues reads back as one empty value, while no values give
// an empty text.
QString ValuesToText(const QStringList& values) {
    QString text;
    for (const QString& value : values) {
        text += value;
        text += QLatin1String("\r\n");
    }
    return text;
}

QStringList TextToValues(const QString& text) {
    QStringList values;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            values.append(text.mid(start, i - start));
            ++i;
            // CR LF counts as one break. In "A\r\nB" the CR at 1 ends "A", the LF at 2 is skipped
            // and the next value starts at 3; without the skip an empty choice would appear
            // between the two.
            if (c == QLatin1Char('\r') && i < n && text[i] == QLatin1Char('\n'))
                ++i;
            start = i;
            continue;
        }
        ++i;
    }
    if (start < n)
        values.append(text.mid(start));
    return values;
}

TBaseField::TBaseField(TBaseFieldList& list) : FList(&list) {
    // Stamps the time without MarkChanged, so a new definition counts as unmodified until a setter
    // changes it; for added fields TBaseFieldList::EnableAt does that through SetEnabled.
    FLastChanged = NowDayCount();
}

TBaseField::~TBaseField() = default;

void TBaseField::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

void TBaseField::SetName(const QString& value) {
    // Compares with the shown name, so confirming a built-in field's language text does not store
    // it as a fixed name.
    if (value == GetName())
        return;
    ChangeContent(FName, value);
}

void TBaseField::SetFieldType(TFieldType value) {
    if (value != GetFieldType())
        ChangeContent(FType, value);
}

void TBaseField::SetIndex(int32_t value) {
    if (value == FIndex)
        return;
    FIndex = value;
    FUserDataModified = true;
}

void TBaseField::SetValues(const QStringList& values) {
    ChangeContent(FValues, values);
}

// When copying, call this after the content setters, since a real change through them stamps the
// current time over the value given here.
void TBaseField::SetLastChanged(double value) {
    if (value == FLastChanged)
        return;
    FLastChanged = value;
    FModified = true;
}

void TBaseField::SetEnabled(int8_t value) {
    ChangeContent(FEnabled, value);
}

void TBaseField::Assign(const TBaseField& field) {
    // The stored name, not the shown one: a built-in definition keeps its (normally empty) name
    // and so its language text.
    ChangeContent(FName, field.FName);
    SetValues(field.FValues);
    SetFieldType(field.GetFieldType());
}

void TBaseField::LoadFromQuery(TSQL& query) {
    FList->Row().Read(*this, query);
    FModified = false;
    FUserDataModified = false;
}

FieldRowEntry TBaseField::KeyColumn() {
    return FieldColumn::Int32("idField", &TBaseField::FidField, RowRole::Key);
}

FieldRowEntry TBaseField::LastChangedColumn() {
    return FieldColumn::DateTime("LastChanged", &TBaseField::FLastChanged);
}

FieldRowEntry TBaseField::EnabledColumn() {
    return FieldColumn::Custom<TBaseField>(
        {"Enabled"}, RowRole::Stored,
        [](TBaseField& field, FieldColumn::Cells cells) {
            // Clamping keeps the sign, and so the enabled state: 256 becomes 127, whereas a bare
            // cast to int8_t would make it 0, which means disabled.
            field.FEnabled = int8_t(std::clamp(cells[0].AsInteger(), -128, 127));
        },
        [](TBaseField& field, FieldColumn::Values values) { values[0].SetInteger(field.FEnabled); });
}

FieldRowEntry TBaseField::NameColumn() {
    return FieldColumn::Utf8("Name", &TBaseField::FName);
}

FieldRowEntry TBaseField::TypeColumn() {
    return FieldColumn::Int16("FieldType", &TBaseField::FType);
}

FieldRowEntry TBaseField::ValuesColumn() {
    return FieldColumn::Custom<TBaseField>(
        {"FieldValues"}, RowRole::Stored,
        [](TBaseField& field, FieldColumn::Cells cells) { field.FValues = TextToValues(cells[0].AsUTF8String()); },
        [](TBaseField& field, FieldColumn::Values values) { values[0].SetUTF8String(field.ValuesText()); });
}

FieldRowEntry TBaseField::IndexColumn() {
    return FieldColumn::Int16("FieldIndex", &TBaseField::FIndex, RowRole::UserData);
}

QString TBaseField::DescribeForError() const {
    // The name is inserted last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("field %1 \"%2\"").arg(FidField).arg(GetName());
}

void TBaseField::ExecuteNamingField(TSQL& statement) {
    try {
        statement.ExecQuery();
    } catch (const EDatabaseError& error) {
        // The new exception keeps both error codes, so callers can still tell errors apart by
        // code.
        throw EDatabaseError(error.message() + QStringLiteral("\nField definition: ") + DescribeForError(),
                             error.iscCode(), error.sqlCode());
    }
}

int64_t TBaseField::write(RowStatement which) {
    const FieldRow& row = FList->Row();
    StatementHold statement = FList->DB().PrepareWriteSQL(1, row.SQL(which));
    row.Write(*this, *statement, which);
    ExecuteNamingField(*statement);
    return statement->RowsAffected();
}

void TBaseField::Store(bool InTransaction) {
    const bool writeDefinition = FModified && FList->CanEdit();
    if (!writeDefinition && !FUserDataModified)
        return;
    TOwnTransaction transaction(FList->DB(), InTransaction);
    if (writeDefinition) {
        if (write(RowStatement::Update) == 0)
            write(RowStatement::Insert);
    }
    if (FUserDataModified) {
        if (write(RowStatement::UserDataUpdate) == 0)
            write(RowStatement::UserDataInsert);
    }
    // The flags are cleared only after this call, so an exception before it leaves them set and a
    // later Store tries again.
    transaction.commit();
    if (writeDefinition)
        FModified = false;
    FUserDataModified = false;
}

}  // namespace kivo
