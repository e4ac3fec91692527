#pragma once
// Dates for tests in the item model's count (days since 30 December 1899, the time of day as the
// fraction), written the way a person reads them. Thread: any.

#include "items/ItemTime.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QString>

namespace kivo::test {

// Midnight of an ISO date ("2024-06-01"); a text that is no date fails the test that asked.
inline double day(const char* iso) {
    const QDate date = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(date.isValid()) << iso;
    return DateToDayCount(date);
}

inline double day(int year, int month, int dayOfMonth) {
    return DateToDayCount(QDate(year, month, dayOfMonth));
}

}  // namespace kivo::test
