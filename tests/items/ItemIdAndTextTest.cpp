// Item IDs and the generator, kind sets and statuses, tag normalisation, ID lists, link URLs, the
// rewriting of link targets in formatted text, month arithmetic and the yearly reminder series.

#include "TestDates.h"
#include "items/IdList.h"
#include "items/ItemID.h"
#include "items/ItemLinks.h"
#include "items/ItemTime.h"
#include "items/OwningList.h"
#include "items/TContFieldReminder.h"
#include "items/TKivoItem.h"
#include "items/TagTextLinks.h"
#include "shell/KivoError.h"

#include <gtest/gtest.h>
#include <ctime>

using namespace kivo;
using kivo::test::day;

namespace {

// The multiplicative inverse of the generator's multiplier modulo 2^64 (Newton's iteration).
uint64_t inverseOfMultiplier() {
    const uint64_t m = 6364136223846793005ULL;
    uint64_t x = m;  // correct to 3 bits for an odd m
    // Each round doubles the number of correct low bits: 3, 6, 12, 24, 48, 96. Four rounds would
    // stop at 48, so the fifth is needed to cover all 64. The unsigned products wrap modulo 2^64,
    // which is the arithmetic wanted here.
    for (int i = 0; i < 5; ++i)
        x *= 2 - m * x;
    return x;
}

// The state that makes the next draw produce `next`.
uint64_t stateBefore(uint64_t next) {
    // The generator steps from a state s to s * multiplier + 1. This undoes the step: take the 1
    // off, then multiply by the inverse. Unsigned wrapping keeps it exact for any value, 0
    // included.
    return (next - 1) * inverseOfMultiplier();
}

}  // namespace

TEST(ItemIdTest, SixtyFourBitIdsCarryTheirKindInTheTopByte) {
    for (int kind = 0; kind < kItemTypeCount; ++kind) {
        // These two kinds get 32-bit IDs with the kind in bits 24 to 31, so their top byte is 0
        // and the checks below would not hold for them.
        if (kind == itNoteTree || kind == itToDoList)
            continue;
        for (int draw = 0; draw < 50; ++draw) {
            const int64_t id = CreateID(TItemType(kind));
            EXPECT_EQ(uint64_t(id) >> 56, uint64_t(kind));
            EXPECT_EQ(GetItemType(id), TItemType(kind));
        }
    }
}

TEST(ItemIdTest, LowBitsComeFromTheGenerator) {
    const uint64_t next = 0xDEADBEEFCAFEF00DULL;
    SetRandom64State(stateBefore(next));
    const int64_t id = CreateID(itContact);
    // GetRandInt64 = next * (2^63 - 1) / 2^64, of which the low 56 bits are kept.
    const unsigned __int128 product = static_cast<unsigned __int128>(next) * 0x7FFFFFFFFFFFFFFFULL;
    // The 128-bit product keeps the high bits that a 64-bit one would lose. For this draw its
    // upper half is 0x6F56DF77E57F7805; the mask drops the 0x6F, and as itContact is kind 0 the ID
    // is 0x0056DF77E57F7805.
    EXPECT_EQ(uint64_t(id), uint64_t(product >> 64) & 0x00FFFFFFFFFFFFFFULL);
    EXPECT_EQ(uint64_t(id) >> 56, 0u);
    // The state outlives the test. Without this call, later draws would go on from the fixed value
    // set above.
    Randomize64();
}

TEST(ItemIdTest, ThirtyTwoBitKindsArePositiveAndInTheirRange) {
    for (int draw = 0; draw < 200; ++draw) {
        const int64_t tree = CreateID(itNoteTree);
        // Kind 12 shifted left by 24 is 0x0C000000, and the 24 bits below it are random, hence the
        // upper bound 0x0CFFFFFF. Kind 13 works the same way.
        EXPECT_GE(tree, 0x0C000000);
        EXPECT_LE(tree, 0x0CFFFFFF);
        EXPECT_EQ(GetItemType(tree), itNoteTree);
        const int64_t list = CreateID(itToDoList);
        EXPECT_GE(list, 0x0D000000);
        EXPECT_LE(list, 0x0DFFFFFF);
        EXPECT_EQ(GetItemType(list), itToDoList);
    }
}

