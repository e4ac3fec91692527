/*
 * Expands a recurrence rule into an ascending, capped list of whole-day dates and keeps the rule's
 * row in the database. The setters here end in UpdateDates, directly or through Reset; it rebuilds
 * FDates by taking GetFirstDate once and then GetNextDate repeatedly. It also rewrites the end
 * date or the count, whichever the end type does not fix. A start date of 0 means no series, and
 * StoreInfo then writes nothing.
 */
#include "items/TRepeatInfo.h"

#include "db/NamedColumns.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/RecurrenceCalendar.h"
#include "items/RepeatRuleColumns.h"
#include "items/TBaseTask.h"
#include "shell/KivoError.h"
#include "shell/Settings.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

const QString kRuleTable = QStringLiteral("RepeatInfo");
const QString kRuleKey = QStringLiteral("idTask");
const QString kLoadRule = QStringLiteral("select %1 from RepeatInfo where idTask=:P0").arg(RepeatRuleSelectList());
const QString kUpdateRule = UpdateStatement(kRuleTable, RepeatRuleColumns(), kRuleKey);
const QString kInsertRule = InsertStatement(kRuleTable, RepeatRuleColumns(), kRuleKey);
const QString kDeleteRule = QStringLiteral("delete from RepeatInfo where idTask=:P0");
// The column of the series start, in the loads that join the owning item.
constexpr char16_t kSeriesStart[] = u"StartTime";

// 130 years after the first date and 20 years after today bound every series.
constexpr int kSeriesMonths = 1560;
constexpr int kFutureMonths = 240;

// Drops the time of day: 45000.75 becomes 45000. Start, end and series dates are compared as whole
// days.
double wholeDay(double value) {
    return std::floor(value);
}

// An interval below 1 would repeat a date forever; it counts as 1.
int interval(int16_t number) {
    return number < 1 ? 1 : number;
}

}  // namespace

TRepeatInfo::TRepeatInfo(TBaseTask* parent) : FParent(parent) {
    // Set before Reset, whose UpdateDates reads the count when the series ends by occurrences.
    FOccurCount = 10;
    StoreUpdSQL = kUpdateRule;
    StoreNewSQL = kInsertRule;
    Reset();
}

TRepeatInfo::~TRepeatInfo() = default;

// ---- Setters ----

void TRepeatInfo::SetStartDate(double value) {
    value = wholeDay(value);
    if (value == FStartDate)
        return;
    // Without an earlier start the pattern fields rest on no real date, so Reset derives them from
    // the new one. A later move keeps the pattern: a weekly Monday rule moved to a Wednesday still
    // falls on Mondays.
    const bool hadStart = FStartDate != 0;
    FStartDate = value;
    if (hadStart)
        UpdateDates();
    else
        Reset();
}

void TRepeatInfo::SetRepeatType(TRepeatType value) {
    if (value == FRepeatType)
        return;
    FRepeatType = value;
    // The pattern starts afresh from the start date, so an interval or weekday set earlier is
    // lost; set the type before the other fields.
    Reset();
}

void TRepeatInfo::SetRepeatEndType(TRepeatEndType value) {
    if (value == FRepeatEndType)
        return;
    FRepeatEndType = value;
    UpdateDates();
}

void TRepeatInfo::SetOccurCount(int16_t value) {
    if (value == FOccurCount)
        return;
    FOccurCount = value;
    // Giving a count makes the count the end of the series. Under another end type UpdateDates
    // would replace the value with the number of dates found.
    FRepeatEndType = retOccurrence;
    UpdateDates();
}

void TRepeatInfo::SetEndDate(double value) {
    value = wholeDay(value);
    if (value == FEndDate)
        return;
    FEndDate = value;
    // Switches the end type for the same reason as SetOccurCount: otherwise UpdateDates would
    // overwrite the date with the last one of the series.
    FRepeatEndType = retDate;
    UpdateDates();
}

// Stores the value unchecked; a number below 1 is kept in the field and only read as 1 by
// interval().
void TRepeatInfo::ChangeField(int16_t& field, int16_t value) {
    if (value == field)
        return;
    field = value;
    UpdateDates();
}

void TRepeatInfo::SetNumber(int16_t value) {
    ChangeField(FNumber, value);
}
void TRepeatInfo::SetDay(int16_t value) {
    ChangeField(FDay, value);
}
void TRepeatInfo::SetWeekMask(int16_t value) {
    ChangeField(FWeekMask, value);
}
void TRepeatInfo::SetWeekNumber(int16_t value) {
    ChangeField(FWeekNumber, value);
}
void TRepeatInfo::SetWeekDay(int16_t value) {
    ChangeField(FWeekDay, value);
}
void TRepeatInfo::SetMonth(int16_t value) {
    ChangeField(FMonth, value);
}

