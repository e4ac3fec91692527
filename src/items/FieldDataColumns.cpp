/*
 * Cuts a field-data text into the two byte strings its columns are bound with, and joins the two
 * cells in the same order on reading.
 */
#include "items/FieldDataColumns.h"

#include <algorithm>

namespace kivo {

TFieldDataColumns SplitFieldData(QByteArrayView data, int firstBytes) {
    // The clamp covers short texts: with firstBytes 3000, a text of 3500 bytes splits into 3000
    // and 500, one of 1200 into 1200 and 0.
    const qsizetype cut = std::clamp<qsizetype>(firstBytes, 0, data.size());
    return {data.first(cut).toByteArray(), data.sliced(cut).toByteArray()};
}

QByteArray ReadFieldDataColumns(std::span<const RowCell> cells) {
    QByteArray data = cells[0].IsNull() ? QByteArray() : cells[0].AsRawBytes();
    if (!cells[1].IsNull())
        data += cells[1].AsRawBytes();
    return data;
}

void BindFieldData(std::span<RowValue> values, QByteArrayView data, int firstBytes) {
    const TFieldDataColumns columns = SplitFieldData(data, firstBytes);
    for (size_t i = 0; i < 2; ++i) {
        const QByteArray& bytes = i == 0 ? columns.first : columns.rest;
        if (bytes.isEmpty())
            values[i].SetNull();
        else
            values[i].SetRawBytes(bytes);
    }
}

}  // namespace kivo