TEST(ItemIdTest, KindOfForeignIdsIsTheirTopByte) {
    // A top byte other than 0 decides alone. In an ID that fits in 32 bits, bits 24 to 31 name the
    // kind, but only if they hold 12 or 13; with 11 there, the ID still reads as kind 0.
    struct Case {
        int64_t id;
        int kind;
    } cases[] = {
        {int64_t(3) << 56, itTask},
        {(int64_t(3) << 56) | 0x00FFFFFFFFFFFFFF, itTask},
        {(int64_t(3) << 56) | (int64_t(12) << 24), itTask},  // bits 24-31 count only in 32-bit IDs
        {int64_t(12) << 24, itNoteTree},
        {(int64_t(13) << 24) | 5, itToDoList},
        {(int64_t(11) << 24) | 5, itContact},  // a small ID of another layout: top byte 0
        {42, itContact},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(GetItemType(c.id)), c.kind) << c.id;
    // All bits of -1 are set, so its top byte is 255, which is no kind.
    EXPECT_FALSE(IsKnownItemType(GetItemType(-1)));
}

TEST(ItemIdTest, GeneratorFollowsItsFormula) {
    // From 0 the first step gives 0 * multiplier + 1 = 1 and the second 1 * multiplier + 1, so two
    // draws pin down both the increment and the factor.
    SetRandom64State(0);
    Random64();
    EXPECT_EQ(Random64State(), 1u);
    Random64();
    EXPECT_EQ(Random64State(), 6364136223846793005ULL + 1);

    // A draw is the new state divided by 2^64, so 2^63 gives exactly 0.5. Both states used here
    // are exact binary fractions, which is why the results can be compared for equality.
    SetRandom64State(stateBefore(uint64_t(1) << 63));
    EXPECT_EQ(Random64(), 0.5L);
    SetRandom64State(stateBefore(uint64_t(3) << 62));
    EXPECT_EQ(GetRandInt(), int32_t(3) << 29);  // three quarters of 2^31
    Randomize64();
}

TEST(ItemIdTest, DrawsStayBelowTheirRangeAtTheLargestState) {
    // The largest state, 2^64 - 1, stands for a fraction just below 1. Rounded to a double it
    // would become 1.0 and a draw would return the range itself. Kept exact, 10 * (2^64 - 1) /
    // 2^64 is just under 10 and is cut to 9.
    SetRandom64State(stateBefore(~uint64_t(0)));
    EXPECT_LT(GetRandInt64(), INT64_MAX);
    // A draw advances the state, so it has to be set again before the next check.
    SetRandom64State(stateBefore(~uint64_t(0)));
    EXPECT_EQ(GetRandInt(), INT32_MAX);
    SetRandom64State(stateBefore(~uint64_t(0)));
    EXPECT_EQ(Random64(uint64_t(10)), 9u);
    EXPECT_EQ(Random64(uint64_t(0)), 0u);
    Randomize64();
}

TEST(ItemIdTest, ThirtyTwoBitKeysRespectTheirMinimum) {
    for (int32_t minimum : {0, 100, 1000, 0x7FFF0000}) {
        for (int draw = 0; draw < 100; ++draw) {
            // The int32_t argument picks the overload with a minimum, not the one that takes a
            // kind. The largest minimum leaves only 65536 values up to INT32_MAX; a random part
            // that ignored this would overflow to a negative key and fail the comparison.
            const int32_t key = CreateID(minimum);
            EXPECT_GE(key, minimum);
        }
    }
}

TEST(ItemTypesTest, SetsKeepOneBitPerKind) {
    // 1181 is 1 + 4 + 8 + 16 + 128 + 1024, six bits for the six kinds below. A kind's bit is 1
    // shifted left by its number: itTask is kind 3 and so has the 8.
    const TItemTypes defaults(uint16_t(1181));  // the "SyncItems" default
    for (TItemType kind : {itContact, itNote, itTask, itToDo, itMessage, itPassEntry})
        EXPECT_TRUE(defaults.Contains(kind)) << int(kind);
    for (TItemType kind : {itContGroup, itAttachment, itNoteTab, itMailFolder, itPassGroup, itSMTPServer})
        EXPECT_FALSE(defaults.Contains(kind)) << int(kind);
    TItemTypes built{itContact, itNote, itTask, itToDo, itMessage, itPassEntry};
    EXPECT_EQ(built, defaults);
    built.Exclude(itMessage);
    EXPECT_EQ(built.Bits(), 1181 - 128);
    built.Include(itSMTPServer);
    // This is bit 15, the highest that the uint16_t passed to the constructor can carry.
    EXPECT_EQ(built.Bits(), 1181 - 128 + 32768);
}

