#pragma once
// The texts of date field values. A date value is stored as its day number (whole days since
// 30 December 1899); these functions make the text a user sees and read the text a user types.
// A date in the year 1900 is a date without a known year (a birthday whose year is not known).
//
// Nothing that moves values between databases goes through these texts: display formats differ
// between machines, and a text that does not read back would lose the date.
//
// The forms without format arguments use the formats prepared at start-up (the settings'
// ShortDateFormat, widened to four-digit years, and DayMonthFormat; the system's formats when
// the settings were not read); the others take them as arguments (Qt date-format letters). Pure apart from the settings
// they read; main thread for the settings forms.

#include <QString>

namespace kivo {

// "" for 0; a date in 1900 in the day-and-month format; any other in the short date format.
QString FormatContactDate(double date);
QString FormatContactDate(double date, const QString& shortDateFormat, const QString& dayMonthFormat);

// The date a user typed, 0 when it is none. A trimmed text longer than five characters is first
// read as a whole date (KivoStrToDateDef); otherwise, or when that fails, it is a day and a month
// in the year 1900: in the day-and-month format (as FormatContactDate shows them), else its first
// two numbers in the order of the short date format. An impossible date is 0.
double StrToContactDate(const QString& text);
double StrToContactDate(const QString& text, const QString& shortDateFormat);

// A date in the short date format: exactly as the format says (month names included), or three
// numbers (day, month, year) in the format's order separated by anything but letters and digits,
// where a year of one or two digits is the year ending in them within the eighty years before and
// the nineteen years after this year. `Default` when the text is not such a date.
double KivoStrToDateDef(const QString& text, double Default);
double KivoStrToDateDef(const QString& text, double Default, const QString& shortDateFormat);

// Skips the characters at the 1-based position `pos` that are not decimal digits, reads the run
// of digits there and leaves `pos` one past the character after the run (one separator
// skipped). The run's value; 0 when there is no digit or the run does not fit an int.
int ExtractNumber(const QString& text, int& pos);

// The decimal integer of a whole text (blanks around it allowed), else `Default`.
int StrToIntDef(const QString& text, int Default);

}  // namespace kivo
