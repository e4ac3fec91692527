#pragma once
// The two columns a field-data text (FieldData.h) is stored in: its first N bytes in the VARCHAR
// column FIELDSDATA and the remaining bytes in the text blob FIELDSDATA2. N is the width of the
// kind's FIELDSDATA column. The split is by bytes and may cut a record or a UTF-8 sequence; the
// columns are read and written as raw bytes and joined before the text is read.
//
// An empty part is stored as NULL; NULL reads as no bytes.
//
// Errors: EDatabaseError from the statement. Thread: the statement's.

#include <QByteArray>
#include <QByteArrayView>

namespace kivo {

class NamedRecord;
class NamedRow;
class TSQL;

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

// Binds the two parts of `data` to the parameters `firstParam` (FIELDSDATA) and `restParam`
// (FIELDSDATA2).
void BindFieldData(TSQL& statement, int firstParam, int restParam, QByteArrayView data, int firstBytes);

// The same for a statement made from a kind's declared columns: binds "FieldsData" and "FieldsData2".
void BindFieldData(NamedRecord& record, QByteArrayView data, int firstBytes);

// The bytes of the current row's FIELDSDATA column followed by those of its FIELDSDATA2 column.
QByteArray ReadFieldDataColumns(const TSQL& query, int firstColumn, int restColumn);
// The same for a row read by name ("FieldsData", "FieldsData2").
QByteArray ReadFieldDataColumns(const NamedRow& row);

}  // namespace kivo