TEST(ItemTypesTest, StatusComesFromTheReadMask) {
    // Only the two extremes have a status of their own. One bit missing or a single bit set, even
    // the highest, is custom, so the mask must be judged as a whole and not by its sign.
    EXPECT_EQ(StatusOfReadAccess(0), isPrivate);
    EXPECT_EQ(StatusOfReadAccess(kAllAccess), isPublic);
    EXPECT_EQ(StatusOfReadAccess(1), isCustom);
    EXPECT_EQ(StatusOfReadAccess(kAllAccess - 1), isCustom);
    EXPECT_EQ(StatusOfReadAccess(TAccessMask(1) << 63), isCustom);
}

TEST(ItemTypesTest, KindNamesFollowTheTable) {
    EXPECT_EQ(ItemKindInfo(itContGroup).FullView, "GroupFullView C");
    EXPECT_EQ(ItemKindInfo(itNoteTab).ParentColumn, "idNote");
    EXPECT_EQ(ItemKindInfo(itMailFolder).EditView, "");
    EXPECT_EQ(ItemKindInfo(itPassGroup).LoadFields,
              "idPassGroup,idParent,Created,LastChanged,Subject,IconIndex,Expanded,GroupIndex,idEditor,ReadAccess,"
              "WriteAccess");
    EXPECT_EQ(ItemKindInfo(TItemType(40)).EditView, "");
}

TEST(TagsTest, NormalisationTable) {
    struct Case {
        QString input, stored, shown;
    } cases[] = {
        {" a; b,,c ", "a,b,c", "a, b, c"}, {"a,b", "a,b", "a, b"},
        {"a; b; c", "a,b,c", "a, b, c"},   {"  ", "", ""},
        {"x;;y", "x,y", "x, y"},           {"one tag", "one tag", "one tag"},
        {"a,,,b", "a,,b", "a, , b"},  // one pass per rule
    };
    // Semicolons turn into commas before pairs of commas shrink, so "x;;y" ends with one comma.
    // Three commas hold only one pair and a rest, so "a,,,b" keeps two, with an empty tag between
    // them.
    for (const Case& c : cases) {
        const QString stored = TKivoItem::NormalizeTags(c.input);
        EXPECT_EQ(stored, c.stored) << c.input.toStdString();
        QString shown = stored;
        shown.replace(",", ", ");
        EXPECT_EQ(shown, c.shown) << c.input.toStdString();
    }
}

TEST(IdListTest, OnlyIntegersPass) {
    // Blanks around the numbers and empty parts between commas are skipped, not refused.
    EXPECT_EQ(ParseIdList(" 1, -2,,3 "), (std::vector<int64_t>{1, -2, 3}));
    EXPECT_TRUE(ParseIdList("").empty());
    EXPECT_EQ(SqlIdList("5,6"), "5,6");
    // An SQL IN list with nothing between its brackets is a syntax error in many databases; the 0
    // keeps such a list well-formed.
    EXPECT_EQ(SqlIdList(""), "0");
    EXPECT_EQ(FormatIdList({9223372036854775807LL, -1}), "9223372036854775807,-1");
    // One bad part refuses the whole list, even after a valid 1. The last entry has 20 digits,
    // more than an int64_t can hold, and must fail rather than wrap to some other ID.
    for (const char* bad : {"1,abc", "1) or (1=1", "2;drop table Users", "0x10", "99999999999999999999"})
        EXPECT_THROW(ParseIdList(bad), EKivoError) << bad;
}

