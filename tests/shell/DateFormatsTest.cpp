/*
 * Runs a table of short date formats through widening to a four-digit year and then through
 * removal of the year, so the second step is tested on the output of the first.
 */
#include "shell/DateFormats.h"

#include <gtest/gtest.h>

TEST(DateFormats, ShortFormatIsWidenedAndDayMonthFormatLosesTheYear) {
    const struct {
        const char* system;
        const char* widened;
        const char* dayMonth;
    } cases[] = {
        {"dd.MM.yy", "dd.MM.yyyy", "dd.MM"},   {"d.M.yy", "d.M.yyyy", "d.M"},        {"M/d/yy", "M/d/yyyy", "M/d"},
        {"dd/MM/yyyy", "dd/MM/yyyy", "dd/MM"}, {"yy-MM-dd", "yyyy-MM-dd", "MM-dd"},  {"yyyy/M/d", "yyyy/M/d", "M/d"},
        {"d. M. yy", "d. M. yyyy", "d. M"},    {"yy. M. d.", "yyyy. M. d.", "M. d"}, {"dd MMM", "dd MMM", "dd MMM"},
    };
    for (const auto& c : cases) {
        const QString widened = kivo::widenShortDateFormat(QString::fromLatin1(c.system));
        EXPECT_EQ(widened, QString::fromLatin1(c.widened)) << c.system;
        // The separator next to the year goes with it: "yyyy. M. d." gives "M. d", without the
        // final dot.
        EXPECT_EQ(kivo::dayMonthFormat(widened), QString::fromLatin1(c.dayMonth)) << c.system;
    }
}
