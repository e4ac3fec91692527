#include "shell/DateFormats.h"

namespace kivo {

namespace {

// A letter is a format field and a quote starts quoted text; anything else at an end of the
// format is separator material left over from the removed year.
bool isSeparator(QChar c) {
    return !c.isLetterOrNumber() && c != QLatin1Char('\'');
}

}  // namespace

QString widenShortDateFormat(const QString& format) {
    if (format.contains(QLatin1String("yyyy")))
        return format;
    const qsizetype at = format.indexOf(QLatin1String("yy"));
    if (at < 0)
        return format;
    QString widened = format;
    widened.insert(at, QLatin1String("yy"));
    return widened;
}

QString dayMonthFormat(const QString& widenedFormat) {
    QString result = widenedFormat;
    result.remove(QLatin1String("yyyy"));
    result = result.trimmed();
    if (!result.isEmpty() && isSeparator(result.front()))
        result = result.mid(1).trimmed();
    if (!result.isEmpty() && isSeparator(result.back()))
        result = result.chopped(1).trimmed();
    return result;
}

}  // namespace kivo