TEST(ItemLinkTest, UrlsTakeApart) {
    const QString task = GetItemLink("C:\\Data\\my.kivo", itTask, 42, 0);
    EXPECT_EQ(task, "kivo://C:\\Data\\my.kivo/tasks/42");
    EXPECT_EQ(URLExtactDatabaseName(task), "C:\\Data\\my.kivo");
    EXPECT_EQ(URLExtactItemType(task), itTask);
    EXPECT_EQ(URLExtactItemID(task), 42);

    // Links without scheme and database name are read as well, with or without the leading slash.
    for (const QString& shortLink : {QString("notes/7"), QString("/notes/7")}) {
        EXPECT_EQ(URLExtactItemType(shortLink), itNote) << shortLink.toStdString();
        EXPECT_EQ(URLExtactItemID(shortLink), 7) << shortLink.toStdString();
    }

    // A tab is addressed through its note: the last argument, 7, becomes the item ID in the link
    // and the tab's own 99 follows as a parameter. Code that wants the tab has to read
    // URLExtactParams.
    const QString tab = GetItemLink("/home/u/x.kivo", itNoteTab, 99, 7);
    EXPECT_EQ(tab, "kivo:///home/u/x.kivo/notes/7/99");
    // The name comes back with backslashes even if the path was written with slashes, so the two
    // texts differ when compared directly.
    EXPECT_EQ(URLExtactDatabaseName(tab), "\\home\\u\\x.kivo");
    EXPECT_EQ(URLExtactItemID(tab), 7);
    EXPECT_EQ(URLExtactParams(tab), "99");
    EXPECT_EQ(URLExtactParams(task), "");

    EXPECT_TRUE(IsKivoURL("KIVO://x.kivo/tasks/1"));
    EXPECT_FALSE(IsKivoURL("http://x"));
    // No recognisable kind gives -1, while an ID that is not a number gives 0.
    EXPECT_EQ(URLExtactItemType(""), -1);
    EXPECT_EQ(URLExtactItemType("kivo://x.kivo/calendar/1"), -1);
    EXPECT_EQ(URLExtactItemID("kivo://x.kivo/tasks/abc"), 0);
    // The kind is not kept on the way through this link: itPassGroup goes in and itPassEntry comes
    // out.
    EXPECT_EQ(URLExtactItemType(GetItemLink("x.kivo", itPassGroup, 1, 0)), itPassEntry);
}

TEST(ItemLinkTest, LinksIntoTheSameDatabaseAreStoredShort) {
    const QString db = "/home/u/x.kivo";
    // The database names are compared without regard to case, and an empty name matches no link.
    EXPECT_TRUE(IsURLInDB("kivo:///home/u/X.KIVO/tasks/5", db));
    EXPECT_FALSE(IsURLInDB("kivo:///home/u/y.kivo/tasks/5", db));
    EXPECT_FALSE(IsURLInDB("kivo:///home/u/x.kivo/tasks/5", ""));
    EXPECT_EQ(ShortLinkForDB("kivo:///home/u/x.kivo/tasks/5", db), "/tasks/5");
    EXPECT_EQ(ShortLinkForDB("kivo:///home/u/y.kivo/tasks/5", db), "kivo:///home/u/y.kivo/tasks/5");
    // Expanding undoes the shortening for the same database. A link that names another database
    // passes through both functions unchanged.
    EXPECT_EQ(ExpandStoredLink("/tasks/5", db), "kivo:///home/u/x.kivo/tasks/5");
    EXPECT_EQ(ExpandStoredLink("kivo://other.kivo/tasks/5", db), "kivo://other.kivo/tasks/5");
}

TEST(TagTextLinksTest, RewritesOnlyLinkTargets) {
    // Upper case marks the targets that went through the callback; links left alone keep their
    // lower case. A rewritten tag is also written anew, so HREF=y comes out as href="Y".
    auto upper = [](const QString& target) { return target.toUpper(); };
    struct Case {
        QString input, output;
    } cases[] = {
        {"a<b>b</b><a href=\"x\">x</a>", "a<b>b</b><a href=\"X\">x</a>"},
        {"<A HREF=y>t</a>", "<a href=\"Y\">t</a>"},
        {"<br>&lt;a href=x&gt;", "<br>&lt;a href=x&gt;"},         // unknown tag and entities stay
        {"<a name=x>t</a>", "<a name=x>t</a>"},                   // no href: not a link
        {"<a href=\"\">t</a>", "<a href=\"\">t</a>"},             // empty target: not a link
        {"<b <a href=x>t", "<b <a href=x>t"},                     // read as one bold tag
        {"<x <a href=x>t", "<x <a href=\"X\">t"},                 // unknown tag: its "<" is text
        {"<a href=\"q\"\"q\">t</a>", "<a href=\"Q%22Q\">t</a>"},  // doubled quotes reduced
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteTagTextLinks(c.input, upper), c.output) << c.input.toStdString();
    EXPECT_EQ(TagTextLinkTargets("<a href=1>x</a> <a href=\"kivo://a.kivo/tasks/2\">y</a>"),
              (QStringList{"1", "kivo://a.kivo/tasks/2"}));
}