// ---- Rule and dates ----

void TRepeatInfo::Reset() {
    // Derives a default pattern in which the start date itself fits: its weekday, day, month and
    // week of the month.
    const int weekDay = DayOfTheWeek(FStartDate);
    FNumber = 1;
    FDay = int16_t(DayOfMonth(FStartDate));
    FWeekMask = int16_t(WeekDayBit(weekDay));
    // Counts which occurrence of its weekday the day is: days 1 to 7 give 1, day 15 gives (15 - 1)
    // / 7 + 1 = 3, and days 29 to 31 give 5.
    FWeekNumber = int16_t((FDay - 1) / 7 + 1);
    FWeekDay = int16_t(weekDay);
    FMonth = int16_t(MonthOf(FStartDate));
    FRegenerate = 0;
    UpdateDates();
}

// Copies the fields directly, because SetRepeatType would reset the pattern and SetOccurCount or
// SetEndDate would switch the end type. The dates are built once, from the complete rule. The
// parent stays this object's own.
void TRepeatInfo::Assign(const TRepeatInfo& source) {
    FStartDate = source.FStartDate;
    FRepeatType = source.FRepeatType;
    FOccurCount = source.FOccurCount;
    FEndDate = source.FEndDate;
    FRepeatEndType = source.FRepeatEndType;
    FNumber = source.FNumber;
    FDay = source.FDay;
    FWeekMask = source.FWeekMask;
    FWeekNumber = source.FWeekNumber;
    FWeekDay = source.FWeekDay;
    FMonth = source.FMonth;
    FRegenerate = source.FRegenerate;
    UpdateDates();
}

double TRepeatInfo::GetDate(int index) const {
    // An index outside the list yields 0, the value that stands for no date.
    if (index < 0 || index >= DateCount())
        return 0;
    return FDates[size_t(index)];
}

// Seven steps meet each weekday once. From a Thursday with only Monday in the mask the result is X
// + 4; a mask without a weekday gives X back.
double TRepeatInfo::FirstWeekDayIn(double X, int mask) const {
    for (int step = 0; step < 7; ++step)
        if (mask & WeekDayBit(DayOfTheWeek(X + step)))
            return X + step;
    return X;
}

// Finds the first date of the pattern on or after X. GetNextDate relies on X itself being a
// possible result and passes a later day to get past it.
double TRepeatInfo::GetFirstDate(double X) const {
    X = wholeDay(X);
    if (FollowsCompletionDay())
        return X;
    std::optional<double> result;
    switch (FRepeatType) {
        case rtDaily:
            return X;
        case rtWeekly:
            return FirstWeekDayIn(X, FWeekMask);
        case rtWorkDays:
            return FirstWeekDayIn(X, Settings().WorkDays);
        case rtMonthly1: {
            double month = X;
            // The day has passed in this month, so the next one is taken: day 15 asked from the
            // 20th lands in the following month.
            if (FDay < DayOfMonth(X))
                month = AddMonths(X, 1);
            result = EncodeDayClipped(YearOf(month), MonthOf(month), FDay);
            break;
        }
        case rtMonthly2:
            result = EncodeDateMonthWeek(YearOf(X), MonthOf(X), FWeekNumber, FWeekDay);
            if (result && *result < X) {
                // Steps from the 1st, a day that each month has, so the step lands in the next
                // month even when X is a 31st.
                const double next = AddMonths(EncodeDay(YearOf(X), MonthOf(X), 1).value_or(X), 1);
                result = EncodeDateMonthWeek(YearOf(next), MonthOf(next), FWeekNumber, FWeekDay);
            }
            break;
        case rtYearly1:
            result = EncodeDayClipped(YearOf(X), FMonth, FDay);
            // This year's date has passed: a rule for 10 March asked from 5 May gives 10 March of
            // the next year.
            if (result && *result < X)
                result = EncodeDayClipped(YearOf(X) + 1, FMonth, FDay);
            break;
        case rtYearly2:
            result = EncodeDateMonthWeek(YearOf(X), FMonth, FWeekNumber, FWeekDay);
            if (result && *result < X)
                result = EncodeDateMonthWeek(YearOf(X) + 1, FMonth, FWeekNumber, FWeekDay);
            break;
        default:
            break;
    }
    // Where no date could be formed, X stands in. UpdateDates copes with that because it stops
    // when a date does not advance.
    return result ? *result : X;
}

