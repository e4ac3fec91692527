/*
 * Turns a view's sort-field text into a list of signed IDs and back, and holds the rules by which
 * that list is replaced or extended.
 */
#include "items/SortFields.h"

#include <QStringList>

namespace kivo {

std::vector<int32_t> ParseSortFields(const QString& text) {
    std::vector<int32_t> out;
    // An empty text splits into one empty entry, which is no number, so it gives an empty list.
    const QStringList entries = text.split(QLatin1Char(','));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        bool ok = false;
        const int32_t id = entries[i].trimmed().toInt(&ok);
        if (!ok || id == 0) {
            // A first entry that is no field means no sort at all; a later one is left out.
            if (i == 0)
                return {};
            continue;
        }
        out.push_back(id);
    }
    return out;
}

QString SortFieldsText(const std::vector<int32_t>& fields) {
    QStringList parts;
    for (int32_t id : fields)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

bool TSortFields::SetSortField(int32_t idField) {
    if (SortField() == idField)
        return false;
    fields_ = {idField};
    return true;
}

void TSortFields::AddSortField(int32_t idField) {
    // Only the last entry is compared: adding 305 to 304,305 gives 304,-305, while adding 304
    // gives 304,305,304.
    if (!fields_.empty() && (fields_.back() == idField || fields_.back() == -idField)) {
        fields_.back() = -fields_.back();
        return;
    }
    fields_.push_back(idField);
}

}  // namespace kivo
