/*
 * Cuts a field-data text into two column values for writing and joins them again after reading.
 * Both bind forms go through the same split, and both read forms append the second column to the
 * first, so the order of the bytes is kept wherever the cut was. The content is not looked at,
 * which is why the cut may fall anywhere.
 */
#include "items/FieldDataColumns.h"

#include "db/NamedColumns.h"
#include "db/TSQL.h"

#include <algorithm>

namespace kivo {

TFieldDataColumns SplitFieldData(QByteArrayView data, int firstBytes) {
    // The clamp keeps both slices within the data: 3500 bytes at a width of 3000 give 3000 and
    // 500, 200 bytes give 200 and an empty rest.
    const qsizetype cut = std::clamp<qsizetype>(firstBytes, 0, data.size());
    return {data.first(cut).toByteArray(), data.sliced(cut).toByteArray()};
}

void BindFieldData(TSQL& statement, int firstParam, int restParam, QByteArrayView data, int firstBytes) {
    const TFieldDataColumns columns = SplitFieldData(data, firstBytes);
    auto bind = [&](int param, const QByteArray& bytes) {
        if (bytes.isEmpty())
            statement.SetNull(param);
        else
            statement.SetRawBytes(param, bytes);
    };
    bind(firstParam, columns.first);
    bind(restParam, columns.rest);
}

void BindFieldData(NamedRecord& record, QByteArrayView data, int firstBytes) {
    const TFieldDataColumns columns = SplitFieldData(data, firstBytes);
    auto bind = [&](QAnyStringView column, const QByteArray& bytes) {
        if (bytes.isEmpty())
            record.SetNull(column);
        else
            record.SetRawBytes(column, bytes);
    };
    bind(u"FieldsData", columns.first);
    bind(u"FieldsData2", columns.rest);
}

QByteArray ReadFieldDataColumns(const NamedRow& row) {
    QByteArray data = row.IsNull(u"FieldsData") ? QByteArray() : row.AsRawBytes(u"FieldsData");
    if (!row.IsNull(u"FieldsData2"))
        data += row.AsRawBytes(u"FieldsData2");
    return data;
}

QByteArray ReadFieldDataColumns(const TSQL& query, int firstColumn, int restColumn) {
    QByteArray data = query.IsNull(firstColumn) ? QByteArray() : query.AsRawBytes(firstColumn);
    if (!query.IsNull(restColumn))
        data += query.AsRawBytes(restColumn);
    return data;
}

}  // namespace kivo