double TRepeatInfo::GetNextDate(double X) const {
    X = wholeDay(X);
    switch (FRepeatType) {
        case rtDaily:
            return X + interval(FNumber);
        case rtWeekly:
        case rtWorkDays: {
            // Searching from X + 1 leaves X out. With Monday and Wednesday in the mask and FNumber
            // 2, Monday leads to Wednesday two days later, and Wednesday to the Monday 5 + 7 = 12
            // days later. An equal weekday also counts as the next week, so Monday alone with
            // FNumber 3 gives 7 + 14 = 21 days.
            double next = GetFirstDate(X + 1);
            // Weeks run Monday to Sunday: a first date on an earlier weekday lies in the next
            // week, and the interval skips the weeks between.
            if (DayOfTheWeek(next) <= DayOfTheWeek(X))
                next += (interval(FNumber) - 1) * 7.0;
            return next;
        }
        case rtMonthly1:
            // GetFirstDate applies FDay again, so a short month does not pull the series forward
            // for good: with FDay 31, a date on 28 February leads to 28 March and from there to 31
            // March.
            return GetFirstDate(AddMonths(X, interval(FNumber)));
        case rtMonthly2:
            // Searches from the 1st of the target month, as the matching day may come earlier
            // there. If the second Tuesday is the 14th of a 31-day month, the next is the 11th; a
            // search from the 14th would skip it.
            return GetFirstDate(AddMonths(X - DayOfMonth(X) + 1, interval(FNumber)));
        case rtYearly1:
        case rtYearly2:
            // FNumber plays no part here: yearly rules come back each year.
            return GetFirstDate(X + 1);
        default:
            return X;
    }
}

// Must run after any change to a rule field, since FDates, FEndDate and FOccurCount depend on one
// another. An unknown type leaves the list empty and the stored fields untouched.
void TRepeatInfo::UpdateDates() {
    FDates.clear();
    // A rule of a kind this program does not know is carried as it is and places no date.
    if (!IsKnownRepeatType(FRepeatType) || !IsKnownRepeatEndType(FRepeatEndType))
        return;
    // A start below 1 is raised to 1, because day 0 stands for no date.
    double date = GetFirstDate(FStartDate > 1 ? FStartDate : 1);
    int maxCount = kMaxDates;
    double horizon =
        std::min({AddMonths(date, kSeriesMonths), AddMonths(TodayDayCount(), kFutureMonths), kLastStorableDay});
    // A negative count becomes 0, which allows no date at all.
    if (FRepeatEndType == retOccurrence && FOccurCount < 0)
        FOccurCount = 0;
    if (FRepeatEndType == retDate && FEndDate < FStartDate)
        FEndDate = FStartDate;
    // The chosen end can only tighten the general limits, never widen them. A daily rule from
    // 45000 with end date 45001 gives both days; with end date 45000 it gives none, as the first
    // date is not before the horizon.
    if (FRepeatEndType == retOccurrence)
        maxCount = std::min<int>(FOccurCount, kMaxDates);
    else if (FRepeatEndType == retDate)
        horizon = std::min(horizon, FEndDate);

    // The first date must lie before the horizon; later dates may fall on it.
    if (date != 0 && maxCount != 0 && date < horizon) {
        for (;;) {
            FDates.push_back(date);
            if (int(FDates.size()) >= maxCount)
                break;
            const double next = GetNextDate(date);
            // The first test ends the loop when a rule cannot advance, as when GetNextDate returns
            // its argument; without it the same date would be added until the count is reached.
            if (next <= date || next > horizon)
                break;
            date = next;
        }
    }
    // Fills in what the user did not choose: a daily rule from 45000 with 10 occurrences gets the
    // end date 45009. A series without dates ends on its start.
    if (FRepeatEndType != retDate)
        FEndDate = FDates.empty() ? FStartDate : FDates.back();
    if (FRepeatEndType != retOccurrence)
        FOccurCount = int16_t(FDates.size());
}

// ---- Database ----

TDB& TRepeatInfo::OwnerDB() const {
    if (!FParent)
        throw EKivoError(QStringLiteral("A recurrence rule without its item cannot be read or written."));
    return FParent->DB();
}

int64_t TRepeatInfo::OwnerID() const {
    // An owner ID of 0 means no stored owner; Delete then leaves the database alone.
    return FParent ? FParent->idItem() : 0;
}

