#pragma once
// Conversion between the stored day-count date-times (days since 30 December 1899, time of day as
// the fraction; for days before 1899 the fraction still counts forward from midnight) and Firebird's
// timestamp parts (days since 17 November 1858, time in 1/10000 seconds).

#include <cstdint>

namespace kivo {

struct FirebirdTimestamp {
    int32_t date;
    uint32_t time;
};

FirebirdTimestamp dayCountToTimestamp(double dayCount);
double timestampToDayCount(int32_t date, uint32_t time);

}  // namespace kivo
