// The pair decision and the first pairing, over every combination of changes and directions.

#include "sync/MergeRule.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Checks the decision functions of the merge rule without any database: what happens to a recorded
// pair, what happens to two elements that meet for the first time, and whether an access mask lets
// an item take part. Tables of change times and directions feed the first two, and each row
// carries its expected action. A grid of times then checks rules that must hold for every
// combination, beyond the rows picked by hand.
constexpr TPairAction None = TPairAction::None;
constexpr TPairAction To1 = TPairAction::CopyToDB1;
constexpr TPairAction To2 = TPairAction::CopyToDB2;

// Whatever is neither None nor To1 prints as a copy to DB2, so a further action would be
// mislabelled here until it gets a branch.
const char* name(TPairAction a) {
    return a == None ? "none" : a == To1 ? "copy to DB1" : "copy to DB2";
}

}  // namespace

TEST(PairDecisionTest, FollowsTheTableForEveryDirection) {
    // A record of an older program: the moment of the run that wrote it.
    const TRecordTime record{100.0, /*pairTime=*/false};
    const double unchanged = 99.0;  // before the record was written
    struct Case {
        double x1, x2;
        TSyncDirection direction;
        TPairAction expected;
        const char* why;
    } cases[] = {
        // Nothing changed since the last run.
        {unchanged, unchanged, 1, None, "unchanged, >>"},
        {unchanged, unchanged, 2, None, "unchanged, <<"},
        {unchanged, unchanged, 3, None, "unchanged, two-way"},
        {record.time, record.time, 3, None, "times equal to the record's count as unchanged"},
        // Only DB2 changed.
        {unchanged, 101, 1, None, "a DB2 change is left alone by >>"},
        {unchanged, 101, 2, To1, "DB2 change, <<"},
        {unchanged, 101, 3, To1, "DB2 change, two-way"},
        // Only DB1 changed.
        {101, unchanged, 1, To2, "DB1 change, >>"},
        {101, unchanged, 2, None, "a DB1 change is left alone by <<"},
        {101, unchanged, 3, To2, "DB1 change, two-way"},
        // Both changed.
        {101, 102, 1, To2, ">> overwrites DB2 whatever is newer"},
        {102, 101, 1, To2, ">> overwrites DB2 whatever is newer (DB1 newer)"},
        {101, 102, 2, To1, "<< overwrites DB1 whatever is newer"},
        {102, 101, 2, To1, "<< overwrites DB1 whatever is newer (DB1 newer)"},
        {101, 102, 3, To1, "two-way: DB2 newer wins"},
        {102, 101, 3, To2, "two-way: DB1 newer wins"},
        {101.5, 101.5, 3, To1, "two-way: equal times go to DB2's version"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecidePair(c.x1, c.x2, record, c.direction), c.expected)
            << c.why << ": got " << name(DecidePair(c.x1, c.x2, record, c.direction));
    }
}

// Records this program writes hold the change time both items carried: a side whose time differs
// from it, later or earlier, has changed since (a run with a third database wrote another version
// there), and both ways the later of the two versions wins.
TEST(PairDecisionTest, APairTimeRecordTakesAnyOtherTimeForAChange) {
    const TRecordTime record{100.0, /*pairTime=*/true};
    struct Case {
        double x1, x2;
        TSyncDirection direction;
        TPairAction expected;
        const char* why;
    } cases[] = {
        {100, 100, 3, None, "both still carry the pair's time"},
        {100, 100.0 + 0.2 / 864000000, 3, None, "a difference below the database's resolution is no change"},
        {100, 99, 3, To2, "DB2 took an older version (a one-way run forced it): the later one goes back"},
        {99, 100, 3, To1, "DB1 took an older version: DB2's later one goes back"},
        {100, 101, 3, To1, "DB2 took a later version from a third database: DB1 follows"},
        {101, 100, 3, To2, "DB1 took a later version: DB2 follows"},
        {99, 100, 1, To2, ">> carries DB1's change even when it is older"},
        {99, 100, 2, None, "a change on DB1 alone is left by <<"},
        {100, 101, 1, None, "a change on DB2 alone is left by >>"},
        {99, 101, 3, To1, "both changed: the later change wins"},
        {101, 99, 3, To2, "both changed, DB1 later"},
        {98, 99, 2, To1, "both changed, <<: DB2's version"},
        {99, 99, 3, To1, "both took the same older version: DB2's, which changes nothing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecidePair(c.x1, c.x2, record, c.direction), c.expected)
            << c.why << ": got " << name(DecidePair(c.x1, c.x2, record, c.direction));
    }
}

TEST(PairDecisionTest, OneWayRunsNeverWriteTheirSource) {
    const double times[] = {50, 100, 150, 200};
    for (bool pairTime : {false, true})
        for (double x1 : times)
            for (double x2 : times)
                for (double recordTime : times) {
                    const TRecordTime record{recordTime, pairTime};
                    EXPECT_NE(DecidePair(x1, x2, record, dirTo2), To1);
                    EXPECT_NE(DecidePair(x1, x2, record, dirTo1), To2);
                    // Both ways, a copy happens only when a side changed since the record: with an
                    // older program's record its source, with this program's the later version.
                    const TPairAction both = DecidePair(x1, x2, record, dirBoth);
                    if (both != None) {
                        EXPECT_TRUE(ChangedSince(x1, record) || ChangedSince(x2, record));
                    }
                    if (both == To2) {
                        EXPECT_TRUE(pairTime ? x1 > x2 : ChangedSince(x1, record));
                    }
                    if (both == To1) {
                        EXPECT_TRUE(pairTime ? x2 >= x1 : ChangedSince(x2, record));
                    }
                }
}

TEST(FirstPairingTest, NewerWinsWhereTheDirectionAllows) {
    struct Case {
        double x1, x2;
        TSyncDirection direction;
        TPairAction expected;
    } cases[] = {
        {10, 20, 1, None}, {10, 20, 2, To1},  {10, 20, 3, To1},   // DB2 newer
        {20, 10, 1, To2},  {20, 10, 2, None}, {20, 10, 3, To2},   // DB1 newer
        {15, 15, 1, None}, {15, 15, 2, None}, {15, 15, 3, None},  // equal times
    };
    // No record time exists yet, so the two times are compared with each other only. Equal times
    // copy nothing even two-way, whereas a recorded pair changed on both sides at the same time
    // takes DB2's version.
    for (const Case& c : cases)
        EXPECT_EQ(DecideFirstPairing(c.x1, c.x2, c.direction), c.expected)
            << "x1=" << c.x1 << " x2=" << c.x2 << " direction=" << int(c.direction);
}

TEST(ExportableTest, PrivateItemsTakePartOnlyWhenIncluded) {
    // Only a mask of 0 makes an item private. Any set bit, as in 6 or -1, lets it take part
    // without the flag.
    EXPECT_TRUE(IsExportable(0, true));
    EXPECT_FALSE(IsExportable(0, false));
    EXPECT_TRUE(IsExportable(-1, false));
    EXPECT_TRUE(IsExportable(6, false));
}