void TRepeatInfo::ReadRow(TSQL& query) {
    // Without a row only the start is cleared, which is enough to keep StoreInfo from writing this
    // rule.
    if (query.Eof()) {
        FStartDate = 0;
        return;
    }
    const ColumnNames columns(query);
    const NamedRow row(query, columns);
    const bool hasSeriesStart = row.Has(kSeriesStart);
    if (hasSeriesStart && row.IsNull(kSeriesStart)) {
        FStartDate = 0;
        return;
    }
    // Assigned past the setters, which would reset the pattern or switch the end type halfway
    // through the row. The dates follow once, at the end.
    FRepeatType = TRepeatType(row.AsInteger(u"RepeatType"));
    FRepeatEndType = TRepeatEndType(row.AsInteger(u"RepeatEndType"));
    FOccurCount = int16_t(row.AsInteger(u"OccurCount"));
    FEndDate = wholeDay(row.AsDateTime(u"EndDate"));
    FNumber = int16_t(row.AsInteger(u"Number"));
    FDay = int16_t(row.AsInteger(u"NDay"));
    FWeekMask = int16_t(row.AsInteger(u"WeekMask"));
    FWeekNumber = int16_t(row.AsInteger(u"WeekNumber"));
    FWeekDay = int16_t(row.AsInteger(u"NWeekDay"));
    FMonth = int16_t(row.AsInteger(u"NMonth"));
    FRegenerate = int16_t(row.AsInteger(u"Regenerate"));
    // A row without this column leaves the start as it was, so it must be set separately for the
    // dates to be right.
    if (hasSeriesStart)
        FStartDate = wholeDay(row.AsDateTime(kSeriesStart));
    UpdateDates();
}

void TRepeatInfo::Load() {
    TSQL* query = OwnerDB().PrepareReadSQL(kLoadRule);
    TSQLCloser closer(query);
    query->SetInt64(0, OwnerID());
    query->ExecQuery();
    ReadRow(*query);
}

// The start date is not among the bound values. Update and insert share this binding, keyed by the
// owner's ID.
void TRepeatInfo::BindRule(TSQL& statement) const {
    NamedRecord record(statement, RepeatRuleColumns());
    record.SetInteger(u"RepeatType", FRepeatType);
    record.SetInteger(u"RepeatEndType", FRepeatEndType);
    record.SetInteger(u"OccurCount", FOccurCount);
    record.SetDateTime(u"EndDate", FEndDate);
    record.SetInteger(u"Number", FNumber);
    record.SetInteger(u"NDay", FDay);
    record.SetInteger(u"WeekMask", FWeekMask);
    record.SetInteger(u"WeekNumber", FWeekNumber);
    record.SetInteger(u"NWeekDay", FWeekDay);
    record.SetInteger(u"NMonth", FMonth);
    record.SetInteger(u"Regenerate", FRegenerate);
    record.CheckComplete();
    statement.SetInt64(record.KeyParameter(), OwnerID());
}

// Opens no transaction of its own; Store wraps it in one, and any other caller has to provide it.
void TRepeatInfo::StoreInfo() {
    if (FStartDate == 0 || !OwnerKeepsRule())
        return;  // a rule that cannot place a date, or an owner that cannot have one
    TDB& db = OwnerDB();
    StatementHold update = db.PrepareWriteSQL(1, StoreUpdSQL);
    BindRule(*update);
    update->ExecQuery();
    // The item has no rule row yet, so the same values are inserted.
    if (update->RowsAffected() == 0) {
        StatementHold insert = db.PrepareWriteSQL(1, StoreNewSQL);
        BindRule(*insert);
        insert->ExecQuery();
    }
}

void TRepeatInfo::Store(bool InTransaction) {
    TOwnTransaction transaction(OwnerDB(), InTransaction);
    StoreInfo();
    transaction.commit();
}

void TRepeatInfo::Delete(bool InTransaction) {
    if (OwnerID() != 0) {
        TDB& db = OwnerDB();
        TOwnTransaction transaction(db, InTransaction);
        StatementHold statement = db.PrepareWriteSQL(1, kDeleteRule);
        statement->SetInt64(0, OwnerID());
        statement->ExecQuery();
        transaction.commit();
    }
    // Done even when nothing was deleted: with the start at 0, a later StoreInfo does not write
    // the rule back.
    FStartDate = 0;
}

// Tells whether a rule row exists without reading the rule. A task that has a row is looked up
// under its idParent; one without a row keeps the ID passed in, as do the other kinds.
bool IsItemRepeating(TDB& db, TItemType kind, int64_t idItem) {
    if (kind == itTask) {
        // An occurrence's rule is its master's.
        TSQL* query = db.PrepareReadSQL(QStringLiteral("select idParent from TaskEditView where idTask=:P0"));
        TSQLCloser closer(query);
        query->SetInt64(0, idItem);
        query->ExecQuery();
        if (!query->Eof())
            idItem = query->AsInt64(0);
    }
    TSQL* rule = db.PrepareReadSQL(QStringLiteral("select idTask from RepeatInfo where idTask=:P0"));
    TSQLCloser closer(rule);
    rule->SetInt64(0, idItem);
    rule->ExecQuery();
    return !rule->Eof();
}

}  // namespace kivo
