// What a header block says: header lookup and folding, identifiers and threads, dates, decoded
// texts in many character sets, the address index rows, priority.

#include "mail/MessageHeaders.h"
#include "mail/MessageTime.h"

#include "UtcDayCount.h"

#include <gtest/gtest.h>

using namespace kivo;
using kivo::test::utc;

namespace {

// Takes bytes rather than a QString, so that 8-bit header text reaches the decoder undecoded.
TRawByteStringList headerBlock(const QByteArray& text) {
    TRawByteStringList headers;
    headers.SetText(text);
    return headers;
}

TEST(MessageHeadersTest, LookupUnfoldsTheFirstHeaderOfTheBlock) {
    // Names match in any case but must match whole. The empty line ends the block, so the third
    // Subject is body text and HeaderValues finds two values, not three.
    const TRawByteStringList headers = headerBlock(
        "X-Note: one\r\nsubject:  Folded\r\n\tacross\r\n  lines \r\nSubject: second\r\n\r\nSubject: in the body");
    // Each fold, a line break with the blanks after it, becomes one blank, and the blanks around
    // the whole value are cut off.
    EXPECT_EQ(HeaderValue(headers, "Subject"), QByteArray("Folded across lines"));
    EXPECT_EQ(HeaderValues(headers, "SUBJECT"), (QList<QByteArray>{"Folded across lines", "second"}));
    EXPECT_EQ(HeaderValue(headers, "X-Not"), QByteArray());  // "X-Not" is no prefix match of "X-Note:"
    EXPECT_EQ(HeaderValue(headers, "Missing"), QByteArray());
}

TEST(MessageHeadersTest, ReferencesAndThreads) {
    struct Case {
        const char* headers;
        QList<QByteArray> references;
        QByteArray threadID;
        QByteArray inReplyTo;
    };
    // The thread is the first reference, or the In-Reply-To identifier when there are no
    // references. An identifier that In-Reply-To names is taken out of the references: <A> <B> in
    // reply to <B> leaves just A. That comparison is exact, so in the last row "case@X" removes
    // neither "Case@X" nor "case@x". Commas may separate identifiers too, and the gaps between
    // them give no empty entries.
    const Case cases[] = {
        {"References: <A> <B>\r\nIn-Reply-To: <B>", {"A"}, "A", "B"},
        {"In-Reply-To: <B>", {}, "B", "B"},
        {"References: <a@x>,,<b@x>", {"a@x", "b@x"}, "a@x", ""},
        {"References: ,<a@x>", {"a@x"}, "a@x", ""},
        {"References: <a@x>\r\n\t<b@x>\r\n <c@x>", {"a@x", "b@x", "c@x"}, "a@x", ""},
        {"Subject: first of a thread", {}, "", ""},
        {"References: <Case@X> <case@x>\r\nIn-Reply-To: <case@X>", {"Case@X", "case@x"}, "Case@X", "case@X"},
    };
    for (const Case& c : cases) {
        const THeaderValues values = ReadHeaderValues(headerBlock(c.headers));
        EXPECT_EQ(values.References, c.references) << c.headers;
        EXPECT_EQ(values.ThreadID, c.threadID) << c.headers;
        EXPECT_EQ(values.InReplyTo, c.inReplyTo) << c.headers;
    }
    // Identifiers are kept without their angle brackets; a missing header gives an empty one.
    EXPECT_EQ(ReadHeaderValues(headerBlock("Message-ID: <id@host>")).MessageID, QByteArray("id@host"));
    EXPECT_EQ(ReadHeaderValues(headerBlock("From: a@x")).MessageID, QByteArray());
}

TEST(MessageHeadersTest, DatesInUtc) {
    struct Case {
        const char* headers;
        double created, sent, received;
    };
    // Created comes from Date, while Sent and Received come from the Received lines; 0 stands for
    // a missing or unreadable date. Each relay puts its line on top, so the first one gives the
    // arrival and the last one the sending: 09:00 +0100 is 08:00 UTC. A single line gives both.
    // Named zones count as well: 14:00 EDT is 18:00 UTC.
    const Case cases[] = {
        {"Date: Mon, 1 Jul 2024 14:00:00 +0200", utc(2024, 7, 1, 12, 0), 0, 0},
        {"Date: 1 Jul 24 14:00 EDT", utc(2024, 7, 1, 18, 0), 0, 0},
        {"Date: Mon, 1 Jul 2024 14:00:00", utc(2024, 7, 1, 14, 0), 0, 0},  // no zone: UTC
        {"Date: garbage", 0, 0, 0},
        {"Received: from b by c; Tue, 2 Jul 2024 10:00:00 +0000\r\n"
         "Received: from a by b\r\n\tfor <x@y>; Tue, 2 Jul 2024 09:00:00 +0100",
         0, utc(2024, 7, 2, 8, 0), utc(2024, 7, 2, 10, 0)},
        {"Received: from a by b id 7 Wed, 3 Jul 2024 10:00:00 +0000", 0, utc(2024, 7, 3, 10, 0),
         utc(2024, 7, 3, 10, 0)},  // no ";": from three characters before the month
    };
    for (const Case& c : cases) {
        const THeaderValues values = ReadHeaderValues(headerBlock(c.headers));
        EXPECT_NEAR(values.Created, c.created, 1e-9) << c.headers;
        EXPECT_NEAR(values.Sent, c.sent, 1e-9) << c.headers;
        EXPECT_NEAR(values.Received, c.received, 1e-9) << c.headers;
    }
}

TEST(MessageHeadersTest, SubjectsDecodeInTheirSets) {
    struct Case {
        QByteArray subject;
        const char* charSet;
        QString expected;
    };
    // An encoded word is read in the set it names. Raw 8-bit text is tried as UTF-8 first, then in
    // the message's set, then as Windows-1252, which is why the UTF-8 row wins although koi8-r is
    // given. The bytes of adjacent words have to be joined before they are decoded, or a character
    // split between two words would be lost. CR and LF become one blank each, and a malformed word
    // stays as it is.
    const Case cases[] = {
        {"=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "", QStringLiteral("Grüße")},
        {"=?shift_jis?B?k/qWe4zq?=", "", QStringLiteral("日本語")},   // outside the table: iconv
        {"=?ks_c_5601-1987?B?jGM=?=", "", QStringLiteral("똠")},      // the table's UHC, not EUC-KR
        {"=?iso-2022-jp?B?GyhJMRsoQg==?=", "", QStringLiteral("ｱ")},  // half-width katakana
        {"=?gb2312?B?6UY=?=", "", QStringLiteral("镕")},
        {"=?x-unknown?Q?caf=E9?=", "", QStringLiteral("café")},                     // nobody knows the label
        {"=?UTF-8?B?5pel?= =?UTF-8?B?5pys?=", "", QStringLiteral("日本")},          // adjacent words joined
        {"=?UTF-8?B?5pc=?=\r\n =?UTF-8?B?peacrA==?=", "", QStringLiteral("日本")},  // a character split across words
        {"=?UTF-8?Q?a=0D=0Ab?=", "", QStringLiteral("a  b")},                       // control characters blanked
        {"=?utf-8*en?Q?tag?=", "", QStringLiteral("tag")},
        {"\xF0\xD2\xC9\xD7\xC5\xD4", "koi8-r", QStringLiteral("Привет")},  // 8-bit: the message's set
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "koi8-r", QStringLiteral("Grüße")},      // valid UTF-8 first
        {"caf\xE9", "", QStringLiteral("café")},  // else Windows-1252
        {"=?bad", "", QStringLiteral("=?bad")},
    };
    for (const Case& c : cases) {
        const TRawByteStringList headers = headerBlock("Subject: " + c.subject);
        EXPECT_EQ(ReadHeaderValues(headers, QString::fromLatin1(c.charSet)).Subject, c.expected)
            << c.subject.constData();
    }
}

TEST(MessageHeadersTest, SenderAndAddressRows) {
    // Ann and bob each stand in two headers, in different case for Ann, and the last group holds
    // two members, to try both merging and group unpacking.
    const TRawByteStringList headers = headerBlock(
        "From: Ann <ANN@x.org>\r\nTo: bob@y.org, Ann <ann@x.org>\r\nCc: bob@y.org, carl@z.org\r\n"
        "Bcc: team: dan@w.org, =?UTF-8?Q?Ev=C3=A9?= <eve@w.org>;, "
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa@long.example");
    const THeaderValues values = ReadHeaderValues(headers);
    EXPECT_EQ(values.From, QStringLiteral("Ann"));
    EXPECT_EQ(values.FromAddress, QStringLiteral("ANN@x.org"));
    // One row per address, in lower case, under the first header that names it: 0 From, 1 To, 2
    // Cc, 3 Bcc. Ann's To entry and bob's Cc entry therefore add nothing, and the members of the
    // group get a row each. FromAddress above keeps the case as written.
    EXPECT_EQ(MessageEmailRows(headers, {}),
              (QList<TMessageEmail>{{"ann@x.org", 0},
                                    {"bob@y.org", 1},
                                    {"carl@z.org", 2},
                                    {"dan@w.org", 3},
                                    {"eve@w.org", 3}}));  // the 74-byte address gets no row
    // Just the To header counts here, so carl is absent. A recipient without a name is shown by
    // the address.
    EXPECT_EQ(RecipientNames(headers, {}), QStringLiteral("bob@y.org, Ann"));
    EXPECT_EQ(RecipientAddresses(headers, {}), QStringLiteral("bob@y.org,ann@x.org"));
    // Without recipients the result is a single blank, not an empty string.
    EXPECT_EQ(RecipientNames(headerBlock("From: a@x"), {}), QStringLiteral(" "));
    EXPECT_EQ(ReadHeaderValues(headerBlock("From: plain@x.org")).From, QStringLiteral("plain@x.org"));
}

TEST(MessageHeadersTest, PriorityAndCuts) {
    struct Case {
        const char* headers;
        int priority;
    };
    // The leading number decides and the text after it is ignored. The scale is not even: 1 and 2
    // give 3 and 2, but 4 and 5 give -1 and -2. Numbers off the scale and words such as "urgent"
    // count as normal, 0.
    const Case cases[] = {{"X-Priority: 5 (Lowest)", -2}, {"X-Priority: 1", 3},   {"X-Priority: 2", 2},
                          {"X-Priority: 4", -1},          {"X-Priority: 9", 0},   {"Subject: none", 0},
                          {"Priority:   1", 3},           {"Priority: urgent", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(MessagePriority(headerBlock(c.headers)), c.priority) << c.headers;

    const QByteArray cjk = QStringLiteral("中").repeated(150).toUtf8();  // 450 bytes
    // Each character takes 3 bytes, so 400 falls one byte into the 134th; the cut moves back to
    // 133 * 3 = 399.
    const QByteArray cut = CutAtCharacter(cjk, 400);
    EXPECT_EQ(cut.size(), 399);
    EXPECT_EQ(QString::fromUtf8(cut), QStringLiteral("中").repeated(133));
    EXPECT_EQ(CutAtCharacter("short", 400), QByteArray("short"));
}

}  // namespace
