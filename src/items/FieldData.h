#pragma once
// The field-data text: the custom-field values of one item packed into one byte string, a
// sequence of records
//     8 hexadecimal digits   field ID (upper case, zero-padded)
//     4 hexadecimal digits   byte length n of the value (upper case, zero-padded)
//     n bytes                the value, UTF-8
// without separators. Databases keep the text in two columns, its first bytes in FIELDSDATA and
// the rest in FIELDSDATA2 (see FieldDataColumns.h); the split is by byte count and may fall
// inside a record or inside a UTF-8 sequence, so the text is only ever handled as bytes and a
// value is decoded after it has been cut out.
//
// Reading never fails and never reads past the bytes it is given: a digit that is not
// hexadecimal counts as 0 (a damaged head still gives some ID and length, and reading goes on
// after that length); a record whose head or value runs past the end ends the reading, and the
// records before it are kept. Reading is linear in the length of the text.
//
// Writing refuses a value longer than the four-digit length can say (65535 bytes) with
// EFieldValueTooLong before anything is produced.
//
// Pure functions, no global state; thread-safe.

#include "shell/KivoError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

// The longest value a record can hold.
inline constexpr qsizetype kMaxFieldValueBytes = 65535;
// The length of a record's head (ID and length).
inline constexpr qsizetype kFieldRecordHeadBytes = 12;

// One record: a field ID and the value's bytes as stored.
struct TFieldRecord {
    int32_t idField = 0;
    QByteArray value;

    bool operator==(const TFieldRecord&) const = default;
};

struct TFieldDataReading {
    std::vector<TFieldRecord> records;  // in the order of the text
    // A record's head or value ran past the end: that record and anything after it were not read.
    bool truncated = false;
    // Where the unread rest begins (the length of the text when nothing was left unread).
    qsizetype readBytes = 0;
};

[[nodiscard]] TFieldDataReading ReadFieldData(QByteArrayView data);

// A value too long for a record. The message names the item and the field when the writer was
// told them.
class EFieldValueTooLong : public EKivoError {
public:
    EFieldValueTooLong(int32_t idField, qsizetype bytes, const QString& message)
        : EKivoError(message), idField_(idField), bytes_(bytes) {}
    int32_t idField() const { return idField_; }
    qsizetype bytes() const { return bytes_; }

private:
    int32_t idField_;
    qsizetype bytes_;
};

// The text of the records, in their order; records with an empty value are left out. Throws
// EFieldValueTooLong for the first value longer than 65535 bytes, naming `itemDescription` and
// the field (`fieldName(id)` when given, else its ID).
QByteArray WriteFieldData(const std::vector<TFieldRecord>& records, const QString& itemDescription = QString(),
                          const std::function<QString(int32_t)>& fieldName = {});

// One record's head: the ID in 8 and the length in 4 upper-case hexadecimal digits.
QByteArray FieldRecordHead(int32_t idField, qsizetype length);

}  // namespace kivo
