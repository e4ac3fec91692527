#pragma once
// The two date formats prepared at start-up (Qt date-format letters: "d", "M", "yy", "yyyy").
// Pure functions; thread-safe.

#include <QString>

namespace kivo {

// The short date format widened to four-digit years: a format without "yyyy" gets "yy"
// inserted in front of its first "yy". A format with neither is returned unchanged.
QString widenShortDateFormat(const QString& format);

// The format for dates whose year is not known: the widened format without its "yyyy" and
// without a date separator (or blank) left over at its start or end.
QString dayMonthFormat(const QString& widenedFormat);

}  // namespace kivo
