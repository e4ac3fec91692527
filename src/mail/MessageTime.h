#pragma once
// Message times. The database keeps a message's Date, send and receive times in UTC, and the
// mail model holds them in UTC from load to store exactly as stored: a copy or a store never
// moves a time by the hour around a daylight-saving change. Local time is derived for display
// only, from the tz database (QTimeZone), at the instant itself.
//
// Times are day counts (days since 30 December 1899, time of day as the fraction); 0 means none
// and stays 0 in every conversion. Pure functions; thread-safe.

#include <QDateTime>
#include <QTimeZone>

namespace kivo {

// A UTC day count as a QDateTime in UTC, and back (milliseconds kept).
QDateTime UtcDayCountToDateTime(double utc);
double DateTimeToUtcDayCount(const QDateTime& time);

// Minutes to add to the UTC time `utc` to get the local time of `zone` at that instant.
int GetBiasForDate(double utc, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The local wall time of `zone` at the UTC instant `utc`; 0 stays 0.
double UTCToLocalDateTime(double utc, const QTimeZone& zone = QTimeZone::systemTimeZone());
// The UTC instant of the local wall time `local` in `zone`; 0 stays 0. A wall time that happens
// twice (the hour after clocks go back) is its first occurrence; one that does not exist (the hour
// clocks skip) is read with the offset in force before the change.
double LocalDateTimeToUTC(double local, const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace kivo
