/*
 * Converts between dates, milliseconds and day counts, and keeps the replaceable clock.
 * NowDayCount asks the function in installedClock, or systemNow when that is empty; TScopedClock
 * swaps this function and puts the former one back.
 */
#include "items/ItemTime.h"

#include <QTime>
#include <cmath>
#include <utility>

namespace kivo {

namespace {

const QDate& dayZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

constexpr double kMsecsPerDay = 86400000.0;

// Day 0 (30 December 1899) lies this many days before the start of the system clock's count.
constexpr qint64 kDaysBeforeEpoch = 25569;
constexpr qint64 kMsecsPerDayInt = 86400000;

double systemNow() {
    thread_local TLocalDayCounter counter;
    return counter.DayCount(QDateTime::currentMSecsSinceEpoch());
}

// The installed clock; empty means the system's.
std::function<double()>& installedClock() {
    static std::function<double()> clock;
    return clock;
}

}  // namespace

double TLocalDayCounter::DayCount(qint64 utcMsecs) {
    // Rounds down for negative times too: -1 ms gives second -1, where plain division would give
    // 0.
    const qint64 second = utcMsecs >= 0 ? utcMsecs / 1000 : -((-utcMsecs + 999) / 1000);
    // The initial value matches no real second, so the first call looks the offset up.
    if (second != offsetSecond_) {
        offsetMsecs_ = qint64(QDateTime::fromMSecsSinceEpoch(utcMsecs).offsetFromUtc()) * 1000;
        offsetSecond_ = second;
    }
    const qint64 local = utcMsecs + offsetMsecs_;
    // Rounded down as well: local -1 gives day -1 and 86399999 ms into it, so the fraction stays
    // from 0 to below 1.
    const qint64 day = local >= 0 ? local / kMsecsPerDayInt : -((-local + kMsecsPerDayInt - 1) / kMsecsPerDayInt);
    return double(kDaysBeforeEpoch + day) + double(local - day * kMsecsPerDayInt) / kMsecsPerDay;
}

double DateToDayCount(const QDate& date) {
    return double(dayZero().daysTo(date));
}

QDate DayCountToDate(double dayCount) {
    // Floor, not truncation: -0.25 is 29 December 1899, day -1.
    return dayZero().addDays(qint64(std::floor(dayCount)));
}

double DateTimeToDayCount(const QDateTime& localTime) {
    return DateToDayCount(localTime.date()) + localTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime DayCountToDateTime(double dayCount) {
    const double day = std::floor(dayCount);
    const int msecs = int(std::llround((dayCount - day) * kMsecsPerDay));
    QDateTime result(DayCountToDate(dayCount), QTime(0, 0));
    // Rounding can give a full 86400000 ms, which no QTime holds; adding it to midnight carries
    // into the next day.
    return result.addMSecs(msecs);
}

double NowDayCount() {
    const std::function<double()>& clock = installedClock();
    return clock ? clock() : systemNow();
}

double TodayDayCount() {
    return std::floor(NowDayCount());
}

double IncMonthDayCount(double dayCount, int months) {
    const double day = std::floor(dayCount);
    const double timeOfDay = dayCount - day;
    return DateToDayCount(DayCountToDate(day).addMonths(months)) + timeOfDay;
}

TScopedClock::TScopedClock(double fixedNow) : previous_(installedClock()) {
    installedClock() = [fixedNow] { return fixedNow; };
}

TScopedClock::TScopedClock(std::function<double()> now) : previous_(installedClock()) {
    installedClock() = std::move(now);
}

TScopedClock::~TScopedClock() {
    // Nested clocks must end in reverse order, or an outer one's replacement returns.
    installedClock() = std::move(previous_);
}

void TScopedClock::Set(double fixedNow) {
    installedClock() = [fixedNow] { return fixedNow; };
}

}  // namespace kivo
