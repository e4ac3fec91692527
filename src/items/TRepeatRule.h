#pragma once
// TRepeatRule: a recurrence rule and the occurrence dates computed from it, without any database.
//
// The rule: a repeat type (daily, weekly on the days of WeekMask, monthly on a day or on the n-th
// weekday, yearly on a day or on the n-th weekday of Month, or on the work days of the week), an
// interval (Number), and an end (after OccurCount occurrences, on EndDate, or none). The start
// date is not stored with the rule: it comes from the owning item. StartDate 0 means that no rule
// is loaded.
//
// Dates: every setter recomputes `Dates` (UpdateDates): ascending whole days, at most 4000, never
// later than the horizon (the earlier of 130 years after the first date, 20 years after today and
// 31 December 9999), and always moving forward, whatever the fields hold (they may come from
// another program's row). Under the occurrence end the rule computes EndDate from its dates; under
// the date end, OccurCount; with no end, both. "Today", the work days of rtWorkDays and whether
// the dates follow the completion day instead of a calendar come from the three hooks below, so a
// rule can be computed wherever those are known.
//
// Stored values: every field is held with the width of its SMALLINT column. A repeat type or end
// type this program does not know is carried unchanged (no field is recomputed) and gives no
// dates.
//
// Nothing here throws. Thread: whichever thread owns the rule.

#include <cstdint>
#include <vector>

namespace kivo {

// Stored by value: never renumber.
enum TRepeatType : int16_t {
    rtDaily = 0,
    rtWeekly = 1,
    rtMonthly1 = 2,  // a day of the month
    rtMonthly2 = 3,  // the n-th weekday of the month
    rtYearly1 = 4,   // a day of a month
    rtYearly2 = 5,   // the n-th weekday of a month
    rtWorkDays = 6,  // the work days of the week
};
enum TRepeatEndType : int16_t {
    retOccurrence = 0,  // after OccurCount occurrences
    retDate = 1,        // on EndDate
    retNoEnd = 2,
};

inline constexpr bool IsKnownRepeatType(int value) {
    return value >= rtDaily && value <= rtWorkDays;
}
inline constexpr bool IsKnownRepeatEndType(int value) {
    return value >= retOccurrence && value <= retNoEnd;
}

class TRepeatRule {
public:
    // The most dates a rule computes.
    static constexpr int kMaxDates = 4000;

    virtual ~TRepeatRule();

    // Copies the rule and recomputes the dates.
    void Assign(const TRepeatRule& source);
    // Derives Number (1), Day, WeekMask, WeekNumber, WeekDay and Month from StartDate, clears
    // Regenerate and recomputes. The repeat type, the end type, OccurCount and EndDate stay.
    void Reset();
    // Recomputes Dates, and EndDate or OccurCount as the end type says.
    void UpdateDates();

    // The first occurrence on or after day X (X itself when the fields cannot form a date).
    double GetFirstDate(double X) const;
    // The occurrence after occurrence X; always later than X for the known repeat types.
    double GetNextDate(double X) const;

    // ---- Properties ----
    double StartDate() const { return FStartDate; }
    TRepeatType RepeatType() const { return FRepeatType; }
    TRepeatEndType RepeatEndType() const { return FRepeatEndType; }
    int16_t OccurCount() const { return FOccurCount; }
    double EndDate() const { return FEndDate; }
    int16_t Number() const { return FNumber; }
    int16_t Day() const { return FDay; }
    int16_t WeekMask() const { return FWeekMask; }
    int16_t WeekNumber() const { return FWeekNumber; }
    int16_t WeekDay() const { return FWeekDay; }
    int16_t Month() const { return FMonth; }
    int16_t Regenerate() const { return FRegenerate; }
    const std::vector<double>& Dates() const { return FDates; }
    int DateCount() const { return int(FDates.size()); }
    // The date at `index`, or 0 outside the dates.
    double GetDate(int index) const;

    // Each setter does nothing for an unchanged value; otherwise it assigns and recomputes.
    // StartDate (a whole day): recomputes, or resets the sub-fields when no start was held.
    void SetStartDate(double value);
    // Resets the sub-fields from StartDate.
    void SetRepeatType(TRepeatType value);
    void SetRepeatEndType(TRepeatEndType value);
    // Also switches to the occurrence end.
    void SetOccurCount(int16_t value);
    // A whole day; also switches to the date end.
    void SetEndDate(double value);
    void SetNumber(int16_t value);
    void SetDay(int16_t value);
    void SetWeekMask(int16_t value);
    void SetWeekNumber(int16_t value);
    void SetWeekDay(int16_t value);
    void SetMonth(int16_t value);
    // A plain field (to-dos: the next to-do falls Regenerate units after the completion day).
    void SetRegenerate(int16_t value) { FRegenerate = value; }

protected:
    TRepeatRule() = default;
    TRepeatRule(const TRepeatRule&) = default;
    TRepeatRule& operator=(const TRepeatRule&) = default;

    // Today as a whole day count: the horizon lies 20 years after it.
    virtual double RuleToday() const = 0;
    // The week mask of the work days (bit 0 Monday … bit 6 Sunday), for rtWorkDays.
    virtual int RuleWorkDays() const = 0;
    // A to-do rule that places its next to-do after the completion day has no calendar of its
    // own: its first date on or after X is X itself. Task rules always follow the calendar.
    virtual bool FollowsCompletionDay() const { return false; }

    double FStartDate = 0;
    TRepeatType FRepeatType = rtDaily;
    TRepeatEndType FRepeatEndType = retOccurrence;
    int16_t FOccurCount = 10;
    double FEndDate = 0;
    int16_t FNumber = 1;
    int16_t FDay = 0;
    int16_t FWeekMask = 0;
    int16_t FWeekNumber = 0;
    int16_t FWeekDay = 0;
    int16_t FMonth = 0;
    int16_t FRegenerate = 0;
    std::vector<double> FDates;

private:
    double FirstWeekDayIn(double X, int mask) const;
    void ChangeField(int16_t& field, int16_t value);
};

}  // namespace kivo
