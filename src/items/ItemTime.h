#pragma once
// Item times are day counts (days since 30 December 1899, time of day as the fraction) in local
// time. These helpers give "now" and "today" in that form and convert at the edges.
//
// Clock: every "now" and "today" of the item model and the sync engine reads one process-wide
// clock, the system's local time unless a TScopedClock replaces it. Tests fix the time with it;
// recurrence horizons, change stamps and completion times then follow the fixed time. Replace
// the clock only while no other thread reads it.
//
// Thread-safe otherwise.

#include <QDate>
#include <QDateTime>
#include <QtGlobal>
#include <functional>
#include <limits>

namespace kivo {

// The current local time as a day count (from the clock).
double NowDayCount();
// The current day as a whole day count (from the clock).
double TodayDayCount();

double DateTimeToDayCount(const QDateTime& localTime);
QDateTime DayCountToDateTime(double dayCount);
double DateToDayCount(const QDate& date);
QDate DayCountToDate(double dayCount);

// The day count `months` calendar months later (earlier when negative), the day clamped to the
// length of the target month (31 March + 1 month = 30 April), the time of day kept.
double IncMonthDayCount(double dayCount, int months);

// How the system clock turns the system's time into a day count of local time. Turning it into
// local time looks the time zone up afresh on every call (a file lookup), which cost more than the
// rest of a run's work on an item that is stamped several times; the zone's offset cannot change
// within one second of the clock, so it is looked up once a second. The system clock keeps one
// per thread. Not thread-safe itself.
class TLocalDayCounter {
public:
    // The local day count of `utcMsecs` (milliseconds since 1970-01-01 UTC): the one
    // QDateTime::fromMSecsSinceEpoch(utcMsecs) gives.
    double DayCount(qint64 utcMsecs);

private:
    qint64 offsetSecond_ = std::numeric_limits<qint64>::min();
    qint64 offsetMsecs_ = 0;
};

// Replaces the clock for the lifetime of this object; the clock before it comes back at the end.
// A fixed time stands still; a function is asked at every reading.
class TScopedClock {
public:
    explicit TScopedClock(double fixedNow);
    explicit TScopedClock(std::function<double()> now);
    ~TScopedClock();
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;

    // Moves a fixed clock to another time (a function clock is replaced by the fixed time).
    void Set(double fixedNow);

private:
    std::function<double()> previous_;
};

}  // namespace kivo
