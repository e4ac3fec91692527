#pragma once
// TFieldValues: the custom-field values of one item (contact, contact group, task, to-do,
// password entry), kept by field ID in their stored form — the form the field-data text holds and
// the form in which values move between databases:
//   - a date: its day number in decimal ("27484" for 31 March 1975);
//   - a yes/no value: "1" for the first choice, "" otherwise;
//   - every other type: the text (a check box: any non-empty text means checked).
// What a user sees and types is made from and read into this form by FieldDisplayValue and
// FieldStoredValue (FieldValueForms.h); nothing on the way from one database to the other
// passes through display text, so a date copied on a machine with any date format arrives as the
// same day.
//
// Values of fields the item's definitions do not know, or know only as disabled, are kept as
// they were read (byte for byte) and written back after the known ones: storing an item never
// drops a value it did not show. Once such a field is known and enabled again its value is read
// like any other.
//
// Typical use by an item kind:
//   load:  values.Read(bytes) in the reader of the row's FieldDataEntry (FieldDataColumns.h);
//   show:  FieldDisplayValue(*fields.Get(i), values.Get(fields.Get(i)->idField()))
//   edit:  stored := FieldStoredValue(field, typed); compare with values.Get(id); on a change
//          run the item's change protocol (TKivoItem::ChangeContent) and values.Set(id, stored)
//   copy:  values.Set(destinationID, source.Get(sourceID))          (stored form to stored form)
//   store: values.Write(fields, item.DescribeForError()) in the entry's writer
// Kinds with a notes field keep its formatted text separately and put it into the record list
// (Records) before WriteFieldData.
//
// Errors: Write throws EFieldValueTooLong for a value longer than 65535 bytes, naming the item
// and the field; nothing is produced then. Thread: the owner's.

#include "items/FieldData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kivo {

class TBaseFieldList;

class TFieldValues {
public:
    // Replaces the values with those of a field-data text (the bytes of FIELDSDATA followed by
    // those of FIELDSDATA2). A record with an empty value carries nothing; when a field appears
    // twice, the later record wins. False when the text was damaged at its end: the records
    // before the damage are kept, the damaged rest is left out.
    [[nodiscard]] bool Read(QByteArrayView data);
    // Keeps a field-data text without reading it: the values are empty and Write gives the text
    // back byte for byte, until a value is set (then the text is read first). For an item that
    // must not interpret its text with its list's definitions.
    void ReadUnparsed(QByteArrayView data);
    bool Unparsed() const { return FUnparsed; }
    void Clear();

    // The number of fields that hold a value.
    int Count() const { return int(FRecords.size()); }
    bool IsEmpty() const { return FRecords.empty(); }
    bool Has(int32_t idField) const { return find(idField) >= 0; }
    // The stored form of the field's value decoded from UTF-8; "" when it has none.
    QString Get(int32_t idField) const;
    // The stored bytes.
    QByteArray GetBytes(int32_t idField) const;
    // Sets the stored form; "" removes the value. True when the value changed.
    bool Set(int32_t idField, const QString& stored);
    // The IDs that hold a value, in the order they arrived.
    std::vector<int32_t> IDs() const;

    // The records in the order they are written: the values of the enabled definitions of
    // `fields` in the list's order, then every other value in the order it arrived. (An unread
    // text gives its records as they stand.)
    std::vector<TFieldRecord> Records(const TBaseFieldList& fields) const;
    // The field-data text of Records (an unread text unchanged). Throws EFieldValueTooLong for a
    // value longer than 65535 bytes, naming `itemDescription` and the field.
    QByteArray Write(const TBaseFieldList& fields, const QString& itemDescription) const;

    bool operator==(const TFieldValues&) const = default;

private:
    int find(int32_t idField) const;
    void put(int32_t idField, const QByteArray& value);

    std::vector<TFieldRecord> FRecords;  // one per field with a value, in the order of arrival
    bool FUnparsed = false;
    QByteArray FRaw;  // the unread text
};

// WriteFieldData naming the fields through `fields`.
QByteArray WriteFieldData(const std::vector<TFieldRecord>& records, const TBaseFieldList& fields,
                          const QString& itemDescription);

}  // namespace kivo