TEST(TagTextLinksTest, QuotesInNewTargetsCannotLeaveTheAttribute) {
    const QString result =
        RewriteTagTextLinks("<a href=1>x</a>", [](const QString&) { return QString("a\" onclick=\"b"); });
    // Left as it is, the first quote in the new target would end the href and turn the rest into
    // an onclick attribute.
    EXPECT_EQ(result, "<a href=\"a%22 onclick=%22b\">x</a>");
}

TEST(TagTextLinksTest, AGreaterThanInNewTargetsCannotEndTheTag) {
    const QString result =
        RewriteTagTextLinks("<a href=1>x</a>", [](const QString&) { return QString("/home/u/a>b.kivo/tasks/2"); });
    EXPECT_EQ(result, "<a href=\"/home/u/a%3Eb.kivo/tasks/2\">x</a>");
    // Reading the result back finds one whole target, still with %3E in it: the extraction does
    // not decode.
    EXPECT_EQ(TagTextLinkTargets(result), QStringList{"/home/u/a%3Eb.kivo/tasks/2"});
}

TEST(ItemTimeTest, MonthsClampToTheTargetMonth) {
    EXPECT_EQ(IncMonthDayCount(day(2024, 2, 29), 12), day(2025, 2, 28));
    EXPECT_EQ(IncMonthDayCount(day(2026, 3, 31), 1), day(2026, 4, 30));
    // Thirteen months back crosses two turns of the year. The fraction 0.25, which is 06:00, is
    // carried over unchanged.
    EXPECT_EQ(IncMonthDayCount(day(2026, 1, 15) + 0.25, -13), day(2024, 12, 15) + 0.25);
    EXPECT_EQ(DayCountToDate(0), QDate(1899, 12, 30));
    // With day 0 on 30 December 1899, 31 December is 1 and 1 January 1900 is 2.
    EXPECT_EQ(DateToDayCount(QDate(1900, 1, 1)), 2);
}

// The system clock reads the local time: between two readings of the local time. In any zone, its
// turning of a moment into local time (which keeps the zone's offset for a second) gives the
// local time of that moment, on either side of a change of the offset.
TEST(ItemTimeTest, SystemClockReadsTheLocalTime) {
    // The ASSERTs leave the test at the first failure. TZ has not been touched at this point, so
    // nothing would need restoring.
    for (int i = 0; i < 1000; ++i) {
        const double before = DateTimeToDayCount(QDateTime::currentDateTime());
        const double now = NowDayCount();
        const double after = DateTimeToDayCount(QDateTime::currentDateTime());
        ASSERT_LE(before, now);
        ASSERT_LE(now, after);
    }
    const QByteArray zone = qgetenv("TZ");
    // Moments in UTC: the summer time of the second zone begins at 07:00 on 10 March 2024 and ends
    // at 06:00 on 3 November; the others have none.
    const qint64 moments[] = {
        QDateTime(QDate(2024, 3, 10), QTime(6, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 3, 10), QTime(7, 0), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 11, 3), QTime(5, 59, 59, 500), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(2024, 11, 3), QTime(6, 0, 0, 1), Qt::UTC).toMSecsSinceEpoch(),
        QDateTime(QDate(1960, 7, 1), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch(),
    };
    // Offsets in these strings count westward: EST5 is five hours behind UTC, NPT-5:45 is 5 hours
    // 45 minutes ahead, an offset that is not in whole hours.
    for (const char* tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NPT-5:45"}) {
        qputenv("TZ", tz);
        tzset();
        // Each zone needs a new counter, because a counter keeps its offset between calls. One
        // counter then takes all moments of a zone: 06:59:59.999 and 07:00 are 1 ms apart but read
        // 01:59:59.999 and 03:00 in the second zone, so an offset kept too long shows up. The 1960
        // moment is a negative millisecond count.
        TLocalDayCounter counter;
        for (qint64 moment : moments)
            EXPECT_EQ(counter.DayCount(moment), DateTimeToDayCount(QDateTime::fromMSecsSinceEpoch(moment)))
                << tz << " at " << moment;
    }
    // A null value means that TZ was not set at all. It is then removed again, since an empty TZ
    // is not the same as none.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(AnniversaryTest, BirthdaySeriesStartsWithTheNextShownAnniversary) {
    // The 2026 reminder was due on 28 March, three days ahead, and 1 April is past that. So the
    // series starts in 2027 with 2027 - 1975 = 52, and its 20 yearly entries end in 2046 with 71.
    const auto series = AnniversaryReminders(day(1975, 3, 31), 3, day(2026, 4, 1));
    ASSERT_EQ(series.size(), 20u);
    EXPECT_EQ(series[0].ShowTime, day(2027, 3, 28));
    EXPECT_EQ(series[0].Ordinal, 52);
    // The text is "!", the ordinal padded with blanks to four places, then year, month and day.
    EXPECT_EQ(series[0].GeneratedText, "!  5220270331");
    EXPECT_EQ(series[19].Anniversary, day(2046, 3, 31));
    EXPECT_EQ(series[19].GeneratedText, "!  7120460331");
}

