// Recurrence rules without a database: the calendar helpers, the first and next dates of every
// repeat type, the end types and the horizon, and rules whose stored fields are damaged. "Today"
// is fixed by the item clock in every test.

#include "TestDates.h"
#include "items/ItemTime.h"
#include "items/RecurrenceCalendar.h"
#include "items/TRepeatInfo.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace kivo;
using kivo::test::day;

namespace {

// Day counts become ISO texts so that a failed comparison prints readable dates instead of bare
// numbers.
QStringList isoDates(const std::vector<double>& dates) {
    QStringList texts;
    for (double date : dates)
        texts.append(DayCountToDate(date).toString(Qt::ISODate));
    return texts;
}

// The overload for expected dates gives the same list type, so both sides of a comparison can be
// written alike.
QStringList isoDates(const std::vector<const char*>& dates) {
    QStringList texts;
    for (const char* date : dates)
        texts.append(QString::fromLatin1(date));
    return texts;
}

// The lowest int16_t value lies far outside what a case sets, whereas 0 or -1 could pass for a
// field value under test.
constexpr int16_t kKeep = -32768;  // keep the value Reset derived from the start

// Settings().WorkDays is process-wide; every test leaves it as it found it.
class RecurrenceTest : public ::testing::Test {
protected:
    // Today starts at noon, not midnight, so that code which forgets to cut off the time of day
    // shows up.
    RecurrenceTest() : clock_(day("2024-01-01") + 0.5), workDays_(Settings().WorkDays) {}
    // Restoring in the destructor works even when an ASSERT has left the test body early.
    ~RecurrenceTest() override { Settings().WorkDays = workDays_; }

    // The clock stays fixed while this object lives; a test that needs another today calls Set on
    // it.
    TScopedClock clock_;
    int workDays_;
};

}  // namespace

// ---- Calendar helpers ----

struct MonthWeekCase {
    // Weeks count from 1 to 5, where 5 means the fifth or, failing that, the last. Weekdays run
    // from 1 for Monday to 7 for Sunday.
    int year, month, weekNumber, weekDay;
    const char* expected;  // nullptr: no date
};

TEST_F(RecurrenceTest, EncodeDateMonthWeekFindsTheNthWeekdayOrTheLast) {
    // October 2024 starts on a Tuesday, so its Mondays are the 7th and the 14th, and week 2 gives
    // the 14th. The rows with nullptr go one step outside the range of a single argument: months 0
    // and 13, weeks 0 and 6, weekdays 0 and 8.
    const MonthWeekCase cases[] = {
        {2024, 1, 5, 5, "2024-01-26"},  // last Friday (the 5th week runs into February)
        {2024, 6, 5, 5, "2024-06-28"},  // June starts on a Saturday
        {2024, 3, 5, 5, "2024-03-29"},  // March has five Fridays: the fifth is the last
        {2024, 2, 1, 4, "2024-02-01"},  // the month starts on that weekday
        {2024, 2, 5, 4, "2024-02-29"},  // a fifth Thursday in a leap February
        {2023, 2, 5, 4, "2023-02-23"},  // only four Thursdays: the fourth is the last
        {2024, 10, 2, 1, "2024-10-14"}, {2024, 13, 1, 1, nullptr}, {2024, 0, 1, 1, nullptr}, {2024, 1, 0, 1, nullptr},
        {2024, 1, 6, 1, nullptr},       {2024, 1, 1, 0, nullptr},  {2024, 1, 1, 8, nullptr},
    };
    for (const MonthWeekCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " week " << c.weekNumber << " day "
                                        << c.weekDay);
        const std::optional<double> result = EncodeDateMonthWeek(c.year, c.month, c.weekNumber, c.weekDay);
        if (!c.expected) {
            EXPECT_FALSE(result.has_value());
        } else {
            // ASSERT leaves the test here if there is no date, since reading an empty optional on
            // the next line is undefined.
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, day(c.expected));
        }
    }
}

