#pragma once
// A UTC time of day as the day count the message columns hold, for the mail tests' tables.

#include "mail/MessageTime.h"

namespace kivo::test {

inline double utc(int year, int month, int day, int hour, int minute) {
    return DateTimeToUtcDayCount(QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()));
}

}  // namespace kivo::test
