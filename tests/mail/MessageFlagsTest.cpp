// The IMAP form of a message's state and back.

#include "mail/MessageFlags.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

TEST(MessageFlagsTest, StateToFlagListAndBack) {
    struct Case {
        TMessageStatus status;
        bool unread, flagged;
        const char* tags;
        const char* flags;
    };
    // Unread is written as the absence of \Seen. A forward gives \Answered just like a reply, so
    // the list alone cannot tell them apart and reads back as msReply. Blanks separate keywords in
    // the list, so the tag "a b" travels as "a_b" and is turned back on reading.
    const Case cases[] = {
        {msReply, false, true, "a b,c", "\\Answered \\Flagged \\Seen a_b c"},
        {msForward, true, false, "", "\\Answered"},
        {msDraft, true, false, "", "\\Draft"},
        {msNew, true, false, "", ""},
        {msNew, false, false, "x", "\\Seen x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageFlagsStr(c.status, c.unread, c.flagged, QString::fromUtf8(c.tags)),
                  QString::fromUtf8(c.flags));

    const TMessageFlagsState back = ParseMessageFlagsStr(QStringLiteral("\\Answered \\Flagged \\Seen a_b c"));
    EXPECT_EQ(back.Status, msReply);
    EXPECT_FALSE(back.Unread);
    EXPECT_TRUE(back.Flagged);
    EXPECT_EQ(back.Keywords, QStringLiteral("a b,c"));

    // System flags match in any case. \RECENT, $Junk and \Unknown leave no keyword behind, and the
    // double blank makes no empty one.
    const TMessageFlagsState mixed = ParseMessageFlagsStr(QStringLiteral("\\draft \\RECENT $Junk \\Unknown  kw"));
    EXPECT_EQ(mixed.Status, msDraft);
    EXPECT_TRUE(mixed.Unread);
    EXPECT_FALSE(mixed.Flagged);
    EXPECT_EQ(mixed.Keywords, QStringLiteral("kw"));
    EXPECT_EQ(MessageFlagSetToStr(mfAnswered | mfDeleted | mfSeen), QStringLiteral("\\Answered \\Deleted \\Seen"));
}

}  // namespace
