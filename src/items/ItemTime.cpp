#include "items/ItemTime.h"

#include <QTime>
#include <cmath>

namespace kivo {

namespace {

const QDate& dayZero() {
    static const QDate zero(1899, 12, 30);
    return zero;
}

constexpr double kMsecsPerDay = 86400000.0;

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
    return DateTimeToDayCount(QDateTime::currentDateTime());
}

double IncMonthDayCount(double dayCount, int months) {
    const double day = std::floor(dayCount);
    const double timeOfDay = dayCount - day;
    return DateToDayCount(DayCountToDate(day).addMonths(months)) + timeOfDay;
}

}  // namespace kivo
