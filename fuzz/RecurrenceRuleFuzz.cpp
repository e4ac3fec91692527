// Recurrence rules from arbitrary field values, as another program may have stored them in a
// rule row (any SMALLINT in every field, any start, end and "today" a date column holds), then a
// few edits through the setters. After every step the dates keep their promises: whole days,
// strictly ascending, at most 4000 (and at most OccurCount under the occurrence end), never past
// the horizon, none for a repeat type or end type this program does not know, each next date of a
// known type later than the one before, and computing again gives the same rule.

#include "FuzzCheck.h"
#include "items/RecurrenceCalendar.h"
#include "items/TRepeatRule.h"

#include <cmath>
#include <cstring>

using namespace kivo;

namespace {

// 1 January 0001 and 31 December 9999 as day counts: the range of a date column.
constexpr double kFirstStorableDay = -693593;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    int16_t small() {
        uint16_t value = 0;
        for (int i = 0; i < 2; ++i)
            value = uint16_t(value << 8 | (empty() ? 0 : data_[at_++]));
        return int16_t(value);
    }
    uint8_t byte() { return empty() ? 0 : data_[at_++]; }
    // A day a date column holds.
    double day() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | (empty() ? 0 : data_[at_++]);
        return kFirstStorableDay + double(value % uint32_t(kLastStorableDay - kFirstStorableDay + 1));
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

class FuzzRule : public TRepeatRule {
public:
    FuzzRule(double today, int workDays, bool followsCompletionDay)
        : today_(today), workDays_(workDays), followsCompletionDay_(followsCompletionDay) {}

    // The fields as a row holds them, with no recomputation on the way (as a row is read).
    void Fill(Bytes& in) {
        FStartDate = in.day();
        FRepeatType = TRepeatType(in.small());
        FRepeatEndType = TRepeatEndType(in.small());
        FOccurCount = in.small();
        FEndDate = in.day();
        FNumber = in.small();
        FDay = in.small();
        FWeekMask = in.small();
        FWeekNumber = in.small();
        FWeekDay = in.small();
        FMonth = in.small();
        FRegenerate = in.small();
        UpdateDates();
    }

protected:
    double RuleToday() const override { return today_; }
    int RuleWorkDays() const override { return workDays_; }
    bool FollowsCompletionDay() const override { return followsCompletionDay_; }

private:
    double today_;
    int workDays_;
    bool followsCompletionDay_;
};

void checkDates(FuzzRule& rule, double today) {
    const std::vector<double>& dates = rule.Dates();
    const bool known = IsKnownRepeatType(rule.RepeatType()) && IsKnownRepeatEndType(rule.RepeatEndType());
    check(known || dates.empty(), "an unknown rule places no date");
    check(dates.size() <= size_t(TRepeatRule::kMaxDates), "at most 4000 dates");
    if (rule.RepeatEndType() == retOccurrence)
        check(dates.size() <= size_t(std::max<int>(rule.OccurCount(), 0)), "no more dates than occurrences");
    const double futureHorizon = AddMonths(today, 240);
    for (size_t i = 0; i < dates.size(); ++i) {
        check(dates[i] == std::floor(dates[i]), "whole days");
        check(dates[i] <= kLastStorableDay, "no date past the last storable day");
        check(dates[i] <= futureHorizon, "no date more than 20 years after today");
        if (i > 0)
            check(dates[i] > dates[i - 1], "dates strictly ascending");
        if (rule.RepeatEndType() == retDate)
            check(dates[i] <= rule.EndDate(), "no date after the end date");
    }
    if (known && !dates.empty() && dates.back() < kLastStorableDay - 400)
        check(rule.GetNextDate(dates.back()) > dates.back(), "the next date is later");

    // Computing again from the fields the rule now holds changes nothing.
    const std::vector<double> before = dates;
    const int16_t occurCount = rule.OccurCount();
    const double endDate = rule.EndDate();
    rule.UpdateDates();
    check(rule.Dates() == before && rule.OccurCount() == occurCount && rule.EndDate() == endDate,
          "computing again gives the same rule");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    double today = in.day();
    if (today < 1)
        today = 1;  // the clock never stands before 1900
    const int workDays = in.byte() & 0x7F;
    const bool followsCompletionDay = in.byte() & 1;
    FuzzRule rule(today, workDays, followsCompletionDay);
    rule.Fill(in);
    checkDates(rule, today);

    // Edits as the program makes them, each followed by the same promises.
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        const uint8_t which = in.byte();
        const int16_t value = in.small();
        switch (which % 12) {
            case 0: rule.SetStartDate(in.day()); break;
            case 1: rule.SetRepeatType(TRepeatType(value)); break;
            case 2: rule.SetRepeatEndType(TRepeatEndType(value)); break;
            case 3: rule.SetOccurCount(value); break;
            case 4: rule.SetEndDate(in.day()); break;
            case 5: rule.SetNumber(value); break;
            case 6: rule.SetDay(value); break;
            case 7: rule.SetWeekMask(value); break;
            case 8: rule.SetWeekNumber(value); break;
            case 9: rule.SetWeekDay(value); break;
            case 10: rule.SetMonth(value); break;
            default: rule.Reset(); break;
        }
        checkDates(rule, today);
    }

    FuzzRule copy(today, workDays, followsCompletionDay);
    copy.Assign(rule);
    check(copy.Dates() == rule.Dates(), "a copied rule has the same dates");
    return 0;
}
