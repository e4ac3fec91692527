#include "mail/MessageTime.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kivo {

namespace {

constexpr double kMsecsPerDay = 86400000.0;
const QDate kDayZero(1899, 12, 30);

// The day count as milliseconds since day zero, and back.
int64_t toMsecs(double dayCount) {
    return int64_t(std::llround(dayCount * kMsecsPerDay));
}
double fromMsecs(int64_t msecs) {
    const int64_t day = msecs >= 0 ? msecs / 86400000 : -((-msecs + 86399999) / 86400000);
    return double(day) + double(msecs - day * 86400000) / kMsecsPerDay;
}

const QDateTime& dayZeroUtc() {
    static const QDateTime zero(kDayZero, QTime(0, 0), QTimeZone::utc());
    return zero;
}

}  // namespace

QDateTime UtcDayCountToDateTime(double utc) {
    return dayZeroUtc().addMSecs(toMsecs(utc));
}

double DateTimeToUtcDayCount(const QDateTime& time) {
    return fromMsecs(dayZeroUtc().msecsTo(time));
}

int GetBiasForDate(double utc, const QTimeZone& zone) {
    return zone.offsetFromUtc(UtcDayCountToDateTime(utc)) / 60;
}

double UTCToLocalDateTime(double utc, const QTimeZone& zone) {
    if (utc == 0)
        return 0;
    const QDateTime instant = UtcDayCountToDateTime(utc);
    return fromMsecs(toMsecs(utc) + int64_t(zone.offsetFromUtc(instant)) * 1000);
}

double LocalDateTimeToUTC(double local, const QTimeZone& zone) {
    if (local == 0)
        return 0;
    // The wall time read as if it were UTC; the true instant is that minus the zone's offset at
    // the instant. The offsets in force a day before and a day after are the only candidates.
    const int64_t wall = toMsecs(local);
    const QDateTime wallAsUtc = UtcDayCountToDateTime(local);
    const int before = zone.offsetFromUtc(wallAsUtc.addDays(-1));
    const int after = zone.offsetFromUtc(wallAsUtc.addDays(1));
    std::optional<int64_t> first;
    for (const int offset : {before, after}) {
        const int64_t instant = wall - int64_t(offset) * 1000;
        if (zone.offsetFromUtc(dayZeroUtc().addMSecs(instant)) == offset)
            first = first ? std::min(*first, instant) : instant;
    }
    return fromMsecs(first.value_or(wall - int64_t(before) * 1000));
}

}  // namespace kivo
