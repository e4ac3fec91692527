// Writing a message body: wrapping, the parts GMime builds and what reading them back gives.

#include "mail/MessageCompose.h"
#include "mail/MessageSource.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// The break replaces the last blank that keeps the line within the width: at width 5, "aaa bbb"
// would be 7 characters, so "aaa" stands alone. With no blank in reach the line runs on to the
// next blank or to its end, so a long word stays whole. A line feed already in the text starts a
// fresh count and comes out as CRLF.
TEST(MessageComposeTest, LinesWrapAtTheLastBlank) {
    struct Case {
        QString text;
        int width;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("aaa bbb ccc"), 5, QStringLiteral("aaa\r\nbbb\r\nccc")},
        {QStringLiteral("short"), 78, QStringLiteral("short")},
        {QStringLiteral("unbreakable-word rest"), 5,
         QStringLiteral("unbreakable-word\r\nrest")},  // first blank further on
        {QStringLiteral("nospaceatall"), 4, QStringLiteral("nospaceatall")},
        {QStringLiteral("ab cd\nef gh"), 3, QStringLiteral("ab\r\ncd\r\nef\r\ngh")},
        {QStringLiteral("abcd efgh"), 4, QStringLiteral("abcd\r\nefgh")},  // a blank right after the width
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLinesMaxLength(c.text, c.width), c.expected) << c.text.toStdString();
}

TEST(MessageComposeTest, BodiesReadBackAsWritten) {
    // The block brings an old body along: the new body must replace it, while the subject and
    // Message-ID are kept.
    const QByteArray headers = "From: Ann <ann@x.org>\r\nSubject: Notes\r\nMessage-ID: <n1@x.org>\r\n\r\nold body\r\n";
    const QString words = QStringLiteral("Grüße ").repeated(20).trimmed();  // 119 characters: wrapped
    const TParsedSource plain = ParseMessageSource(SourceWithTextBody(headers, words, QStringLiteral("iso-8859-1")));
    EXPECT_TRUE(plain.MimeReadable);
    EXPECT_EQ(plain.Values.Subject, QStringLiteral("Notes"));
    EXPECT_EQ(plain.Values.MessageID, QByteArray("n1@x.org"));
    EXPECT_EQ(plain.CharSet, QStringLiteral("iso-8859-1"));
    // Thirteen words and the blanks between them take 77 characters, so the first line holds 13
    // and the second the other 7 (41 characters). The last line gains a line break it did not have
    // in the text.
    EXPECT_EQ(plain.PlainText, FormatLinesMaxLength(words, 78) + QStringLiteral("\r\n"));
    // The literal is split because a hex escape takes in each hex digit that follows, and "e" is
    // one.
    EXPECT_TRUE(
        plain.BodyText.contains("Gr\xFC\xDF"
                                "e"));  // the set's own bytes, sent 8bit
    EXPECT_TRUE(plain.HeaderText.contains("Content-Transfer-Encoding: 8bit"));

    // A character the set cannot hold: quoted-printable.
    const TParsedSource euro = ParseMessageSource(SourceWithTextBody(headers, QStringLiteral("5 €"), "iso-8859-1"));
    EXPECT_TRUE(euro.HeaderText.contains("Content-Transfer-Encoding: quoted-printable"));

    // With no character set given, both alternatives are written as utf-8, and the plain one is
    // derived from the HTML with its tags gone.
    const TParsedSource html =
        ParseMessageSource(SourceWithHtmlBody(headers, QStringLiteral("<p>Grüße <b>€</b></p>"), QString()));
    EXPECT_TRUE(html.HeaderText.contains("multipart/alternative"));
    EXPECT_EQ(html.PlainText, QStringLiteral("Grüße €\r\n"));
    // The headers of the inner parts belong to the body block; the header block has just the outer
    // multipart type.
    EXPECT_TRUE(html.BodyText.contains("Content-Type: text/plain; charset=utf-8"));
    EXPECT_TRUE(html.BodyText.contains("Content-Type: text/html; charset=utf-8"));

    // No source at all: GMime gives the message its header block.
    EXPECT_EQ(ParseMessageSource(SourceWithTextBody({}, QStringLiteral("hi"), {})).PlainText, QStringLiteral("hi\r\n"));
}

TEST(MessageComposeTest, AddressesAndPictureTypes) {
    // The first real mailbox counts: an empty group such as "undisclosed-recipients:;" is passed
    // over.
    EXPECT_EQ(GetEmail(QStringLiteral("Ann <ann@x.org>, bob@y.org")), QStringLiteral("ann@x.org"));
    EXPECT_EQ(GetEmail(QStringLiteral("undisclosed-recipients:;, bob@y.org")), QStringLiteral("bob@y.org"));
    EXPECT_EQ(GetEmail(QString()), QString());
    struct Case {
        const char* extension;
        const char* type;
    };
    // The extension is compared without regard to case but needs its dot; an unknown one gives an
    // empty type.
    const Case cases[] = {{".jpg", "image/jpeg"},
                          {".JPEG", "image/jpeg"},
                          {".Png", "image/png"},
                          {".gif", "image/gif"},
                          {".bmp", "image/bmp"},
                          {".tiff", ""},
                          {"jpg", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(GetMIMEType(QString::fromLatin1(c.extension)), QString::fromLatin1(c.type)) << c.extension;
}

}  // namespace