TEST_F(RecurrenceTest, CalendarHelpers) {
    EXPECT_EQ(DayOfTheWeek(day("2024-07-01")), 1);  // Monday
    EXPECT_EQ(DayOfTheWeek(day("2024-07-07")), 7);  // Sunday
    EXPECT_EQ(DayOfTheWeek(0), 6);                  // 30 December 1899 was a Saturday
    // A day the target month lacks is moved back to the month's last day and does not run over
    // into the next month.
    EXPECT_EQ(AddMonths(day("2024-01-31"), 1), day("2024-02-29"));
    EXPECT_EQ(AddMonths(day("2023-01-31"), 1), day("2023-02-28"));
    EXPECT_EQ(AddMonths(day("2024-03-31"), 1), day("2024-04-30"));
    EXPECT_EQ(kLastStorableDay, day("9999-12-31"));
    // Clipping works at the upper end only: day 29 in February 2023 becomes the 28th, but day 0
    // gives no date.
    EXPECT_FALSE(EncodeDayClipped(2024, 2, 0).has_value());
    EXPECT_EQ(*EncodeDayClipped(2023, 2, 29), day("2023-02-28"));
    // The clock stands at noon, so this also checks that today is a whole day count.
    EXPECT_EQ(TodayDayCount(), day("2024-01-01"));
}

// ---- Worked examples: the dates every repeat type gives ----

struct RuleCase {
    // The cases fill this struct by position, so the order of the members matters, and a case has
    // to write kKeep for a field it passes over. The default workDays of 31 is 1+2+4+8+16, Monday
    // to Friday.
    const char* name;
    TRepeatType type;
    const char* start;
    int16_t occurrences;
    std::vector<const char*> dates;
    int16_t number = kKeep, dayOfMonth = kKeep, weekMask = kKeep, weekNumber = kKeep, weekDay = kKeep, month = kKeep;
    int workDays = 31;
};

