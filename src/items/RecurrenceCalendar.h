#pragma once
// Calendar arithmetic on whole-day counts (days since 30 December 1899) for recurrence rules.
// Nothing here fails: a combination that cannot form a date answers "no date" (an empty
// optional), and results past the last storable day are returned as they are, for the caller to
// compare with kLastStorableDay.
//
// Weekdays are ISO numbers: Monday = 1 … Sunday = 7. Week masks have bit 0 for Monday … bit 6
// for Sunday.
//
// Pure functions; thread-safe.

#include <optional>

namespace kivo {

// 31 December 9999, the last day a database date column holds.
inline constexpr double kLastStorableDay = 2958465;

// The ISO weekday of a day count.
int DayOfTheWeek(double day);
// The bit of a weekday in a week mask.
inline constexpr int WeekDayBit(int weekDay) {
    return 1 << (weekDay - 1);
}
int DaysInMonth(int year, int month);
int YearOf(double day);
int MonthOf(double day);
int DayOfMonth(double day);

// The whole day count of year-month-day; empty when the three do not form a date.
std::optional<double> EncodeDay(int year, int month, int day);
// Year-month with the day clipped to the month's length (`day` must be at least 1).
std::optional<double> EncodeDayClipped(int year, int month, int day);

// The day `months` calendar months on, the day of month clipped to the target month's length
// (31 January + 1 month = 29 February in a leap year). Whole days only.
double AddMonths(double day, int months);

// The `weekNumber`-th `weekDay` of a month (week number 1 … 4, or 5 for the last such weekday of
// the month): the day `(weekNumber − 1) × 7 + weekDay` steps into the month counted from the
// weekday of its first day, one week back when that runs past the month's end. Empty for a month
// outside 1 … 12, a week number outside 1 … 5 or a weekday outside 1 … 7.
std::optional<double> EncodeDateMonthWeek(int year, int month, int weekNumber, int weekDay);

}  // namespace kivo
