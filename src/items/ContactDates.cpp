/*
 * Turns the day number of a contact date into text and typed text back into a day number. Showing
 * picks one of two formats by the year. Reading goes from strict to lenient: the whole date
 * exactly as the format has it, then three loose numbers, then a day and month in the locale's
 * form, then the first two numbers found. A step that fails hands over to the next, and 0 comes
 * out when none succeeds. The overloads without format arguments fetch the formats on each call
 * and pass them on.
 */
#include "items/ContactDates.h"

#include "items/ItemTime.h"
#include "shell/DateFormats.h"
#include "shell/Settings.h"

#include <QDate>
#include <QLocale>
#include <cmath>

namespace kivo {

namespace {

// The order of the day, month and year fields in a format: for each of them its rank 0-2, or
// -1 when the format has none.
struct TDateOrder {
    int day = -1;
    int month = -1;
    int year = -1;
};

// A format that lacks one of the three letters leaves all ranks at -1, so a caller needs to test
// just one of them.
TDateOrder dateOrder(const QString& format) {
    const QString lower = format.toLower();
    const qsizetype d = lower.indexOf(QLatin1Char('d'));
    const qsizetype m = lower.indexOf(QLatin1Char('m'));
    const qsizetype y = lower.indexOf(QLatin1Char('y'));
    TDateOrder order;
    if (d < 0 || m < 0 || y < 0)
        return order;
    // A rank counts the fields that start earlier: in M/d/yyyy the letters stand at 0, 2 and 4, so
    // month gets 0, day 1 and year 2.
    auto rank = [&](qsizetype self) { return int(self > d) + int(self > m) + int(self > y); };
    order.day = rank(d);
    order.month = rank(m);
    order.year = rank(y);
    return order;
}

// The prepared formats, or the system's when the settings were not read (tools, tests).
QString shortDateFormat() {
    const QString& format = Settings().ShortDateFormat;
    return format.isEmpty() ? widenShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)) : format;
}

QString dayMonthDateFormat() {
    const QString& format = Settings().DayMonthFormat;
    return format.isEmpty() ? dayMonthFormat(shortDateFormat()) : format;
}

}  // namespace

int StrToIntDef(const QString& text, int Default) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : Default;
}

// Two calls in a row read a day and a month: in "24.12." the first returns 24 and leaves pos at 4,
// past the dot, and the second starts there and returns 12. With no digits left the run is empty,
// StrToIntDef fails on it and the result is 0.
int ExtractNumber(const QString& text, int& pos) {
    const int n = int(text.size());
    if (pos < 1)
        pos = 1;
    while (pos <= n && !(text[pos - 1] >= QLatin1Char('0') && text[pos - 1] <= QLatin1Char('9')))
        ++pos;
    const int start = pos;
    while (pos <= n && text[pos - 1] >= QLatin1Char('0') && text[pos - 1] <= QLatin1Char('9'))
        ++pos;
    const QString digits = text.mid(start - 1, pos - start);
    ++pos;
    return StrToIntDef(digits, 0);
}

QString FormatContactDate(double date, const QString& shortDateFormat, const QString& dayMonthFormat) {
    if (date == 0)
        return QString();
    const QDate day = DayCountToDate(date);
    if (!day.isValid())
        return QString();
    return QLocale::system().toString(day, day.year() == 1900 ? dayMonthFormat : shortDateFormat);
}

QString FormatContactDate(double date) {
    return FormatContactDate(date, shortDateFormat(), dayMonthDateFormat());
}

double KivoStrToDateDef(const QString& text, double Default, const QString& shortDateFormat) {
    // The format exactly (month names included), then its numbers leniently.
    const QDate exact = QLocale::system().toDate(text.trimmed(), shortDateFormat);
    if (exact.isValid())
        return DateToDayCount(exact);
    const TDateOrder order = dateOrder(shortDateFormat);
    if (order.day < 0)
        return Default;
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    while (i < trimmed.size()) {
        const QChar c = trimmed[i];
        if (c.isLetter())
            return Default;  // month names and the like are not read
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (count == 3)
                return Default;
            const qsizetype start = i;
            while (i < trimmed.size() && trimmed[i] >= QLatin1Char('0') && trimmed[i] <= QLatin1Char('9'))
                ++i;
            // Four digits at most, so toInt cannot overflow and a run such as 20240131 is refused
            // instead of being split.
            if (i - start > 4)
                return Default;
            numbers[count] = trimmed.mid(start, i - start).toInt();
            // The width is kept beside the value because it decides about the century: 05 is a
            // short year, 0005 is taken literally.
            digits[count] = int(i - start);
            ++count;
            continue;
        }
        ++i;
    }
    if (count != 3)
        return Default;
    int year = numbers[order.year];
    // With 2024 as this year the window starts at 1944 and its century at 1900: 50 becomes 1950,
    // while 30 first becomes 1930, lies before the window and moves on to 2030.
    if (digits[order.year] <= 2) {
        const int thisYear = QDate::currentDate().year();
        year += (thisYear - 80) / 100 * 100;
        if (year < thisYear - 80)
            year += 100;
    }
    const QDate date(year, numbers[order.month], numbers[order.day]);
    return date.isValid() ? DateToDayCount(date) : Default;
}

double KivoStrToDateDef(const QString& text, double Default) {
    return KivoStrToDateDef(text, Default, shortDateFormat());
}

double StrToContactDate(const QString& text, const QString& shortDateFormat) {
    // The length is just a first filter: "24.12." has six characters and is tried as a whole date
    // too, fails there for want of a third number and goes on below.
    if (text.trimmed().size() > 5) {
        const double date = KivoStrToDateDef(text, 0, shortDateFormat);
        if (date != 0)
            return date;
    }
    // A day and a month in the day-and-month format (month names included) are in 1900.
    const QDate dayMonth = QLocale::system().toDate(text.trimmed(), dayMonthFormat(shortDateFormat));
    // QLocale fills in 1900 when the format has no year, which is the very year that marks it as
    // unknown.
    if (dayMonth.isValid() && dayMonth.year() == 1900)
        return DateToDayCount(dayMonth);
    int pos = 1;
    const int first = ExtractNumber(text, pos);
    const int second = ExtractNumber(text, pos);
    const QString lower = shortDateFormat.toLower();
    const bool dayFirst = lower.indexOf(QLatin1Char('d')) < lower.indexOf(QLatin1Char('m'));
    const int day = dayFirst ? first : second;
    const int month = dayFirst ? second : first;
    // A number that was not found arrives as 0, so a lone "24" ends here.
    if (day == 0 || month == 0)
        return 0;
    const QDate date(1900, month, day);
    return date.isValid() ? DateToDayCount(date) : 0;
}

double StrToContactDate(const QString& text) {
    return StrToContactDate(text, shortDateFormat());
}

}  // namespace kivo
