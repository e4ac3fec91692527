/*
 * Keeps one field definition in memory and writes it back in two parts that are tracked apart. The
 * setters raise FModified for the shared definition or FUserDataModified for the position, and
 * Store reads both flags to decide what to write. The derived kinds bind the definition through
 * WriteRecord, while StoreUserData binds the position. ReadCommon fills the members directly
 * instead of using the setters, so loading a row does not count as a change.
 */
#include "items/TBaseField.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseFieldList.h"

#include <QDataStream>

namespace kivo {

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
            // CR LF counts as one break; taken as two, it would add an empty value after each
            // line.
            if (c == QLatin1Char('\r') && i < n && text[i] == QLatin1Char('\n'))
                ++i;
            start = i;
            continue;
        }
        ++i;
    }
    // Text after the last break is a value too: "a" CR LF CR LF "b" gives "a", "" and "b", while
    // "a" CR LF gives just "a".
    if (start < n)
        values.append(text.mid(start));
    return values;
}

TBaseField::TBaseField(TBaseFieldList& list) : FList(&list) {
    FLastChanged = NowDayCount();
}

TBaseField::~TBaseField() = default;

void TBaseField::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

void TBaseField::SetName(const QString& value) {
    // Compared with the shown name, so writing a built-in field's language text back leaves its
    // stored name empty and the text still follows the language.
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

void TBaseField::ReadCommon(int32_t id, double lastChanged, int8_t enabled, const QString& name, int32_t index,
                            TFieldType type, const QString& valuesText) {
    FidField = id;
    FLastChanged = lastChanged;
    FEnabled = enabled;
    FName = name;
    FIndex = index;
    FType = type;
    FValues = TextToValues(valuesText);
    FModified = false;
    FUserDataModified = false;
}

void TBaseField::LoadFromStream(QDataStream& stream) {
    qint32 id = 0, index = 0;
    qint8 enabled = 0;
    qint16 type = 0;
    double lastChanged = 0;
    QString name;
    QStringList values;
    // The order and integer widths must match StoreToStream, because the stream carries no field
    // names to realign by. The change flags stay as they were.
    stream >> id >> lastChanged >> enabled >> name >> index >> type >> values;
    FidField = id;
    FLastChanged = lastChanged;
    FEnabled = enabled;
    FName = name;
    FIndex = index;
    FType = TFieldType(type);
    FValues = values;
}

void TBaseField::StoreToStream(QDataStream& stream) const {
    stream << qint32(FidField) << FLastChanged << qint8(FEnabled) << FName << qint32(FIndex) << qint16(FType)
           << FValues;
}

QString TBaseField::DescribeForError() const {
    return QStringLiteral("field %1 \"%2\"").arg(FidField).arg(GetName());
}

void TBaseField::ExecuteNamingField(TSQL& statement) {
    try {
        statement.ExecQuery();
    } catch (const EDatabaseError& error) {
        // Both codes are passed on unchanged, so a caller can still tell errors apart by code.
        throw EDatabaseError(error.message() + QStringLiteral("\nField definition: ") + DescribeForError(),
                             error.iscCode(), error.sqlCode());
    }
}

void TBaseField::StoreUserData(TSQL& statement) {
    statement.SetInteger(0, FIndex);
    statement.SetInteger(1, FidField);
    ExecuteNamingField(statement);
    // Also cleared when an update touched no row; Store has already entered its branch by then, so
    // the insert still runs.
    FUserDataModified = false;
}

void TBaseField::Store(bool InTransaction) {
    const bool writeDefinition = FModified && FList->CanEdit();
    if (!writeDefinition && !FUserDataModified)
        return;
    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    if (writeDefinition) {
        StatementHold update = db.PrepareWriteSQL(1, FList->UpdateSQL);
        WriteRecord(*update);
        if (update->RowsAffected() == 0)
            WriteRecord(*db.PrepareWriteSQL(1, FList->InsertSQL));
    }
    if (FUserDataModified) {
        // The update and the insert both take the position as P0 and the ID as P1, so
        // StoreUserData can bind either.
        StatementHold update = db.PrepareWriteSQL(
            1, QStringLiteral("update %1 set FieldIndex=:P0 where idField=:P1").arg(FList->UserDataTable));
        StoreUserData(*update);
        if (update->RowsAffected() == 0)
            StoreUserData(*db.PrepareWriteSQL(
                1, QStringLiteral("insert into %1 (FieldIndex,idField) values(:P0,:P1)").arg(FList->UserDataTable)));
    }
    // An exception from either part leaves before this line, so the definition is not committed
    // here without the position that was due with it.
    transaction.commit();
}

}  // namespace kivo
