// Three databases kept in step in random order: after any history of edits and runs (in random
// pairs, orders and directions, with and without deletions), two full rounds of runs without edits
// leave every database with the same items, each once, none lost that nobody deleted, and the
// round after writes nothing. (One round is not always enough: a deletion that one database learns
// of at its last run of the round may have been copied out of it into another at an earlier run.) Both forms: three new databases, and a database with two byte
// copies of it. The seeds stand in the test names; bench/partners-soak runs many more.

#include "PartnerWorld.h"

#include <gtest/gtest.h>

namespace kivo::test {
namespace {

struct PartnerCase {
    uint32_t seed;
    bool byteCopies;
    int steps;
};

class PartnersTest : public ::testing::TestWithParam<PartnerCase> {};

TEST_P(PartnersTest, ConvergeAfterTwoFullRounds) {
    const PartnerCase c = GetParam();
    PartnerWorld world(3, c.seed, c.byteCopies);
    QStringList history;
    for (int step = 0; step < c.steps; ++step)
        history << (std::uniform_int_distribution<int>(0, 99)(world.random()) < 60 ? world.randomEdit()
                                                                                   : world.randomSync());
    world.fullRound();
    world.fullRound();
    const QString problems = world.problems();
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString() << "\nhistory:\n" << history.join('\n').toStdString();
    QStringList writes;
    EXPECT_TRUE(world.fullRound(&writes)) << "the round after convergence wrote:\n"
                                          << writes.join('\n').toStdString() << "\nhistory:\n"
                                          << history.join('\n').toStdString();
}

std::string caseName(const ::testing::TestParamInfo<PartnerCase>& info) {
    return (info.param.byteCopies ? "Copies" : "New") + std::string("Seed") + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(RandomHistories, PartnersTest,
                         ::testing::Values(PartnerCase{1, false, 60}, PartnerCase{2, false, 60},
                                           PartnerCase{3, false, 60}, PartnerCase{4, true, 60},
                                           PartnerCase{5, true, 60}, PartnerCase{6, true, 60}),
                         caseName);

}  // namespace
}  // namespace kivo::test
