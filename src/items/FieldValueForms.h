#pragma once
// The per-type rules between a field value's stored form (FieldValues.h) and the text a user
// sees or types.
//
// Shown (FieldDisplayValue):
//   - date: the day number in the user's date format (a date in 1900 without its year);
//   - yes/no: "" stays ""; "1" shows the first choice, anything else the second; a definition with
//     fewer than two choices shows "" (its stored value is kept);
//   - check box: "" stays ""; anything else shows the "checked" text (language text 27, part 0);
//   - combo box: the value when it is one of the choices, else "";
//   - any other type: the value.
// Typed (FieldStoredValue):
//   - date: the day number of the typed date, "" when it is no date;
//   - yes/no: "1" when the text equals the first choice, else "";
//   - any other type: the text.
//
// Pure apart from the date formats and language texts they read; main thread.

#include <QString>

namespace kivo {

class TBaseField;

QString FieldDisplayValue(const TBaseField& field, const QString& stored);
QString FieldStoredValue(const TBaseField& field, const QString& typed);

// The stored form of a date (day count; the time of day is dropped): its day number in decimal,
// "" for 0.
QString DateToStoredValue(double date);
// The date of a stored date value; 0 when it is not a whole number.
double StoredValueToDate(const QString& stored);

// Every control character (code below 32) replaced by a blank: the rule for single-line values.
QString ReplaceControlCharacters(const QString& text);

}  // namespace kivo
