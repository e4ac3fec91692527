#include "items/ItemTime.h"

#include <QTime>
#include <cmath>
#include <limits>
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
    // Turning the system's time into local time looks the time zone up afresh on every call (a
    // file lookup), which cost more than the rest of a run's work on an item that is stamped
    // several times. The zone's offset cannot change within one second of the clock, so it is
    // looked up once a second; the day count is the one QDateTime::currentDateTime() gives.
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMsecs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = utc >= 0 ? utc / 1000 : -((-utc + 999) / 1000);
    if (second != offsetSecond) {
        offsetMsecs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    const qint64 local = utc + offsetMsecs;
    const qint64 day = local >= 0 ? local / kMsecsPerDayInt : -((-local + kMsecsPerDayInt - 1) / kMsecsPerDayInt);
    return double(kDaysBeforeEpoch + day) + double(local - day * kMsecsPerDayInt) / kMsecsPerDay;
}

// The installed clock; empty means the system's.
std::function<double()>& installedClock() {
    static std::function<double()> clock;
    return clock;
}

}  // namespace

double DateToDayCount(const QDate& date) {
    return double(dayZero().daysTo(date));
}

QDate DayCountToDate(double dayCount) {
    return dayZero().addDays(qint64(std::floor(dayCount)));
}

double DateTimeToDayCount(const QDateTime& localTime) {
    return DateToDayCount(localTime.date()) + localTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

QDateTime DayCountToDateTime(double dayCount) {
    const double day = std::floor(dayCount);
    const int msecs = int(std::llround((dayCount - day) * kMsecsPerDay));
    QDateTime result(DayCountToDate(dayCount), QTime(0, 0));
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
    installedClock() = std::move(previous_);
}

void TScopedClock::Set(double fixedNow) {
    installedClock() = [fixedNow] { return fixedNow; };
}

}  // namespace kivo
