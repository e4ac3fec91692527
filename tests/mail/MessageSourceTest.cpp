// A message source taken apart as it is stored: real-world shaped sources, and damaged or hostile
// input that must give a bounded result without failing.

#include "MessageSamples.h"
#include "mail/HtmlToText.h"
#include "mail/MessageSource.h"
#include "mail/MimeMessage.h"

#include <gtest/gtest.h>

using namespace kivo;
using kivo::test::messageSamples;

namespace {

// The temporary list lives until the loop ends, and the source is returned by value, so nothing
// refers to it afterwards.
QByteArray sample(const char* name) {
    for (const auto& s : messageSamples())
        if (qstrcmp(s.name, name) == 0)
            return s.source;
    // An unknown name gives an empty source, so a mistyped one shows up as failed expectations and
    // not as a crash.
    return {};
}

TEST(MessageSourceTest, RealWorldShapedSources) {
    struct Case {
        const char* name;
        QString subject;
        QString from;
        QString charSet;
        QString plainText;
        QByteArray messageID;
        QByteArray threadID;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Lunch on Friday?"), QStringLiteral("Ann Example"), QStringLiteral("utf-8"),
         QStringLiteral("Hi Bob,\r\n.\r\nshall we meet at noon? Grüße\r\n"), "plain-1@x.org", ""},
        {"html", QStringLiteral("Angebot der Woche – 50 %"), QStringLiteral("News"), QStringLiteral("iso-8859-1"),
         QStringLiteral("Schöne Preise\r\nBis bald\r\n"), "html-2@shop.example", ""},
        {"multipart", QStringLiteral("Re: The report"), QStringLiteral("Carl"), QStringLiteral("us-ascii"),
         QStringLiteral("The report is attached.\r\n"), "multi-3@z.org", "root@x.org"},
        {"signed", QStringLiteral("Signed note"), QStringLiteral("Dan"), QStringLiteral("utf-8"),
         QStringLiteral("Signed text.\r\n"), "signed-4@w.org", ""},
        {"koi8-r", QStringLiteral("Привет"), QStringLiteral("Василий"), QStringLiteral("koi8-r"),
         QStringLiteral("Привет, мир!\r\n"), "", ""},
    };
    for (const Case& c : cases) {
        const QByteArray source = sample(c.name);
        const TParsedSource parsed = ParseMessageSource(source);
        EXPECT_TRUE(parsed.MimeReadable) << c.name;
        EXPECT_EQ(parsed.Values.Subject, c.subject) << c.name;
        EXPECT_EQ(parsed.Values.From, c.from) << c.name;
        EXPECT_EQ(parsed.CharSet, c.charSet) << c.name;
        EXPECT_EQ(parsed.PlainText, c.plainText) << c.name;
        EXPECT_EQ(parsed.Values.MessageID, c.messageID) << c.name;
        EXPECT_EQ(parsed.Values.ThreadID, c.threadID) << c.name;
        // The stored blocks give the source back: header lines, the empty line, the body lines.
        EXPECT_EQ(parsed.HeaderText + "\r\n" + parsed.BodyText, source) << c.name;
        EXPECT_EQ(parsed.Size, source.size()) << c.name;
        // Holds for "signed" too: a multipart/signed structure does not set the flags, they come
        // from armour at the start of a text body.
        EXPECT_EQ(parsed.PGPFlags, 0) << c.name;
    }
}

TEST(MessageSourceTest, StoredCharSetDecidesTheTexts) {
    // A message stored with a character set is read in it, whatever its parts say.
    const QByteArray source =
        "Subject: \xCF\xF0\xE8\xE2\xE5\xF2\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n\xCF\xF0\xE8\r\n";
    // Without a stored set the part's own label decides, so the same three bytes read as Latin-1
    // letters here and as Cyrillic below.
    EXPECT_EQ(ParseMessageSource(source).PlainText, QStringLiteral("Ïðè\r\n"));
    const TParsedSource stored = ParseMessageSource(source, QStringLiteral("windows-1251"));
    EXPECT_EQ(stored.CharSet, QStringLiteral("windows-1251"));
    EXPECT_EQ(stored.Values.Subject, QStringLiteral("Привет"));
    EXPECT_EQ(stored.PlainText, QStringLiteral("При\r\n"));
}

TEST(MessageSourceTest, PgpArmourSetsTheFlags) {
    // Empty lines and blanks before the armour do not hide it.
    const TParsedSource encrypted = ParseMessageSource(
        "Subject: x\r\n\r\n\r\n  -----BEGIN PGP MESSAGE-----\r\nhQEMA\r\n-----END PGP MESSAGE-----\r\n");
    EXPECT_EQ(encrypted.PGPFlags, pfEncrypted);
    const TParsedSource signedText =
        ParseMessageSource("Subject: x\r\n\r\n-----BEGIN PGP SIGNED MESSAGE-----\r\nHash: SHA256\r\n\r\nhi\r\n");
    EXPECT_EQ(signedText.PGPFlags, pfSigned);
    const TParsedSource html = ParseMessageSource(
        "Content-Type: text/html\r\n\r\n<html><body></body></html>\r\n-----BEGIN PGP MESSAGE-----\r\n");
    EXPECT_EQ(html.PGPFlags, 0);  // an HTML body never sets them
}

