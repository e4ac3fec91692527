/*
 * Holds the custom-field values of one item as a list with at most one record per ID and no empty
 * values. Data arrives parsed or as raw bytes; raw bytes are handed back unchanged on writing
 * until the first Set, which parses them. Before that the list is empty, so lookups by ID find
 * nothing. Writing puts the enabled fields first, in the order of the field list, then the
 * remaining records.
 */
#include "items/FieldValues.h"

#include "items/TBaseFieldList.h"

namespace kivo {

int TFieldValues::find(int32_t idField) const {
    for (int i = 0; i < int(FRecords.size()); ++i)
        if (FRecords[size_t(i)].idField == idField)
            return i;
    return -1;
}

// Records are added, replaced and singly removed here, which is what keeps IDs unique and empty
// values out of the list.
void TFieldValues::put(int32_t idField, const QByteArray& value) {
    const int index = find(idField);
    if (value.isEmpty()) {
        if (index >= 0)
            FRecords.erase(FRecords.begin() + index);
    } else if (index >= 0) {
        FRecords[size_t(index)].value = value;
    } else {
        FRecords.push_back({idField, value});
    }
}

bool TFieldValues::Read(QByteArrayView data) {
    Clear();
    const TFieldDataReading reading = ReadFieldData(data);
    // When an ID occurs twice in the text, the later value wins but stays in the earlier one's
    // place; a later empty value removes the record.
    for (const TFieldRecord& record : reading.records)
        put(record.idField, record.value);
    return !reading.truncated;
}

void TFieldValues::ReadUnparsed(QByteArrayView data) {
    Clear();
    FUnparsed = true;
    FRaw = data.toByteArray();
}

void TFieldValues::Clear() {
    FRecords.clear();
    FUnparsed = false;
    FRaw.clear();
}

QString TFieldValues::Get(int32_t idField) const {
    const int index = find(idField);
    return index >= 0 ? QString::fromUtf8(FRecords[size_t(index)].value) : QString();
}

QByteArray TFieldValues::GetBytes(int32_t idField) const {
    const int index = find(idField);
    return index >= 0 ? FRecords[size_t(index)].value : QByteArray();
}

bool TFieldValues::Set(int32_t idField, const QString& stored) {
    if (FUnparsed) {
        // Read clears FRaw before it parses, so the bytes must be held by a separate QByteArray
        // meanwhile.
        const QByteArray raw = FRaw;
        // A damaged end cannot be read now either; the records before it are kept.
        static_cast<void>(Read(raw));
    }
    const QByteArray value = stored.toUtf8();
    // A missing record and an empty value compare equal, so setting an empty text for an absent
    // field reports no change.
    if (GetBytes(idField) == value)
        return false;
    put(idField, value);
    return true;
}

std::vector<int32_t> TFieldValues::IDs() const {
    std::vector<int32_t> ids;
    ids.reserve(FRecords.size());
    for (const TFieldRecord& record : FRecords)
        ids.push_back(record.idField);
    return ids;
}

std::vector<TFieldRecord> TFieldValues::Records(const TBaseFieldList& fields) const {
    if (FUnparsed)
        return ReadFieldData(FRaw).records;
    std::vector<TFieldRecord> records;
    records.reserve(FRecords.size());
    // The marks keep a record from being written twice and tell the second loop what is left:
    // records 7, 3, 9 with the enabled fields 9, 7 come out as 9, 7, 3.
    std::vector<bool> written(FRecords.size(), false);
    for (int i = 0; i < fields.EnabledCount(); ++i) {
        const int index = find(fields.Get(i)->idField());
        if (index >= 0 && !written[size_t(index)]) {
            records.push_back(FRecords[size_t(index)]);
            written[size_t(index)] = true;
        }
    }
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (!written[i])
            records.push_back(FRecords[i]);
    return records;
}

QByteArray TFieldValues::Write(const TBaseFieldList& fields, const QString& itemDescription) const {
    // The raw bytes skip both the reordering and the length check.
    if (FUnparsed)
        return FRaw;
    return WriteFieldData(Records(fields), fields, itemDescription);
}

QByteArray WriteFieldData(const std::vector<TFieldRecord>& records, const TBaseFieldList& fields,
                          const QString& itemDescription) {
    // An ID without a definition gives an empty name, and the error message then falls back to the
    // number.
    return WriteFieldData(records, itemDescription, [&fields](int32_t id) {
        const TBaseField* field = fields.FindField(id);
        return field ? field->GetName() : QString();
    });
}

}  // namespace kivo
