#pragma once
// The sort fields of a view: field IDs in order, a negative ID sorting that field the other way,
// stored as comma-separated text ("-304,305") in the view's parameters.
//
// Reading keeps only entries that are non-zero integers; when the first entry is not one, the
// view has no sort fields at all. Plain value type. Thread: any.

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

// The entries of a stored sort-field text (see above).
[[nodiscard]] std::vector<int32_t> ParseSortFields(const QString& text);
// The stored form: the IDs in decimal joined by ","; "" for none.
QString SortFieldsText(const std::vector<int32_t>& fields);

class TSortFields {
public:
    TSortFields() = default;
    explicit TSortFields(std::vector<int32_t> fields) : fields_(std::move(fields)) {}

    const std::vector<int32_t>& Fields() const { return fields_; }
    bool Empty() const { return fields_.empty(); }
    QString Text() const { return SortFieldsText(fields_); }
    void SetText(const QString& text) { fields_ = ParseSortFields(text); }

    // The first sort field, -1 without one.
    int32_t SortField() const { return fields_.empty() ? -1 : fields_.front(); }
    // The sort fields become this one field, unless it is the first sort field already. Returns
    // whether anything changed.
    bool SetSortField(int32_t idField);
    // When the last sort field is `idField` or its negative, its direction flips; otherwise
    // `idField` is appended.
    void AddSortField(int32_t idField);

private:
    std::vector<int32_t> fields_;
};

}  // namespace kivo
