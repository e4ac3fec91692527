/*
 * Packs field records into one byte string and cuts them out again. The reader walks from head to
 * head, each length telling where the next head begins, and stops at the first record that does
 * not fit in what is left. The writer checks the values before it builds anything, then appends
 * the non-empty ones in the order given. Both sides rely on the same fixed-width head, so a change
 * to its layout must be made in both.
 */
#include "items/FieldData.h"

namespace kivo {

namespace {

// The value of one hexadecimal digit, upper or lower case; any other character counts as 0.
uint32_t hexValue(char c) {
    if (c >= '0' && c <= '9')
        return uint32_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint32_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint32_t(c - 'a' + 10);
    return 0;
}

// Eight digits fill the 32 bits exactly.
uint32_t hexNumber(QByteArrayView digits) {
    uint32_t value = 0;
    for (char c : digits)
        value = value * 16 + hexValue(c);
    return value;
}

void appendHex(QByteArray& out, uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Going from the highest digit down gives the leading zeros: 26 in 8 digits is 0000001A.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xFu];
}

}  // namespace

TFieldDataReading ReadFieldData(QByteArrayView data) {
    TFieldDataReading reading;
    const qsizetype size = data.size();
    qsizetype p = 0;
    while (p < size) {
        if (size - p < kFieldRecordHeadBytes) {
            reading.truncated = true;
            break;
        }
        // An ID with the top bit set comes back negative, FFFFFFFF as -1, which mirrors the cast
        // to uint32_t on writing.
        const int32_t id = int32_t(hexNumber(data.sliced(p, 8)));
        const qsizetype length = qsizetype(hexNumber(data.sliced(p + 8, 4)));
        if (size - p - kFieldRecordHeadBytes < length) {
            reading.truncated = true;
            break;
        }
        reading.records.push_back({id, data.sliced(p + kFieldRecordHeadBytes, length).toByteArray()});
        p += kFieldRecordHeadBytes + length;
    }
    // p moves past complete records only, so after a break it still points at the head of the
    // record that did not fit.
    reading.readBytes = p;
    return reading;
}

QByteArray FieldRecordHead(int32_t idField, qsizetype length) {
    QByteArray head;
    head.reserve(kFieldRecordHeadBytes);
    appendHex(head, uint32_t(idField), 8);
    appendHex(head, uint32_t(length), 4);
    return head;
}

QByteArray WriteFieldData(const std::vector<TFieldRecord>& records, const QString& itemDescription,
                          const std::function<QString(int32_t)>& fieldName) {
    qsizetype total = 0;
    for (const TFieldRecord& record : records) {
        // In four digits 65536 would be written as 0000, and a reader would then take the value's
        // own bytes for the next head.
        if (record.value.size() > kMaxFieldValueBytes) {
            const QString field = fieldName ? fieldName(record.idField) : QString();
            const QString fieldText = field.isEmpty()
                                          ? QStringLiteral("field %1").arg(record.idField)
                                          : QStringLiteral("field \"%1\" (%2)").arg(field).arg(record.idField);
            const QString itemText = itemDescription.isEmpty() ? QStringLiteral("an item") : itemDescription;
            throw EFieldValueTooLong(record.idField, record.value.size(),
                                     QStringLiteral("The value of the %1 of %2 is %3 bytes long; a field holds at "
                                                    "most %4 bytes. Nothing was written.")
                                         .arg(fieldText, itemText)
                                         .arg(record.value.size())
                                         .arg(kMaxFieldValueBytes));
        }
        // Empty records are skipped here just as in the loop below, so the reserved size is exact.
        if (!record.value.isEmpty())
            total += kFieldRecordHeadBytes + record.value.size();
    }
    QByteArray data;
    data.reserve(total);
    for (const TFieldRecord& record : records) {
        if (record.value.isEmpty())
            continue;
        appendHex(data, uint32_t(record.idField), 8);
        appendHex(data, uint32_t(record.value.size()), 4);
        data += record.value;
    }
    return data;
}

}  // namespace kivo
