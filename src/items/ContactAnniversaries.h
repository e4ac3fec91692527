#pragma once
// The anniversary tasks of contact date fields: a date field whose definition names a task
// category (TaskCategory not -1) gives each contact with a date in it one yearly, all-day calendar
// task in the same database, linked to the contact (idContact, idField): a birthday in the
// calendar. This file is the one place that writes them.
//
// The task starts on this year's day of the date (28 February for 29 February in a year without
// it), lasts the day and repeats every year on the date's month and day without end. Its title is
// a link to the contact showing the contact's subject, a full stop, a blank and the field's name;
// the subject and the name are plain texts made safe for tag text, and the link target is escaped,
// so neither can become formatting or break the link.
//
// Errors: EDatabaseError from the SQL. Everything runs in the caller's write transaction 1, so a
// failure rolls back with the contact. Thread: the contact's TDB thread.

#include <QString>

namespace kivo {

class TContact;
class TContactField;

// The formatted title of an anniversary task.
QString AnniversaryTitleHTML(const QString& contactLink, const QString& subject, const QString& fieldName);

// The day of `date`'s month and day in `year` (the last day of the month when that day does not
// exist then).
double AnniversaryInYear(double date, int year);

// Makes the tasks of `field` of `contact` follow `date` (a day count, 0 for none): with a date and
// a task category, the first of them (or a new one) becomes the series described above; otherwise
// they are deleted. The caller holds write transaction 1.
void StoreAnniversaryTask(TContact& contact, const TContactField& field, double date);

}  // namespace kivo
