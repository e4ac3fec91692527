/*
 * Does the date arithmetic of recurrence rules by turning day counts into QDate values and back.
 * The functions that read a day count share dateOf, and the encoders build on EncodeDay, so QDate
 * decides which combinations form a date.
 */
#include "items/RecurrenceCalendar.h"

#include "items/ItemTime.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

QDate dateOf(double day) {
    return DayCountToDate(std::floor(day));
}

}  // namespace

int DayOfTheWeek(double day) {
    return dateOf(day).dayOfWeek();
}

int DaysInMonth(int year, int month) {
    return QDate(year, month, 1).daysInMonth();
}

int YearOf(double day) {
    return dateOf(day).year();
}

int MonthOf(double day) {
    return dateOf(day).month();
}

int DayOfMonth(double day) {
    return dateOf(day).day();
}

std::optional<double> EncodeDay(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return DateToDayCount(date);
}

std::optional<double> EncodeDayClipped(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    // Only the upper end is clipped: day 31 in February 2023 becomes 28.
    return EncodeDay(year, month, std::min(day, DaysInMonth(year, month)));
}

double AddMonths(double day, int months) {
    return DateToDayCount(dateOf(day).addMonths(months));
}

std::optional<double> EncodeDateMonthWeek(int year, int month, int weekNumber, int weekDay) {
    if (weekNumber < 1 || weekNumber > 5 || weekDay < 1 || weekDay > 7)
        return std::nullopt;
    const std::optional<double> first = EncodeDay(year, month, 1);
    if (!first)
        return std::nullopt;
    const int firstWeekDay = DayOfTheWeek(*first);
    int offset = (weekNumber - 1) * 7 + weekDay;
    if (weekDay < firstWeekDay)
        offset += 7;
    // The fifth Friday of February 2024, a month starting on Thursday (4): 4 × 7 + 5 = 33 steps
    // lead to 1 March, and a week back is 23 February.
    double result = *first + offset - firstWeekDay;
    if (MonthOf(result) != month)
        result -= 7;
    return result;
}

}  // namespace kivo
