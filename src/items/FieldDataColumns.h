#pragma once
// The two columns a field-data text (FieldData.h) is stored in: its first N bytes in the VARCHAR
// column FIELDSDATA and the remaining bytes in the text blob FIELDSDATA2. N is the width of the
// kind's FIELDSDATA column. The split is by bytes and may cut a record or a UTF-8 sequence; the
// columns are read and written as raw bytes and joined before the text is read.
//
// An empty part is stored as NULL; NULL reads as no bytes. In a row declaration the pair is one
// entry (FieldDataEntry) whose reader gets the joined bytes and whose writer gives the bytes to
// split.
//
// Errors: EDatabaseError from the statement; what the entry's writer throws (a value too long).
// Thread: the statement's.

#include "db/RowDeclaration.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <span>

namespace kivo {

// The widths of FIELDSDATA per kind.
inline constexpr int kContactFieldsDataBytes = 3000;  // contacts and contact groups
inline constexpr int kTaskFieldsDataBytes = 1000;     // tasks and to-dos
inline constexpr int kPassEntryFieldsDataBytes = 2000;

struct TFieldDataColumns {
    QByteArray first;  // FIELDSDATA
    QByteArray rest;   // FIELDSDATA2
};

// The first `firstBytes` bytes and the rest.
TFieldDataColumns SplitFieldData(QByteArrayView data, int firstBytes);

// The bytes of FIELDSDATA followed by those of FIELDSDATA2 (the two cells of the entry).
QByteArray ReadFieldDataColumns(std::span<const RowCell> cells);
// Binds the two parts of `data` to the entry's two values.
void BindFieldData(std::span<RowValue> values, QByteArrayView data, int firstBytes);

// "FieldsData" and "FieldsData2" as one stored entry of a row declaration over Base: `read` takes
// the joined bytes of a loaded row, `write` gives the bytes to store.
template <class Base, class Owner>
RowEntry<Base> FieldDataEntry(int firstBytes, std::function<void(Owner&, const QByteArray&)> read,
                              std::function<QByteArray(Owner&)> write) {
    return RowColumns<Base>::template Custom<Owner>(
        {QStringLiteral("FieldsData"), QStringLiteral("FieldsData2")}, RowRole::Stored,
        [read](Owner& owner, std::span<const RowCell> cells) { read(owner, ReadFieldDataColumns(cells)); },
        [write, firstBytes](Owner& owner, std::span<RowValue> values) {
            BindFieldData(values, write(owner), firstBytes);
        });
}

}  // namespace kivo