TEST(MessageSourceTest, HtmlTextLoadsNothing) {
    EXPECT_EQ(HTMLToText(QString()), QString());
    // The picture leaves no text and its file is not read. Entities are decoded after the tags are
    // recognised, so "&lt;c&gt;" ends as the text "<c>" and is not dropped as a tag.
    EXPECT_EQ(HTMLToText(QStringLiteral("<p>a <img src='file:///etc/passwd'>b</p><p>&lt;c&gt;</p>")),
              QStringLiteral("a b\n<c>"));
    // Past the document reader's limit, the tag stripper gives the same kind of text.
    const QString big =
        QStringLiteral("<script>x()</script><p>w&amp;</p>") + QString(9 << 20, u' ') + QStringLiteral("<div>end</div>");
    // The 9 MiB of blanks push the text over the limit. The script's content is dropped and the
    // run of blanks disappears. The stripper leaves an empty line between the blocks, where the
    // document reader above gave a single line feed.
    EXPECT_EQ(HTMLToText(big), QStringLiteral("w&\n\nend"));
    // Deep nesting would keep the document reader busy for minutes: the stripper reads it.
    const QString deep = QStringLiteral("<table><tr><td><div>").repeated(20000) + QStringLiteral("deep &amp; down");
    // 80,000 opened tags, none of them closed. The breaks they may leave around the text are not
    // part of the check, hence trimmed().
    EXPECT_EQ(HTMLToText(deep).trimmed(), QStringLiteral("deep & down"));
    // Ordinary mail with many unclosed paragraphs and cells still goes through the document.
    const QString cells = QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td>b").repeated(500) +
                          QStringLiteral("</table><p>one<p>two");
    // Just the end is compared, which leaves the layout of the 1,000 cells open.
    EXPECT_TRUE(HTMLToText(cells).endsWith(QStringLiteral("one\ntwo")));
}

// Hostile or broken input: each gives a result without failing, bounded in size, and keeps the
// stored form of what it read.
TEST(MessageSourceTest, BadInputGivesBoundedResults) {
    QByteArray hugeHeader = "Subject: " + QByteArray(1 << 20, 'x') + "\r\nFrom: a@x\r\n\r\nbody\r\n";
    QByteArray recipients = "From: a@x\r\nTo: ";
    for (int i = 0; i < 10000; ++i)
        recipients += "r" + QByteArray::number(i) + "@example.org, ";
    // The last address is followed by a comma too, so the list ends in an empty entry.
    recipients += "\r\n\r\nhi\r\n";
    QByteArray deep = "From: a@x\r\nMIME-Version: 1.0\r\n";
    // Each level opens a multipart with a boundary of its own and none is ever closed; the text at
    // the bottom still has to be found.
    for (int i = 0; i < 1000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\r\n\r\n--b" +
                QByteArray::number(i) + "\r\n";
    deep += "Content-Type: text/plain\r\n\r\ndeep text\r\n";

    struct Case {
        const char* what;
        QByteArray source;
        QString plainText;  // null: not checked
    };
    // The NUL row needs an explicit length, as a plain literal would end at its first NUL. Its 20
    // bytes stop after the last CR, so the source ends in a lone CR, and the text still comes back
    // with a full CRLF.
    const Case cases[] = {
        {"not MIME", QByteArray("\x01\x02 just bytes \xFF\xFE without headers"), QString()},
        {"empty", QByteArray(), QString()},
        {"8-bit headers without charset", "Subject: caf\xE9\r\nFrom: J\xF6rg <j@x>\r\n\r\nok\r\n",
         QStringLiteral("ok\r\n")},
        {"unknown charset", "Content-Type: text/plain; charset=x-nobody-knows\r\n\r\ncaf\xE9\r\n",
         QStringLiteral("café\r\n")},
        {"broken base64", "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\nSGVsbG8*!#\r\n=\r\n",
         QString()},
        {"broken quoted-printable",
         "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=ZZb=\r\nc=4\r\n", QString()},
        {"NUL bytes", QByteArray("Subject: a\0b\r\n\r\nx\0y\r\n", 20), QString::fromUtf16(u"x\0y\r\n", 5)},
        {"1 MB header", hugeHeader, QStringLiteral("body\r\n")},
        {"10,000 recipients", recipients, QStringLiteral("hi\r\n")},
        {"1,000-deep multiparts", deep, QStringLiteral("deep text\r\n")},
        {"unterminated multipart",
         "Content-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\nContent-Type: text/plain\r\n", QString()},
    };
    for (const Case& c : cases) {
        const TParsedSource parsed = ParseMessageSource(c.source);
        // A lone CR or LF may be stored as CRLF, one byte more for each, and a missing final line
        // break may add two. For the NUL row that allows 20 + 2 + 3 + 2 = 27 bytes.
        EXPECT_LE(parsed.Size, c.source.size() + c.source.count('\n') + c.source.count('\r') + 2) << c.what;
        EXPECT_LE(parsed.PlainText.size(), c.source.size() + 2) << c.what;
        EXPECT_LE(parsed.Values.Subject.size(), c.source.size()) << c.what;
        // Tests for null and not for empty, so a row could still demand an empty text.
        if (!c.plainText.isNull()) {
            EXPECT_EQ(parsed.PlainText, c.plainText) << c.what;
        }
    }
    const TParsedSource nul = ParseMessageSource(QByteArray("Subject: a\0b\r\n\r\nx\0y\r\n", 20));
    EXPECT_EQ(nul.HeaderText, QByteArray("Subject: a\0b\r\n", 14));  // a NUL is kept in the stored form
    // From and To: the 10,000 recipients stand on one line and count as one header.
    EXPECT_EQ(ParseMessageSource(recipients).Headers.Count(), 2);
}

}  // namespace
