#pragma once
// TContFieldReminder: the yearly reminders of one contact date field (a birthday, an
// anniversary). Time holds the date itself; Store writes the reminders of the next 20
// anniversaries, each `Days` days before the date, with a generated message when the user gave
// none: "!", the anniversary's ordinal right-aligned in four places (for a birthday, the age),
// and the date as yyyymmdd. Loading empties such a generated text.
//
// Ownership: made and owned by the contact code. Errors: EDatabaseError. Thread: the TDB's thread.

#include "items/TReminder.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

class TDB;

// One reminder of the yearly series.
struct TAnniversaryReminder {
    double ShowTime;     // the anniversary minus the days before
    double Anniversary;  // the date plus a whole number of years
    int Ordinal;         // years since the date
    QString GeneratedText;
};

// The 20 reminders from the first anniversary of `date` whose show time is not before `now`.
std::vector<TAnniversaryReminder> AnniversaryReminders(double date, int daysBefore, double now);

class TContFieldReminder : public TReminder {
public:
    TContFieldReminder(TDB& db, int64_t idContact, int32_t idField);

    int64_t idContact() const { return FidContact; }
    int32_t idField() const { return FidField; }

    // Reads the earliest reminder of the field; a generated message text is emptied.
    void Load();
    // Replaces the field's reminders by the yearly series (none when Time is 0). With
    // CheckModified, nothing unless Modified. Time and the message text keep their values.
    // Transaction 1 is started and committed here unless InTransaction.
    void Store(int Days, bool CheckModified, bool InTransaction);
    // The same with an explicit current time.
    void StoreAt(int Days, bool CheckModified, bool InTransaction, double now);

    TDB& DB() const override { return *FDB; }
    int64_t idOwner() const override { return FidContact; }
    // The reminder's row with its field ("idField", written only).
    const ReminderRow& Row() const override;

private:
    using TReminder::Store;
    TDB* FDB;
    int64_t FidContact;
    int32_t FidField;
};

// Copies the reminders of a contact date field into another database, so that both show the
// same reminders at the same times with the same texts. The source's rows of (contact, field) are
// read; without any, or when the source contact has no date in the field (`sourceDate` 0), the
// destination's rows of (contact, field) are deleted. Otherwise the earliest row gives the show
// time S, the sound, the message (a generated text counts as none) and the program; the
// destination's series is the date plus S's time of day, shown as many days before each
// anniversary as S lies before the first anniversary on or after S's day. The destination's rows
// are written in its write transaction 1 (started and committed here unless InTransaction); call it
// after the destination contact's row is written.
void CopyContFieldReminders(TDB& source, int64_t idSourceContact, int32_t idSourceField, double sourceDate,
                            TDB& destination, int64_t idDestContact, int32_t idDestField, bool InTransaction);

}  // namespace kivo