TEST(AnniversaryTest, BoundariesOfTheFirstReminder) {
    // Shown exactly now: this year's reminder still counts.
    EXPECT_EQ(AnniversaryReminders(day(2000, 6, 10), 0, day(2026, 6, 10))[0].Ordinal, 26);
    // A date in the future starts with ordinal 0.
    EXPECT_EQ(AnniversaryReminders(day(2030, 1, 1), 5, day(2026, 6, 10))[0].GeneratedText, "!   020300101");
    // 29 February falls on 28 February in common years.
    EXPECT_EQ(AnniversaryReminders(day(2000, 2, 29), 0, day(2026, 1, 1))[0].Anniversary, day(2026, 2, 28));
    // Each anniversary is counted from the original date, not from the one before; otherwise the
    // 28 February of 2026 would stick and 2028 would miss its 29th.
    EXPECT_EQ(AnniversaryReminders(day(2000, 2, 29), 0, day(2026, 1, 1))[2].Anniversary, day(2028, 2, 29));
}

TEST(OwningListTest, FreesWhatItDropsAndFindsFromTheLastEntry) {
    int alive = 0;
    struct Record {
        // The counter is held by reference, so the test can still read it after the records are
        // gone.
        Record(int64_t value, int& counter) : id(value), alive(counter) { ++alive; }
        ~Record() { --alive; }
        int64_t id;
        int& alive;
    };
    {
        OwningList<Record> list;
        Record* first = list.Add(std::make_unique<Record>(1, alive));
        list.Add(std::make_unique<Record>(2, alive));
        Record* third = list.Add(std::make_unique<Record>(1, alive));
        list.Add(std::make_unique<Record>(3, alive));
        EXPECT_EQ(list.IndexOf(third), 2);
        // The first and third records share the ID 1, and the search from the end must give the
        // third.
        EXPECT_EQ(list.FindLast([](const Record& r) { return r.id == 1; }), third);
        EXPECT_EQ(list.LastIndexWhere([](const Record& r) { return r.id == 7; }), -1);
        // Remove returns the position the entry had, or -1 if the list does not hold it.
        EXPECT_EQ(list.Remove(first), 0);
        EXPECT_EQ(alive, 3);
        EXPECT_EQ(list.Remove(first), -1);
        // Left are the IDs 2, 1 and 3. RemoveWhere drops the 2 and the 3 and returns how many it
        // dropped, not a position.
        EXPECT_EQ(list.RemoveWhere([](const Record& r) { return r.id != 1; }), 2);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(list.Get(0), third);
        list.Add(std::make_unique<Record>(4, alive));
        list.Delete(0);
        EXPECT_EQ(alive, 1);
        list.Clear();
        EXPECT_TRUE(list.Empty());
        EXPECT_EQ(alive, 0);
        // The list can be used again after Clear. This record is left in it on purpose, for the
        // destructor at the end of the block to free.
        list.Add(std::make_unique<Record>(5, alive));
    }
    EXPECT_EQ(alive, 0) << "the list frees what it still holds";
}
