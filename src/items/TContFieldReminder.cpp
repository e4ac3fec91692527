#include "items/TContFieldReminder.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/ItemTime.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr int kYearlyReminders = 20;

}  // namespace

// Finds the first ordinal whose show time is not before now, then lists it and the 19 that follow.
// For 15 June 2000, 10 days before, and now 10 June 2024, n starts at 23, passes 24 because 5 June
// 2024 is over, and stops at 25 (5 June 2025). A date still ahead can start at 0, the date itself.
std::vector<TAnniversaryReminder> AnniversaryReminders(double date, int daysBefore, double now) {
    auto anniversary = [date](int years) { return IncMonthDayCount(date, years * 12); };
    // Start near the answer: a year before the current year's anniversary.
    int n = std::max(0, DayCountToDate(now).year() - DayCountToDate(date).year() - 1);
    while (n > 0 && anniversary(n) - daysBefore >= now)
        --n;
    while (anniversary(n) - daysBefore < now)
        ++n;
    std::vector<TAnniversaryReminder> series;
    series.reserve(kYearlyReminders);
    for (int i = 0; i < kYearlyReminders; ++i) {
        const double day = anniversary(n + i);
        // Ordinal 25 on 15 June 2025 gives "!  2520250615". The leading "!" is the mark by which
        // Load and StoreAt recognise a generated text.
        const QString text =
            QStringLiteral("!%1%2").arg(n + i, 4).arg(DayCountToDate(day).toString(QStringLiteral("yyyyMMdd")));
        series.push_back({day - daysBefore, day, n + i, text});
    }
    return series;
}

TContFieldReminder::TContFieldReminder(TDB& db, int64_t idContact, int32_t idField)
    : TReminder(nullptr), FDB(&db), FidContact(idContact), FidField(idField) {}

const ReminderRow& TContFieldReminder::Row() const {
    using Column = RowColumns<TReminder>;
    static const ReminderRow row(
        &TContFieldReminder::FRowNulls, {.Table = QStringLiteral("ReminderEditView")},
        {ReminderColumns(),
         {Column::Custom<TContFieldReminder>(
             {"idField"}, RowRole::Stored, {},
             [](TContFieldReminder& reminder, Column::Values values) { values[0].SetInteger(reminder.FidField); })}});
    return row;
}

void TContFieldReminder::Load() {
    TSQL* query = FDB->PrepareReadSQL(
        QStringLiteral("select %1 from ReminderEditView where idTask=:P0 and idField=:P1 order by ShowTime")
            .arg(Row().SelectList()));
    TSQLCloser closer(query);
    query->SetInt64(0, FidContact);
    query->SetInteger(1, FidField);
    query->ExecQuery();
    LoadFromQuery(*query);
    if (FMessageText.startsWith(QLatin1Char('!')))
        FMessageText.clear();  // generated for each anniversary, not the user's text
}

void TContFieldReminder::Store(int Days, bool CheckModified, bool InTransaction) {
    StoreAt(Days, CheckModified, InTransaction, NowDayCount());
}

void TContFieldReminder::StoreAt(int Days, bool CheckModified, bool InTransaction, double now) {
    if (CheckModified && !FModified)
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    // Both statements bind the contact and the field: one prepared statement serves every contact.
    StatementHold remove =
        FDB->PrepareWriteSQL(1, QStringLiteral("delete from ReminderEditView where idTask=:P0 and idField=:P1"));
    remove->SetInt64(0, FidContact);
    remove->SetInteger(1, FidField);
    remove->ExecQuery();
    if (FTime != 0) {
        const bool generated = FMessageText.isEmpty() || FMessageText.startsWith(QLatin1Char('!'));
        StatementHold insert = FDB->PrepareWriteSQL(1, Row().InsertSQL());
        // The object keeps the date and the user's message; each row gets its own time and text.
        const double date = FTime;
        const QString message = FMessageText;
        try {
            for (const TAnniversaryReminder& reminder : AnniversaryReminders(date, Days, now)) {
                FTime = reminder.ShowTime;
                FidReminder = GetRandInt64();
                FMessageText = generated ? reminder.GeneratedText : message;
                Row().Write(*this, *insert, RowStatement::Insert);
                insert->ExecQuery();
            }
        } catch (...) {
            FTime = date;
            FMessageText = message;
            throw;
        }
        FTime = date;
        FMessageText = message;
    }
    transaction.commit();
    FModified = false;
}

void CopyContFieldReminders(TDB& source, int64_t idSourceContact, int32_t idSourceField, double sourceDate,
                            TDB& destination, int64_t idDestContact, int32_t idDestField, bool InTransaction) {
    TContFieldReminder from(source, idSourceContact, idSourceField);
    from.Load();
    TContFieldReminder to(destination, idDestContact, idDestField);
    if (from.Time() == 0 || sourceDate == 0) {
        to.Store(0, /*CheckModified=*/false, InTransaction);  // no time: the field's rows go
        return;
    }
    const double date = std::floor(sourceDate);
    const double showDay = std::floor(from.Time());
    // The first anniversary of the date on or after the day the earliest reminder shows.
    int years = std::max(0, DayCountToDate(showDay).year() - DayCountToDate(date).year() - 1);
    while (IncMonthDayCount(date, years * 12) < showDay)
        ++years;
    // For 15 June 2000 and an earliest reminder on 5 June 2025 at 09:00, the loop goes from 24 to
    // 25 and the lead is 10 days. Both dates were cut to whole days, so no fraction is lost here.
    const int daysBefore = int(IncMonthDayCount(date, years * 12) - showDay);
    // The time of day rides on the date: 09:00 adds 0.375, and the show times keep it because only
    // whole days are subtracted from the anniversaries.
    to.SetTime(date + (from.Time() - showDay));
    to.SetSoundType(from.SoundType());
    to.SetSoundFile(from.SoundFile());
    to.SetMessageType(from.MessageType());
    to.SetMessageText(from.MessageText());
    to.SetRunProgram(from.RunProgram());
    to.Store(daysBefore, /*CheckModified=*/false, InTransaction);
}

}  // namespace kivo
