#pragma once
// Item times are day counts (days since 30 December 1899, time of day as the fraction) in local
// time. These helpers give "now" in that form and convert at the edges.
//
// Thread-safe.

#include <QDate>
#include <QDateTime>

namespace kivo {

// The current local time as a day count.
double NowDayCount();

double DateTimeToDayCount(const QDateTime& localTime);
QDateTime DayCountToDateTime(double dayCount);
double DateToDayCount(const QDate& date);
QDate DayCountToDate(double dayCount);

// The day count `months` calendar months later (earlier when negative), the day clamped to the
// length of the target month (31 March + 1 month = 30 April), the time of day kept.
double IncMonthDayCount(double dayCount, int months);

}  // namespace kivo
