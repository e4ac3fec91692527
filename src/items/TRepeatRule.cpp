#include "items/TRepeatRule.h"

#include "items/RecurrenceCalendar.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// 130 years after the first date and 20 years after today bound every series.
constexpr int kSeriesMonths = 1560;
constexpr int kFutureMonths = 240;

double wholeDay(double value) {
    return std::floor(value);
}

// An interval below 1 would repeat a date forever; it counts as 1.
int interval(int16_t number) {
    return number < 1 ? 1 : number;
}

}  // namespace


TRepeatRule::~TRepeatRule() = default;

// ---- Setters ----

void TRepeatRule::SetStartDate(double value) {
    value = wholeDay(value);
    if (value == FStartDate)
        return;
    const bool hadStart = FStartDate != 0;
    FStartDate = value;
    if (hadStart)
        UpdateDates();
    else
        Reset();
}

void TRepeatRule::SetRepeatType(TRepeatType value) {
    if (value == FRepeatType)
        return;
    FRepeatType = value;
    Reset();
}

void TRepeatRule::SetRepeatEndType(TRepeatEndType value) {
    if (value == FRepeatEndType)
        return;
    FRepeatEndType = value;
    UpdateDates();
}

void TRepeatRule::SetOccurCount(int16_t value) {
    if (value == FOccurCount)
        return;
    FOccurCount = value;
    FRepeatEndType = retOccurrence;
    UpdateDates();
}

void TRepeatRule::SetEndDate(double value) {
    value = wholeDay(value);
    if (value == FEndDate)
        return;
    FEndDate = value;
    FRepeatEndType = retDate;
    UpdateDates();
}

void TRepeatRule::ChangeField(int16_t& field, int16_t value) {
    if (value == field)
        return;
    field = value;
    UpdateDates();
}

void TRepeatRule::SetNumber(int16_t value) {
    ChangeField(FNumber, value);
}
void TRepeatRule::SetDay(int16_t value) {
    ChangeField(FDay, value);
}
void TRepeatRule::SetWeekMask(int16_t value) {
    ChangeField(FWeekMask, value);
}
void TRepeatRule::SetWeekNumber(int16_t value) {
    ChangeField(FWeekNumber, value);
}
void TRepeatRule::SetWeekDay(int16_t value) {
    ChangeField(FWeekDay, value);
}
void TRepeatRule::SetMonth(int16_t value) {
    ChangeField(FMonth, value);
}

// ---- Rule and dates ----

void TRepeatRule::Reset() {
    const int weekDay = DayOfTheWeek(FStartDate);
    FNumber = 1;
    FDay = int16_t(DayOfMonth(FStartDate));
    FWeekMask = int16_t(WeekDayBit(weekDay));
    FWeekNumber = int16_t((FDay - 1) / 7 + 1);
    FWeekDay = int16_t(weekDay);
    FMonth = int16_t(MonthOf(FStartDate));
    FRegenerate = 0;
    UpdateDates();
}

void TRepeatRule::Assign(const TRepeatRule& source) {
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

double TRepeatRule::GetDate(int index) const {
    if (index < 0 || index >= DateCount())
        return 0;
    return FDates[size_t(index)];
}

double TRepeatRule::FirstWeekDayIn(double X, int mask) const {
    for (int step = 0; step < 7; ++step)
        if (mask & WeekDayBit(DayOfTheWeek(X + step)))
            return X + step;
    return X;
}

double TRepeatRule::GetFirstDate(double X) const {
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
            return FirstWeekDayIn(X, RuleWorkDays());
        case rtMonthly1: {
            double month = X;
            if (FDay < DayOfMonth(X))
                month = AddMonths(X, 1);
            result = EncodeDayClipped(YearOf(month), MonthOf(month), FDay);
            break;
        }
        case rtMonthly2:
            result = EncodeDateMonthWeek(YearOf(X), MonthOf(X), FWeekNumber, FWeekDay);
            if (result && *result < X) {
                const double next = AddMonths(EncodeDay(YearOf(X), MonthOf(X), 1).value_or(X), 1);
                result = EncodeDateMonthWeek(YearOf(next), MonthOf(next), FWeekNumber, FWeekDay);
            }
            break;
        case rtYearly1:
            result = EncodeDayClipped(YearOf(X), FMonth, FDay);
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
    return result ? *result : X;
}

double TRepeatRule::GetNextDate(double X) const {
    X = wholeDay(X);
    switch (FRepeatType) {
        case rtDaily:
            return X + interval(FNumber);
        case rtWeekly:
        case rtWorkDays: {
            double next = GetFirstDate(X + 1);
            // Weeks run Monday to Sunday: a first date on an earlier weekday lies in the next
            // week, and the interval skips the weeks between.
            if (DayOfTheWeek(next) <= DayOfTheWeek(X))
                next += (interval(FNumber) - 1) * 7.0;
            return next;
        }
        case rtMonthly1:
            return GetFirstDate(AddMonths(X, interval(FNumber)));
        case rtMonthly2:
            return GetFirstDate(AddMonths(X - DayOfMonth(X) + 1, interval(FNumber)));
        case rtYearly1:
        case rtYearly2:
            return GetFirstDate(X + 1);
        default:
            return X;
    }
}

void TRepeatRule::UpdateDates() {
    FDates.clear();
    // A rule of a kind this program does not know is carried as it is and places no date.
    if (!IsKnownRepeatType(FRepeatType) || !IsKnownRepeatEndType(FRepeatEndType))
        return;
    double date = GetFirstDate(FStartDate > 1 ? FStartDate : 1);
    int maxCount = kMaxDates;
    double horizon =
        std::min({AddMonths(date, kSeriesMonths), AddMonths(RuleToday(), kFutureMonths), kLastStorableDay});
    if (FRepeatEndType == retOccurrence && FOccurCount < 0)
        FOccurCount = 0;
    if (FRepeatEndType == retDate && FEndDate < FStartDate)
        FEndDate = FStartDate;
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
            if (next <= date || next > horizon)
                break;
            date = next;
        }
    }
    if (FRepeatEndType != retDate)
        FEndDate = FDates.empty() ? FStartDate : FDates.back();
    if (FRepeatEndType != retOccurrence)
        FOccurCount = int16_t(FDates.size());
}

}  // namespace kivo