TEST_F(RecurrenceTest, EveryRepeatTypeGivesTheWorkedDates) {
    // Some dates worth tracing. Day 15 from 20 January: the 15th has passed, so the series opens
    // on 15 February and then takes steps of two months. The 29 February series falls on the 28th
    // in common years but returns to the 29th in 2028, so the day comes from the rule and not from
    // the date before. Mask 1 | 8 is Monday and Thursday; after 4 July the week of the 8th is left
    // out. The work days of every second week finish the starting week with Friday 5 July and go
    // on at Monday the 15th.
    const RuleCase cases[] = {
        {"daily every third day",
         rtDaily,
         "2024-03-30",
         4,
         {"2024-03-30", "2024-04-02", "2024-04-05", "2024-04-08"},
         /*number*/ 3},
        {"day 31 of every month",
         rtMonthly1,
         "2024-01-31",
         5,
         {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30", "2024-05-31"}},
        {"day 15 every second month, starting after the 15th",
         rtMonthly1,
         "2024-01-20",
         3,
         {"2024-02-15", "2024-04-15", "2024-06-15"},
         /*number*/ 2,
         /*day*/ 15},
        {"last Friday of every month",
         rtMonthly2,
         "2024-01-01",
         6,
         {"2024-01-26", "2024-02-23", "2024-03-29", "2024-04-26", "2024-05-31", "2024-06-28"},
         kKeep,
         kKeep,
         kKeep,
         /*weekNumber*/ 5,
         /*weekDay*/ 5},
        {"first Wednesday every third month",
         rtMonthly2,
         "2024-01-01",
         4,
         {"2024-01-03", "2024-04-03", "2024-07-03", "2024-10-02"},
         /*number*/ 3,
         kKeep,
         kKeep,
         /*weekNumber*/ 1,
         /*weekDay*/ 3},
        {"Monday and Thursday every second week",
         rtWeekly,
         "2024-07-01",
         5,
         {"2024-07-01", "2024-07-04", "2024-07-15", "2024-07-18", "2024-07-29"},
         /*number*/ 2,
         kKeep,
         /*weekMask*/ 1 | 8},
        {"29 February every year",
         rtYearly1,
         "2024-02-29",
         5,
         {"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
        {"second Monday of October",
         rtYearly2,
         "2024-01-01",
         3,
         {"2024-10-14", "2025-10-13", "2026-10-12"},
         kKeep,
         kKeep,
         kKeep,
         /*weekNumber*/ 2,
         /*weekDay*/ 1,
         /*month*/ 10},
        {"work days from a Friday",
         rtWorkDays,
         "2024-07-05",
         4,
         {"2024-07-05", "2024-07-08", "2024-07-09", "2024-07-10"}},
        {"work days Monday and Wednesday",
         rtWorkDays,
         "2024-07-05",
         4,
         {"2024-07-08", "2024-07-10", "2024-07-15", "2024-07-17"},
         kKeep,
         kKeep,
         kKeep,
         kKeep,
         kKeep,
         kKeep,
         /*workDays*/ 1 | 4},
        {"work days every second week",
         rtWorkDays,
         "2024-07-04",
         4,
         {"2024-07-04", "2024-07-05", "2024-07-15", "2024-07-16"},
         /*number*/ 2},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The work days are read from the settings and not from the rule, so they must be in place
        // before the rule computes its dates.
        Settings().WorkDays = c.workDays;
        TRepeatInfo rule(nullptr);
        rule.SetStartDate(day(c.start));
        // The type comes after the start, because it derives the other fields from it, and before
        // the setters below, because it would overwrite what they set.
        rule.SetRepeatType(c.type);
        rule.SetOccurCount(c.occurrences);
        // A field left at kKeep is not set at all, so the case also tests the value derived from
        // the start.
        if (c.number != kKeep)
            rule.SetNumber(c.number);
        if (c.dayOfMonth != kKeep)
            rule.SetDay(c.dayOfMonth);
        if (c.weekMask != kKeep)
            rule.SetWeekMask(c.weekMask);
        if (c.weekNumber != kKeep)
            rule.SetWeekNumber(c.weekNumber);
        if (c.weekDay != kKeep)
            rule.SetWeekDay(c.weekDay);
        if (c.month != kKeep)
            rule.SetMonth(c.month);
        EXPECT_EQ(isoDates(rule.Dates()), isoDates(c.dates));
        EXPECT_EQ(rule.RepeatEndType(), retOccurrence);
        EXPECT_EQ(rule.EndDate(), day(c.dates.back())) << "the occurrence end computes the end date";
        EXPECT_EQ(rule.GetDate(0), day(c.dates.front()));
        // An index past either end gives 0 instead of a date, so callers can ask without checking
        // the count.
        EXPECT_EQ(rule.GetDate(rule.DateCount()), 0);
        EXPECT_EQ(rule.GetDate(-1), 0);
    }
}

// Unlike in RuleCase, the defaults here are real values and are all set, so nothing derived from
// the start takes part.
struct StepCase {
    const char* name;
    TRepeatType type;
    const char* x;
    const char* first;  // GetFirstDate(x)
    const char* next;   // GetNextDate(x)
    int16_t number = 1, dayOfMonth = 1, weekMask = 0, weekNumber = 1, weekDay = 1, month = 1;
};

// Both functions are asked about a day that need not be an occurrence. The first date may be that
// day itself; the next date lies after it.
TEST_F(RecurrenceTest, FirstAndNextDatesOfEveryType) {
    // The next date is not simply the one following the first. For day 5 from 6 April the first is
    // 5 May and the next 5 June, but for the second Tuesday from 20 May both give 11 June. Where
    // the fields form no date, the first is the day itself and the next still moves on: by a month
    // for day 0, to the 1st of the next month for week 0, by one day for month 13.
    const StepCase cases[] = {
        {"daily", rtDaily, "2024-05-10", "2024-05-10", "2024-05-12", /*number*/ 2},
        {"weekly, mask empty: the day itself", rtWeekly, "2024-05-10", "2024-05-10", "2024-05-11"},
        {"weekly Sunday only, from a Friday", rtWeekly, "2024-05-10", "2024-05-12", "2024-05-12", 1, 1, 64},
        {"weekly Monday from a Monday, every third week", rtWeekly, "2024-05-06", "2024-05-06", "2024-05-27", 3, 1, 1},
        {"monthly day 31 in April", rtMonthly1, "2024-04-02", "2024-04-30", "2024-05-31", 1, 31},
        {"monthly day 5 after the 5th", rtMonthly1, "2024-04-06", "2024-05-05", "2024-06-05", 1, 5},
        {"monthly day 0 cannot form a date", rtMonthly1, "2024-04-06", "2024-04-06", "2024-05-06", 1, 0},
        {"monthly second Tuesday", rtMonthly2, "2024-05-20", "2024-06-11", "2024-06-11", 1, 1, 0, 2, 2},
        {"monthly week 0 cannot form a date", rtMonthly2, "2024-05-20", "2024-05-20", "2024-06-01", 1, 1, 0, 0, 2},
        {"yearly 1 March after 1 March", rtYearly1, "2024-03-02", "2025-03-01", "2025-03-01", 1, 1, 0, 1, 1, 3},
        {"yearly month 13 cannot form a date", rtYearly1, "2024-03-02", "2024-03-02", "2024-03-03", 1, 1, 0, 1, 1, 13},
        {"yearly last Sunday of March", rtYearly2, "2024-01-01", "2024-03-31", "2024-03-31", 1, 1, 0, 5, 7, 3},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRepeatInfo rule(nullptr);
        rule.SetStartDate(day("2024-01-01"));
        rule.SetRepeatType(c.type);
        // These calls follow SetRepeatType, which would otherwise replace the values with those of
        // 1 January.
        rule.SetNumber(c.number);
        rule.SetDay(c.dayOfMonth);
        rule.SetWeekMask(c.weekMask);
        rule.SetWeekNumber(c.weekNumber);
        rule.SetWeekDay(c.weekDay);
        rule.SetMonth(c.month);
        EXPECT_EQ(DayCountToDate(rule.GetFirstDate(day(c.x))).toString(Qt::ISODate), QString::fromLatin1(c.first));
        EXPECT_EQ(DayCountToDate(rule.GetNextDate(day(c.x))).toString(Qt::ISODate), QString::fromLatin1(c.next));
    }
}

// ---- End types and the horizon ----

TEST_F(RecurrenceTest, OccurrenceEnd) {
    TRepeatInfo rule(nullptr);
    rule.SetStartDate(day("2024-02-01"));
    // No occurrences is a valid rule and gives an empty list, not an error.
    rule.SetOccurCount(0);
    EXPECT_EQ(rule.DateCount(), 0);
    EXPECT_EQ(rule.EndDate(), day("2024-02-01")) << "no dates: the end is the start";

    rule.SetOccurCount(5000);
    EXPECT_EQ(rule.DateCount(), TRepeatInfo::kMaxDates);
    EXPECT_EQ(rule.OccurCount(), 5000) << "the count asked for stays";
    // The rule is daily, so the last of kMaxDates dates lies kMaxDates - 1 days after the start.
    // The end date follows the dates really computed, not the 5000 asked for.
    EXPECT_EQ(rule.EndDate(), day("2024-02-01") + TRepeatInfo::kMaxDates - 1);

    rule.SetOccurCount(-3);
    // A negative count is raised to 0 when it is set, unlike one that is too large, which is kept.
    EXPECT_EQ(rule.OccurCount(), 0);
    EXPECT_EQ(rule.DateCount(), 0);
}

TEST_F(RecurrenceTest, NoEndCountsTheDatesUpToTwentyYearsFromToday) {
    // Fridays from 5 January 2024; today is 1 January 2024, so the horizon is Friday 1 January 2044,
    // which still counts (only the first date must lie before it).
    TRepeatInfo rule(nullptr);
    rule.SetStartDate(day("2024-01-05"));
    rule.SetRepeatType(rtWeekly);
    rule.SetRepeatEndType(retNoEnd);
    // From 5 January 2024 to 1 January 2044 there are 7301 days, exactly 1043 weeks, and the start
    // itself makes it 1044 dates.
    EXPECT_EQ(rule.DateCount(), 1044);
    EXPECT_EQ(rule.OccurCount(), 1044);
    EXPECT_EQ(rule.EndDate(), day("2044-01-01"));

    // The horizon follows the clock.
    clock_.Set(day("2025-01-01"));
    // The dates are a computed list, so a moved clock takes effect when they are computed again.
    rule.UpdateDates();
    // The horizon is now 1 January 2045, a Sunday, so the last Friday before it ends the series.
    // That is 52 weeks more than before.
    EXPECT_EQ(rule.EndDate(), day("2044-12-30"));
    EXPECT_EQ(rule.OccurCount(), rule.DateCount());
    EXPECT_GT(rule.DateCount(), 1044);
}

TEST_F(RecurrenceTest, DateEnd) {
    TRepeatInfo rule(nullptr);
    rule.SetStartDate(day("2024-01-01"));
    // The ten default occurrences end on 10 January: setting that end date again changes nothing,
    // not even the end type.
    rule.SetEndDate(day("2024-01-10"));
    // The setter compares with the computed end date first. Without that, passing the shown date
    // back in would turn an occurrence rule into a date rule.
    EXPECT_EQ(rule.RepeatEndType(), retOccurrence);
    rule.SetEndDate(day("2024-01-12"));
    // A different date switches the end type, and the count then follows from the date: 1 to 12
    // January gives 12.
    EXPECT_EQ(rule.RepeatEndType(), retDate);
    EXPECT_EQ(rule.DateCount(), 12) << "the end date itself is the last occurrence";
    EXPECT_EQ(rule.OccurCount(), 12);

    // An end on the first occurrence gives no dates: the first must lie before the end.
    rule.SetEndDate(day("2024-01-01"));
    // The two limits differ: the first date must lie strictly before the end, while later dates
    // may fall on it. So an end on 1 January gives no dates, and not one.
    EXPECT_EQ(rule.DateCount(), 0);
    EXPECT_EQ(rule.OccurCount(), 0);

    // An end before the start is raised to the start.
    rule.SetEndDate(day("2023-12-01"));
    EXPECT_EQ(rule.EndDate(), day("2024-01-01"));
    EXPECT_EQ(rule.DateCount(), 0);

    // A time of day is cut off.
    rule.SetEndDate(day("2024-01-03") + 0.75);
    EXPECT_EQ(rule.EndDate(), day("2024-01-03"));
    // The 1st, 2nd and 3rd count, so the end day is still included after its time has been
    // dropped.
    EXPECT_EQ(rule.DateCount(), 3);
}

TEST_F(RecurrenceTest, SettingTheRepeatTypeDerivesTheFieldsFromTheStart) {
    TRepeatInfo rule(nullptr);
    rule.SetStartDate(day("2024-05-17"));  // the third Friday of May
    // The values set here differ from those the start gives, so that the reset by SetRepeatType
    // can be seen in every field.
    rule.SetNumber(4);
    rule.SetDay(2);
    rule.SetWeekMask(3);
    rule.SetOccurCount(7);
    rule.SetRegenerate(2);
    rule.SetRepeatType(rtMonthly2);
    EXPECT_EQ(rule.Number(), 1);
    EXPECT_EQ(rule.Day(), 17);
    // Friday is weekday 5, and the mask has bit 0 for Monday, so Friday alone is 1 << 4 = 16.
    EXPECT_EQ(rule.WeekMask(), 16);
    // The week number counts blocks of seven days from the 1st: (17 - 1) / 7 + 1 = 3. It has
    // nothing to do with calendar weeks.
    EXPECT_EQ(rule.WeekNumber(), 3);
    EXPECT_EQ(rule.WeekDay(), 5);
    EXPECT_EQ(rule.Month(), 5);
    EXPECT_EQ(rule.Regenerate(), 0);
    EXPECT_EQ(rule.OccurCount(), 7) << "the end stays";
    EXPECT_EQ(rule.RepeatEndType(), retOccurrence);
    // The Fridays of June are the 7th, 14th, 21st and 28th, so the third is the 21st.
    EXPECT_EQ(isoDates(rule.Dates()).first(2), QStringList({"2024-05-17", "2024-06-21"}));

    // A new start keeps the fields (the rule was set up) and moves the dates.
    rule.SetStartDate(day("2024-07-01"));
    EXPECT_EQ(rule.WeekNumber(), 3);
    // The rule still means the third Friday, which is 19 July. Deriving the fields again would
    // have made it the first Monday, 1 July.
    EXPECT_EQ(rule.GetDate(0), day("2024-07-19"));
}

TEST_F(RecurrenceTest, AssignCopiesTheRuleAndRecomputes) {
    TRepeatInfo source(nullptr);
    source.SetStartDate(day("2024-01-31"));
    source.SetRepeatType(rtMonthly1);
    source.SetOccurCount(3);
    // Set after the type, because choosing a type puts it back to 0.
    source.SetRegenerate(5);
    TRepeatInfo copy(nullptr);
    copy.Assign(source);
    EXPECT_EQ(copy.StartDate(), source.StartDate());
    EXPECT_EQ(copy.RepeatType(), rtMonthly1);
    // A copy made through SetRepeatType alone would lose this value, so Assign has to carry it
    // over after the type or beside it.
    EXPECT_EQ(copy.Regenerate(), 5);
    EXPECT_EQ(copy.Dates(), source.Dates());
    // The third date shows that day 31 was copied as a field: after 29 February the series returns
    // to the 31st.
    EXPECT_EQ(copy.EndDate(), day("2024-03-31"));
}

// ---- Damaged rules: no hang, no exception, dates always forward ----

TEST_F(RecurrenceTest, AnIntervalBelowOneCountsAsOne) {
    for (int16_t number : {int16_t(0), int16_t(-5)}) {
        for (TRepeatType type : {rtDaily, rtWeekly, rtMonthly1, rtMonthly2, rtWorkDays}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " number " << number);
            TRepeatInfo rule(nullptr);
            rule.SetStartDate(day("2024-01-01"));
            rule.SetRepeatType(type);
            // Without an end the series stops at the horizon alone. A step of zero or backwards
            // would never get there, so this end type tests the step hardest.
            rule.SetRepeatEndType(retNoEnd);
            rule.SetNumber(number);
            // More than one date is needed for the loop below to compare anything.
            ASSERT_GT(rule.DateCount(), 1);
            for (int i = 1; i < rule.DateCount(); ++i)
                ASSERT_LT(rule.GetDate(i - 1), rule.GetDate(i));
            // The lower limit applies to the calculation only; the field keeps what was read, so
            // storing the rule again does not alter it.
            EXPECT_EQ(rule.Number(), number) << "the stored value is kept";
        }
    }
}

TEST_F(RecurrenceTest, FieldsThatCannotFormADateStillMoveForward) {
    // Every row has at least one field outside its range, for a type that uses it. Days of 0 or
    // less have no date, while 300 is too large and can still be clipped to the end of the month.
    const struct {
        TRepeatType type;
        int16_t dayOfMonth, weekNumber, weekDay, month;
    } cases[] = {
        {rtMonthly1, 0, 1, 1, 1}, {rtMonthly1, -4, 1, 1, 1}, {rtMonthly2, 1, 9, 1, 1},
        {rtMonthly2, 1, 1, 0, 1}, {rtYearly1, 1, 1, 1, 0},   {rtYearly1, 0, 1, 1, 3},
        {rtYearly2, 1, 1, 1, 13}, {rtYearly2, 1, -1, 3, 3},  {rtMonthly1, 300, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " day " << c.dayOfMonth << " week " << c.weekNumber
                                        << " weekday " << c.weekDay << " month " << c.month);
        TRepeatInfo rule(nullptr);
        rule.SetStartDate(day("2024-01-10"));
        rule.SetRepeatType(c.type);
        // The damaged values must follow SetRepeatType, which would replace them with good ones
        // from the start.
        rule.SetDay(c.dayOfMonth);
        rule.SetWeekNumber(c.weekNumber);
        rule.SetWeekDay(c.weekDay);
        rule.SetMonth(c.month);
        rule.SetOccurCount(50);
        // All 50 dates are expected: a rule that forms no date falls back to moving forward and
        // does not end early.
        EXPECT_EQ(rule.DateCount(), 50);
        EXPECT_GE(rule.GetDate(0), day("2024-01-10"));
        for (int i = 1; i < rule.DateCount(); ++i)
            ASSERT_LT(rule.GetDate(i - 1), rule.GetDate(i));
    }
}

TEST_F(RecurrenceTest, ASeriesNearTheYear9999EndsAtItsLastDay) {
    clock_.Set(day("9990-06-01"));  // twenty years from today lie past the last storable day
    TRepeatInfo daily(nullptr);
    daily.SetStartDate(day("9999-12-01"));
    daily.SetRepeatEndType(retNoEnd);
    // The 31 days of December are all there is: the horizon lies in the year 10010, so the last
    // storable day ends the series before it.
    EXPECT_EQ(daily.DateCount(), 31);
    EXPECT_EQ(daily.EndDate(), day("9999-12-31"));

    TRepeatInfo monthly(nullptr);
    monthly.SetStartDate(day("9999-12-01"));
    monthly.SetRepeatType(rtMonthly1);
    monthly.SetOccurCount(12);
    // Twelve were asked for, but the second would fall on 1 January 10000. The series stops short
    // without an error.
    EXPECT_EQ(isoDates(monthly.Dates()), QStringList({"9999-12-01"}));

    TRepeatInfo yearly(nullptr);
    yearly.SetStartDate(day("9999-12-31"));
    yearly.SetRepeatType(rtYearly2);
    yearly.SetRepeatEndType(retNoEnd);
    // At most the start itself fits, as the next yearly date would lie past the last storable day.
    EXPECT_LE(yearly.DateCount(), 1);
    for (double date : yearly.Dates())
        EXPECT_LE(date, kLastStorableDay);

    // With today's horizon far behind such a start there are no dates at all.
    clock_.Set(day("2024-01-01"));
    daily.UpdateDates();
    EXPECT_EQ(daily.DateCount(), 0);
    // The horizon is 1 January 2044, far before the first date, so the list is empty and the end
    // falls back to the start, as with an occurrence count of 0.
    EXPECT_EQ(daily.EndDate(), day("9999-12-01"));
}

TEST_F(RecurrenceTest, UnknownTypesAreCarriedUnchangedAndGiveNoDates) {
    TRepeatInfo rule(nullptr);
    rule.SetStartDate(day("2024-01-01"));
    // This makes it a rule with a date end, and SetOccurCount on the next line has to turn it
    // back.
    rule.SetEndDate(day("2024-02-01"));
    rule.SetOccurCount(12);  // the occurrence end, end date computed: 2024-01-12
    // Kept for comparison, because an empty series of a known type would set the end to the start.
    // For an unknown type the end must stay at 12 January, so that storing the rule again loses
    // nothing.
    const double endDate = rule.EndDate();
    rule.SetRepeatType(TRepeatType(9));
    EXPECT_EQ(rule.DateCount(), 0);
    EXPECT_EQ(rule.RepeatType(), TRepeatType(9));
    EXPECT_EQ(rule.OccurCount(), 12);
    EXPECT_EQ(rule.EndDate(), endDate);

    TRepeatInfo end(nullptr);
    end.SetStartDate(day("2024-01-01"));
    end.SetOccurCount(-7);
    // With an end type it does not know, the rule gives no dates either, even though its repeat
    // type is the valid default.
    end.SetRepeatEndType(TRepeatEndType(5));
    EXPECT_EQ(end.DateCount(), 0);
    EXPECT_EQ(end.OccurCount(), 0) << "set to 0 while the end type was still known";
    end.SetOccurCount(-7);  // switches back to the occurrence end
    EXPECT_EQ(end.OccurCount(), 0);
}

TEST_F(RecurrenceTest, ANewRuleHasNoStartAndTenOccurrences) {
    TRepeatInfo rule(nullptr);
    // A start of 0 stands for none. It is what lets the first SetStartDate derive the fields,
    // while a later one keeps them.
    EXPECT_EQ(rule.StartDate(), 0);
    EXPECT_EQ(rule.OccurCount(), 10);
    EXPECT_EQ(rule.RepeatType(), rtDaily);
    EXPECT_EQ(rule.RepeatEndType(), retOccurrence);
    EXPECT_EQ(rule.Number(), 1);
    // Setting the first start derives the fields from it.
    rule.SetStartDate(day("2024-08-30") + 0.4);
    // The time of day, 0.4, is cut off, so the start is a whole day as the dates are.
    EXPECT_EQ(rule.StartDate(), day("2024-08-30"));
    EXPECT_EQ(rule.Day(), 30);
    // 30 August gives (30 - 1) / 7 + 1 = 5, the fifth Friday. As week 5 also means the last one,
    // such a rule has a date in months with four Fridays too.
    EXPECT_EQ(rule.WeekNumber(), 5);
    EXPECT_EQ(rule.Month(), 8);
    EXPECT_EQ(rule.DateCount(), 10);
}
