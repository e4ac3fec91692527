// The nearest known word to a mistyped one: the distance counts swaps of neighbours as one edit,
// and only words near enough to be what was meant are suggested.

#include "shell/NearestWord.h"

#include <gtest/gtest.h>

using namespace kivo;

TEST(NearestWordTest, EditDistanceCountsInsertionsDeletionsChangesAndSwaps) {
    const struct {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"", "", 0},
        {"sync", "sync", 0},
        {"", "log", 3},
        {"--dryrun", "--dry-run", 1},
        {"snyc", "sync", 1},
        {"--josn", "--json", 1},
        {"info", "inof", 1},
        {"create", "crate", 1},
        {"kitten", "sitting", 3},
        {"ab", "ba", 1},
        {"abc", "ca", 3},
        {"Sync", "sync", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearestWordTest, SuggestsOnlyWhatIsNearEnough) {
    const QStringList options = {"--to2", "--to1", "--kinds", "--dry-run", "-n", "--verbose", "-v", "--json"};
    const struct {
        const char* word;
        const char* nearest;
    } cases[] = {
        {"--dryrun", "--dry-run"},
        {"--verbos", "--verbose"},
        {"--kind", "--kinds"},
        {"-dry-run", "--dry-run"},
        {"--to3", "--to2"},  // the first of two equally near ones
        {"--jsno", "--json"},
        {"-x", ""},  // one of two characters changed is no typo of "-n"
        {"--frobnicate", ""},
        {"--password", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestWord(c.word, options), c.nearest) << c.word;
}
