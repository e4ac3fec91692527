// Message times: UTC as stored, local time from the tz database, both daylight-saving changes of
// a European and an American zone.

#include "mail/MessageTime.h"

#include "UtcDayCount.h"

#include <gtest/gtest.h>

using namespace kivo;
using kivo::test::utc;

namespace {

// A wall time as a day count (the same arithmetic as a UTC one).
double wall(int y, int mo, int d, int h, int mi) {
    return utc(y, mo, d, h, mi);
}

TEST(MessageTimeTest, UtcToLocalAndBackAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        double utcTime;
        double local;
        int bias;
    };
    const Case cases[] = {
        {"Europe/Berlin", utc(2024, 7, 1, 12, 0), wall(2024, 7, 1, 14, 0), 120},
        {"Europe/Berlin", utc(2024, 1, 15, 12, 0), wall(2024, 1, 15, 13, 0), 60},
        {"Europe/Berlin", utc(2024, 3, 31, 0, 30), wall(2024, 3, 31, 1, 30), 60},   // before the spring change
        {"Europe/Berlin", utc(2024, 3, 31, 1, 30), wall(2024, 3, 31, 3, 30), 120},  // after it
        {"Europe/Berlin", utc(2024, 10, 27, 0, 30), wall(2024, 10, 27, 2, 30), 120},
        {"Europe/Berlin", utc(2024, 10, 27, 1, 30), wall(2024, 10, 27, 2, 30), 60},  // the second 02:30
        {"America/New_York", utc(2024, 3, 10, 6, 30), wall(2024, 3, 10, 1, 30), -300},
        {"America/New_York", utc(2024, 3, 10, 7, 30), wall(2024, 3, 10, 3, 30), -240},
        {"America/New_York", utc(2024, 11, 3, 5, 30), wall(2024, 11, 3, 1, 30), -240},
        {"America/New_York", utc(2024, 11, 3, 6, 30), wall(2024, 11, 3, 1, 30), -300},  // the second 01:30
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        EXPECT_EQ(GetBiasForDate(c.utcTime, zone), c.bias) << c.zone;
        EXPECT_NEAR(UTCToLocalDateTime(c.utcTime, zone), c.local, 1e-9) << c.zone;
    }
    // Wall times that happen twice are their first occurrence; those that never happen are read
    // with the offset before the change.
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_NEAR(LocalDateTimeToUTC(wall(2024, 10, 27, 2, 30), berlin), utc(2024, 10, 27, 0, 30), 1e-9);
    EXPECT_NEAR(LocalDateTimeToUTC(wall(2024, 3, 31, 2, 30), berlin), utc(2024, 3, 31, 1, 30), 1e-9);
    EXPECT_NEAR(LocalDateTimeToUTC(wall(2024, 7, 1, 14, 0), berlin), utc(2024, 7, 1, 12, 0), 1e-9);
    const QTimeZone newYork("America/New_York");
    EXPECT_NEAR(LocalDateTimeToUTC(wall(2024, 11, 3, 1, 30), newYork), utc(2024, 11, 3, 5, 30), 1e-9);
    EXPECT_NEAR(LocalDateTimeToUTC(wall(2024, 3, 10, 2, 30), newYork), utc(2024, 3, 10, 7, 30), 1e-9);
    EXPECT_EQ(UTCToLocalDateTime(0, berlin), 0);
    EXPECT_EQ(LocalDateTimeToUTC(0, berlin), 0);
}

TEST(MessageTimeTest, DayCountsKeepMilliseconds) {
    const QDateTime instant(QDate(1999, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    EXPECT_EQ(UtcDayCountToDateTime(DateTimeToUtcDayCount(instant)), instant);
    const QDateTime early(QDate(1899, 12, 29), QTime(6, 0), QTimeZone::utc());
    EXPECT_EQ(UtcDayCountToDateTime(DateTimeToUtcDayCount(early)), early);
}

}  // namespace
