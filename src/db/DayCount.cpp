/*
 * Splits a day count into Firebird's date and time parts and joins them again, treating the
 * fraction as a distance from midnight whatever the sign.
 */
#include "db/DayCount.h"

#include <cmath>

namespace kivo {
namespace {

constexpr int32_t kDaysFrom1858To1899 = 15018;
constexpr double kTicksPerDay = 86400.0 * 10000.0;

}  // namespace

FirebirdTimestamp dayCountToTimestamp(double dayCount) {
    const double whole = std::trunc(dayCount);
    double fraction = std::fabs(dayCount - whole);
    int64_t ticks = std::llround(fraction * kTicksPerDay);
    int32_t days = int32_t(whole);
    if (ticks >= int64_t(kTicksPerDay)) {
        // Rounded up to the next midnight.
        ticks = 0;
        days += dayCount < 0 ? -1 : 1;
    }
    return {days + kDaysFrom1858To1899, uint32_t(ticks)};
}

double timestampToDayCount(int32_t date, uint32_t time) {
    const int32_t days = date - kDaysFrom1858To1899;
    const double fraction = double(time) / kTicksPerDay;
    // The fraction is subtracted for negative days, as it was split off by its absolute value:
    // date 15017 with time 216000000 is day -1 and a quarter, giving -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

}  // namespace kivo
