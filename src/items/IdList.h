#pragma once
// Comma-separated lists of item IDs, as the lists' Load and DeleteItems take them and as "in(%s)"
// clauses need them. Only parsed 64-bit integers ever reach SQL text: anything else is refused
// with EKivoError before a statement runs.
//
// Thread-safe.

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

// The IDs of a comma-separated text; blanks around an entry and empty entries are ignored.
// Throws EKivoError naming the first entry that is not a 64-bit integer.
[[nodiscard]] std::vector<int64_t> ParseIdList(const QString& ids);

// The IDs in decimal joined by "," without blanks; empty for none.
QString FormatIdList(const std::vector<int64_t>& ids);

// The text to place inside "in(%s)": the parsed IDs written back in decimal. Throws like
// ParseIdList; an empty list gives "0" so that the clause stays valid and matches nothing
// (no stored item has ID 0).
QString SqlIdList(const QString& ids);

}  // namespace kivo
