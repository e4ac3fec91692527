// Tag text: reading, writing, the plain text, colours, and the round trip of the writer's output
// through the reader (tags balanced, every character's attributes kept).

#include "items/TagColor.h"
#include "items/TextTags.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>
#include <random>

using namespace kivo;

namespace {

constexpr TColor kRed = 0x0000FF;   // blue-green-red order
constexpr TColor kBlue = 0xFF0000;  // the link colour
constexpr TColor kGreen = 0x00FF00;

// The attributes of one character in a compact form for messages: style letters, colour, link.
std::string describe(QChar c, const TTag& tag) {
    std::string s = "'" + QString(c).toStdString() + "'";
    if (tag.Style & fsBold)
        s += " b";
    if (tag.Style & fsItalic)
        s += " i";
    if (tag.Style & fsUnderline)
        s += " u";
    if (tag.Style & fsStrikeOut)
        s += " s";
    if (tag.Color != 0)
        s += " color=" + QString::number(tag.Color, 16).toStdString();
    if (!tag.URL.isEmpty())
        s += " link=" + tag.URL.toStdString();
    return s;
}

struct TRead {
    QString text;
    std::vector<TTag> tags;
};

TRead read(const QString& tagText) {
    TTagsList list;
    list.SetTagText(tagText);
    return {list.Text(), list.Get(0).Tags()};
}

QString write(const QString& text, const std::vector<TTag>& tags) {
    TTagsList list;
    list.SetText(text);
    TTags& line = list.Add();
    for (const TTag& tag : tags)
        line.Add(tag);
    return list.TagText();
}

QString rewrite(const QString& tagText) {
    TTagsList list;
    list.SetTagText(tagText);
    return list.TagText();
}

// The same text, and the same style, colour and link for every character that is not a control
// character (control characters take the attributes of the run they end).
::testing::AssertionResult sameAttributes(const TRead& expected, const TRead& actual) {
    if (expected.text != actual.text)
        return ::testing::AssertionFailure()
               << "text \"" << actual.text.toStdString() << "\" instead of \"" << expected.text.toStdString() << "\"";
    for (qsizetype i = 0; i < expected.text.size(); ++i) {
        if (expected.text[i].unicode() < 32)
            continue;
        const TTag& e = expected.tags[size_t(i)];
        const TTag& a = actual.tags[size_t(i)];
        if (e.Style != a.Style || e.Color != a.Color || e.URL != a.URL)
            return ::testing::AssertionFailure() << "character " << i << ": " << describe(actual.text[i], a)
                                                 << " instead of " << describe(expected.text[i], e);
    }
    return ::testing::AssertionSuccess();
}

// Every tag the writer opens it closes: per tag name, opening and closing alternate, starting
// with an opening, and nothing is left open at the end.
::testing::AssertionResult tagsBalance(const QString& written) {
    static const QRegularExpression tagPattern(QStringLiteral("<(/?)(b|i|u|s|font|a)[ >]"));
    QMap<QString, int> depth;
    auto it = tagPattern.globalMatch(written);
    while (it.hasNext()) {
        const auto match = it.next();
        int& d = depth[match.captured(2)];
        d += match.captured(1).isEmpty() ? 1 : -1;
        if (d < 0 || d > 1)
            return ::testing::AssertionFailure()
                   << "unbalanced " << match.captured(0).toStdString() << " in " << written.toStdString();
    }
    for (auto d = depth.cbegin(); d != depth.cend(); ++d)
        if (d.value() != 0)
            return ::testing::AssertionFailure()
                   << "<" << d.key().toStdString() << "> left open in " << written.toStdString();
    // Nothing else of the output may look like a tag: "<" of the text is always escaped (a link
    // target may hold one: the tag ends at the first ">", which targets never hold).
    static const QRegularExpression target(QStringLiteral("<a href=\"[^\">]*\">"));
    const qsizetype tags = QString(written).replace(target, QStringLiteral("<a >")).count(QLatin1Char('<'));
    qsizetype recognised = 0;
    for (auto m = tagPattern.globalMatch(written); m.hasNext(); m.next())
        ++recognised;
    if (tags != recognised)
        return ::testing::AssertionFailure() << "a \"<\" that is no tag in " << written.toStdString();
    return ::testing::AssertionSuccess();
}

TTag tag(TFontStyles style, TColor color = 0, const QString& url = QString()) {
    TTag t;
    t.Style = style;
    t.Color = color;
    t.URL = url;
    return t;
}

}  // namespace

// ---- The worked examples -------------------------------------------------------------------

TEST(TagTextReadTest, WorkedExamples) {
    struct Case {
        const char* tagText;
        const char* text;
        std::vector<TTag> tags;  // per character
        const char* writtenBack;
    } cases[] = {
        {"a<b>b</b>&lt;c", "ab<c", {tag(0), tag(fsBold), tag(0), tag(0)}, "a<b>b</b>&lt;c"},
        {"<br>", "<br>", {tag(0), tag(0), tag(0), tag(0)}, "&lt;br&gt;"},
        {"<font color=\"#ff0000\">x</font>", "x", {tag(0, kRed)}, "<font color=\"#ff0000\">x</font>"},
        {"<a href=\"L\">x</a>", "x", {tag(fsUnderline, kBlue, "L")}, "<a href=\"L\">x</a>"},
        {"&amp;", "&amp;", {tag(0), tag(0), tag(0), tag(0), tag(0)}, "&amp;"},
        {"", "", {tag(0)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagText);
        TTagsList list;
        list.SetTagText(QString::fromUtf8(c.tagText));
        EXPECT_EQ(list.Text(), QString::fromUtf8(c.text));
        ASSERT_EQ(list.Count(), 1);
        ASSERT_EQ(list.Get(0).Count(), int(c.tags.size()));
        for (int i = 0; i < list.Get(0).Count(); ++i) {
            const TTag& t = list.Get(0).Get(i);
            EXPECT_EQ(t.Style, c.tags[size_t(i)].Style) << i;
            EXPECT_EQ(t.Color, c.tags[size_t(i)].Color) << i;
            EXPECT_EQ(t.URL, c.tags[size_t(i)].URL) << i;
        }
        EXPECT_EQ(list.TagText(), QString::fromUtf8(c.writtenBack));
    }
    EXPECT_EQ(TagTextToText(QString()), QString());
}

TEST(TagTextReadTest, TagNamesAndTheirClosingForms) {
    struct Case {
        const char* tagText;
        TFontStyles style;  // of "x"
    } cases[] = {
        {"<b>x", fsBold},
        {"<BOLD>x", fsBold},
        {"<strong>x", fsBold},
        {"<i>x", fsItalic},
        {"<Italic>x", fsItalic},
        {"<u>x", fsUnderline},
        {"<underline>x", fsUnderline},
        {"<s>x", fsStrikeOut},
        {"<strike>x", fsStrikeOut},
        {"<b><i><u><s>x", fsBold | fsItalic | fsUnderline | fsStrikeOut},
        {"<b></strong>x", 0},
        {"<b class=x>x", fsBold},  // attributes of style tags do not matter
        {"<b><i></b>x", fsItalic},
    };
    for (const Case& c : cases) {
        const TRead r = read(QString::fromUtf8(c.tagText));
        ASSERT_EQ(r.text, "x") << c.tagText;
        EXPECT_EQ(r.tags[0].Style, c.style) << c.tagText;
    }
}

TEST(TagTextReadTest, ColoursAndLinksFollowTheReadersRules) {
    // "</font>" sets the default colour, "</a>" restores the colour before the link.
    TRead r = read("<font color=red>a<a href=x>b</a>c</font>d");
    ASSERT_EQ(r.text, "abcd");
    EXPECT_EQ(r.tags[0].Color, kRed);
    EXPECT_EQ(r.tags[1].Color, kBlue);
    EXPECT_EQ(r.tags[1].Style, fsUnderline);
    EXPECT_EQ(r.tags[1].URL, "x");
    EXPECT_EQ(r.tags[2].Color, kRed);
    EXPECT_EQ(r.tags[2].Style, 0);
    EXPECT_EQ(r.tags[2].URL, "");
    EXPECT_EQ(r.tags[3].Color, 0);

    r = read("<a href=\"q\"\"q\">x</a>");  // doubled quotes reduced
    EXPECT_EQ(r.tags[0].URL, "q\"q");
    r = read("<a href=\"a<b\">x</a>");  // the tag ends at the first ">"
    EXPECT_EQ(r.text, "x");
    EXPECT_EQ(r.tags[0].URL, "a<b");
    r = read("<a HREF=kivo://db/tasks/1>x</a>");
    EXPECT_EQ(r.tags[0].URL, "kivo://db/tasks/1");
}

TEST(TagTextReadTest, DefaultFlagAndListDefaults) {
    TTagsList list;
    list.SetDefaults(kGreen, fsItalic);
    list.SetTagText("ab<b>c</b>d");
    const TTags& tags = list.Get(0);
    ASSERT_EQ(tags.Count(), 4);
    EXPECT_EQ(tags.Get(0).Color, kGreen);
    EXPECT_EQ(tags.Get(0).Style, fsItalic);
    EXPECT_TRUE(tags.Get(0).Default);
    EXPECT_TRUE(tags.Get(1).Default);
    EXPECT_FALSE(tags.Get(2).Default);
    EXPECT_EQ(tags.Get(2).Style, fsItalic | fsBold);
    EXPECT_FALSE(tags.Get(3).Default);
    EXPECT_EQ(list.LastStyle, fsItalic);
    EXPECT_EQ(list.LastColor, kGreen);

    // Reading again replaces the tags (one per character, not appended).
    list.SetTagText("z");
    EXPECT_EQ(list.Get(0).Count(), 1);

    // With tags not allowed every character is text with the defaults.
    TTagsList plain;
    plain.AllowTags = false;
    plain.SetTagText("<b>&lt;");
    EXPECT_EQ(plain.Text(), "<b>&lt;");
    for (const TTag& t : plain.Get(0).Tags()) {
        EXPECT_EQ(t.Style, 0);
        EXPECT_TRUE(t.Default);
    }
}

TEST(TagTextReadTest, WidthSumsCharSpaces) {
    TTags tags;
    for (int w : {3, 4, 5})
        tags.Add([&] {
            TTag t;
            t.CharSpace = w;
            return t;
        }());
    EXPECT_EQ(tags.Width(0, 2), 12);
    EXPECT_EQ(tags.Width(1, 1), 4);
    EXPECT_EQ(tags.Width(2, 1), 0);
    EXPECT_EQ(tags.Width(1, 9), 9);  // clamped to the tags
}

// ---- Damaged and unusual input -------------------------------------------------------------

TEST(TagTextReadTest, DamagedInputStaysText) {
    struct Case {
        const char* tagText;
        const char* text;
    } cases[] = {
        {"<b>unclosed", "unclosed"},
        {"a < b", "a < b"},                                        // "<" without ">"
        {"<<<<", "<<<<"},                                          // nothing but "<"
        {"x<>y", "x<>y"},                                          // "<>" is text
        {"<p>para</p>", "<p>para</p>"},                            // unknown tags
        {"<b <i>x", "x"},                                          // one bold tag: name "b", the rest ignored
        {"<x <b>y", "<x y"},                                       // unknown tag: its "<" is text, the walk goes on
        {"<font>x</font>", "<font>x"},                             // a font tag without colour is unknown
        {"<font color=#ffffffff>x", "<font color=#ffffffff>x"},    // the invalid colour
        {"<font color=#100000000>x", "<font color=#100000000>x"},  // beyond 32 bits
        {"<font color=#xyz>x", "<font color=#xyz>x"},
        {"<font color=clRed>x", "<font color=clRed>x"},    // names are given without "cl"
        {"<font color=window>x", "<font color=window>x"},  // system colours are not tag colours
        {"<font size=3>x", "<font size=3>x"},
        {"<a>x</a>", "<a>x"},  // a link needs a target
        {"<a href=\"\">x</a>", "<a href=\"\">x"},
        {"<a href=\"\"z>x</a>", "<a href=\"\"z>x"},   // the value ends at the closing quote
        {"<a  href=x>y</a>", "<a  href=x>y"},         // the attribute name is " href"
        {"&lt &gt; &LT; &#60;", "&lt > &LT; &#60;"},  // only the two entities, exactly
        {"<b><i>over</b>lap</i>", "overlap"},
        {"</b></a></font>x", "x"},  // closing what was never opened
        {"<verylongtagnamethatisnotknown>", "<verylongtagnamethatisnotknown>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagTextToText(QString::fromUtf8(c.tagText)), QString::fromUtf8(c.text)) << c.tagText;
        const TRead r = read(QString::fromUtf8(c.tagText));
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.tagText;
        EXPECT_EQ(r.tags.size(), size_t(std::max<qsizetype>(r.text.size(), 1))) << c.tagText;
        // Whatever was read, the writer's output reads back the same.
        const QString written = write(r.text, r.tags);
        EXPECT_TRUE(tagsBalance(written)) << c.tagText;
        EXPECT_TRUE(sameAttributes(r, read(written))) << c.tagText;
    }
}

TEST(TagTextReadTest, OverlappingTagsKeepTheirFlags) {
    const TRead r = read("<b>a<i>b</b>c</i>d");
    ASSERT_EQ(r.text, "abcd");
    EXPECT_EQ(r.tags[0].Style, fsBold);
    EXPECT_EQ(r.tags[1].Style, fsBold | fsItalic);
    EXPECT_EQ(r.tags[2].Style, fsItalic);
    EXPECT_EQ(r.tags[3].Style, 0);
    EXPECT_EQ(rewrite("<b>a<i>b</b>c</i>d"), "<b>a<i>b</b>c</i>d");
}

// ---- Colours -------------------------------------------------------------------------------

TEST(TagColorTest, StrToColor) {
    struct Case {
        const char* text;
        bool ok;
        TColor color;
    } cases[] = {
        {"#ff0000", true, 0x0000FF},
        {"#FF8040", true, 0x4080FF},
        {"#0000ff", true, 0xFF0000},
        {"#000000ff", true, 0xFF0000},  // leading zeros
        {"#1", true, 0x010000},
        {"#fffffffe", true, 0xFEFFFF},  // only the low 24 bits are kept
        {"#ffffffff", false, 0},        // the invalid value
        {"#100000000", false, 0},       // beyond 32 bits
        {"#", false, 0},
        {"#12g", false, 0},
        {"# 12", false, 0},
        {"", false, 0},
        {"red", true, 0x0000FF},
        {"RED", true, 0x0000FF},
        {"Black", true, 0x000000},
        {"maroon", true, 0x000080},
        {"green", true, 0x008000},
        {"olive", true, 0x008080},
        {"navy", true, 0x800000},
        {"purple", true, 0x800080},
        {"teal", true, 0x808000},
        {"gray", true, 0x808080},
        {"silver", true, 0xC0C0C0},
        {"lime", true, 0x00FF00},
        {"yellow", true, 0x00FFFF},
        {"blue", true, 0xFF0000},
        {"fuchsia", true, 0xFF00FF},
        {"aqua", true, 0xFFFF00},
        {"white", true, 0xFFFFFF},
        {"MoneyGreen", true, 0xC0DCC0},
        {"skyblue", true, 0xF0CAA6},
        {"cream", true, 0xF0FBFF},
        {"medgray", true, 0xA4A0A0},
        {"ltgray", true, 0xC0C0C0},
        {"dkgray", true, 0x808080},
        {"clRed", false, 0},
        {"window", false, 0},
        {"btnface", false, 0},
        {"rouge", false, 0},
    };
    for (const Case& c : cases) {
        TColor color = 0x123456;
        EXPECT_EQ(StrToColor(QString::fromUtf8(c.text), color), c.ok) << c.text;
        EXPECT_EQ(color, c.ok ? c.color : 0x123456) << c.text;
    }
}

TEST(TagColorTest, HashTextIsRedGreenBlue) {
    EXPECT_EQ(ColorToHashText(0x0000FF), "#ff0000");
    EXPECT_EQ(ColorToHashText(0x4080FF), "#ff8040");
    EXPECT_EQ(ColorToHashText(0), "#000000");
    EXPECT_EQ(ColorToHashText(int32_t(0xFF000005u)), "#050000");  // only the low 24 bits
}

TEST(TagColorTest, NamedAndBlackFontsReadBackAsTheirValues) {
    // A named colour is written back as "#rrggbb"; black is the default colour and needs no tag.
    EXPECT_EQ(rewrite("<font color=\"Red\">x</font>"), "<font color=\"#ff0000\">x</font>");
    EXPECT_EQ(rewrite("<font color=black>x</font>"), "x");
    EXPECT_EQ(rewrite("<FONT COLOR=#00ff00>x</FONT>"), "<font color=\"#00ff00\">x</font>");
}

// ---- Writing -------------------------------------------------------------------------------

TEST(TagTextWriteTest, EmptyTextWritesNothing) {
    TTagsList list;
    EXPECT_EQ(list.TagText(), "");  // no tags at all
    list.SetTagText("");
    EXPECT_EQ(list.Get(0).Count(), 1);
    EXPECT_EQ(list.TagText(), "");
    list.SetTagText("<b></b>");
    EXPECT_EQ(list.Text(), "");
    EXPECT_EQ(list.TagText(), "");
}

TEST(TagTextWriteTest, LinkTargetsCannotBreakTheirTag) {
    const QString written = write("x", {tag(fsUnderline, kBlue, "a>b\"c")});
    EXPECT_EQ(written, "<a href=\"a%3Eb%22c\">x</a>");
    const TRead back = read(written);
    EXPECT_EQ(back.text, "x");
    EXPECT_EQ(back.tags[0].URL, "a%3Eb%22c");
}

TEST(TagTextWriteTest, FormattingNextToLinksIsKept) {
    struct Case {
        const char* tagText;
        const char* written;
    } cases[] = {
        // The underline after a link is written (it is not the link's).
        {"<a href=\"u\">x</a><u>y</u>", "<a href=\"u\">x</a><u>y</u>"},
        // An underline around a link is closed before it and not reopened for plain text.
        {"<u>a<a href=\"l\">b</a>c</u>", "<u>a</u><a href=\"l\">b</a>c"},
        // A coloured link keeps its colour: the font goes inside the link.
        {"<a href=\"l\"><font color=\"#ff0000\">x</font></a>", "<a href=\"l\"><font color=\"#ff0000\">x</font></a>"},
        // Colour around a link: closed before the link, opened again after it.
        {"<font color=red>a<a href=x>b</a>c</font>",
         "<font color=\"#ff0000\">a</font><a href=\"x\">b</a><font color=\"#ff0000\">c</font>"},
        // A link whose underline was turned off.
        {"<a href=l></u>x</a>", "<a href=\"l\"><u></u>x</a>"},
        // Blue text that is no link is written as a colour.
        {"<font color=#0000ff>x</font>", "<font color=\"#0000ff\">x</font>"},
        // Two links next to each other stay two links; one link split by tags becomes one.
        {"<a href=1>a</a><a href=2>b</a>", "<a href=\"1\">a</a><a href=\"2\">b</a>"},
        {"<a href=1>a</a><a href=1>b</a>", "<a href=\"1\">ab</a>"},
        {"<b>a<a href=1>b</a></b>", "<b>a<a href=\"1\">b</a></b>"},
    };
    for (const Case& c : cases) {
        const QString tagText = QString::fromUtf8(c.tagText);
        const QString written = rewrite(tagText);
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.tagText;
        EXPECT_TRUE(tagsBalance(written)) << c.tagText;
        EXPECT_TRUE(sameAttributes(read(tagText), read(written))) << c.tagText;
    }
}

TEST(TagTextWriteTest, LineBreaksEndingARun) {
    // Inside the text the line break comes before the closing tags of its run; at the end of the
    // text after them.
    EXPECT_EQ(rewrite("<b>a\r\n</b>b"), "<b>a\r\n</b>b");
    EXPECT_EQ(rewrite("<b>a</b>\r\nb"), "<b>a\r\n</b>b");
    EXPECT_EQ(rewrite("<b>a\r\n</b>"), "<b>a</b>\r\n");
    EXPECT_EQ(rewrite("\r\n<b>a</b>"), "\r\n<b>a</b>");
    EXPECT_EQ(rewrite("<a href=x>a\r\n</a>b"), "<a href=\"x\">a\r\n</a>b");
}

TEST(TagTextWriteTest, AnAmpersandDoesNotBecomeAnEntity) {
    // "&" followed by "lt;" can be read when tags stood between them; written plainly it would
    // read back as "<".
    const TRead r = read("&<b></b>lt;");
    ASSERT_EQ(r.text, "&lt;");
    const QString written = write(r.text, r.tags);
    EXPECT_TRUE(tagsBalance(written));
    EXPECT_TRUE(sameAttributes(r, read(written))) << written.toStdString();
    const TRead bold = read("<b>&<i></i>gt;</b>");
    EXPECT_TRUE(sameAttributes(bold, read(write(bold.text, bold.tags))));
}

TEST(TagTextWriteTest, CharactersWithoutTagsArePlain) {
    EXPECT_EQ(write("a<b", {}), "a&lt;b");
    EXPECT_EQ(write("ab", {tag(fsBold)}), "<b>a</b>b");
}

// read(write(read(t))) equals read(t) for every character, and the written tags balance.
TEST(TagTextWriteTest, RoundTripOfFormattedTexts) {
    const char* texts[] = {
        "plain text",
        "a<b>b</b>&lt;c",
        "<b>bold</b> <i>italic</i> <u>under</u> <s>struck</s>",
        "<b><i><u><s>all four</s></u></i></b>",
        "<b>a<i>b</b>c</i>d",
        "<font color=\"#ff0000\">red</font><font color=\"#00ff00\">green</font>",
        "<font color=red>r<font color=blue>b</font>d</font>",
        "<a href=\"kivo://db.kivo/tasks/1\">task</a>",
        "<a href=\"u\">x</a><u>y</u>",
        "<u>a<a href=\"l\">b</a>c</u>",
        "<a href=\"l\"><font color=\"#ff0000\">x</font></a>",
        "<a href=l><font color=#ff0000>x</font>y</a>",
        "<a href=l><b>x</b></u>y<u>z</a>",
        "<a href=l><font color=black>x</font></a>",
        "<font color=#0000ff>blue but no link</font>",
        "<a href=1>a</a><a href=2>b</a><a href=1>c</a>",
        "line 1\r\n<b>line 2\r\n</b>line 3\r\n",
        "<i>\r\n\r\n</i>x<i>\r\n</i>",
        "\r\n\r\n",
        "1 &lt; 2 &gt; 0 &amp; &lt;b&gt;",
        "&<b></b>lt; &<i></i>gt;",
        "<br><p>unknown</p> <x <b>y</b>",
        "< <> <<b>>",
        "unclosed <b>bold <i>italic",
        "</b></i></u></s></font></a>closing only",
        "Caf\xc3\xa9 \xe2\x9c\x88 <b>\xf0\x9f\x98\x80</b>",
        "<strong>s</strong><bold>b</bold><italic>i</italic><underline>u</underline><strike>s</strike>",
        "<a href=\"a<b\">lt in target</a>",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const TRead first = read(QString::fromUtf8(t));
        const QString written = write(first.text, first.tags);
        EXPECT_TRUE(tagsBalance(written));
        const TRead second = read(written);
        EXPECT_TRUE(sameAttributes(first, second)) << written.toStdString();
        EXPECT_EQ(write(second.text, second.tags), written);  // the output is stable
    }
}

// The same property for characters with arbitrary attributes, including combinations no
// stored text holds (links without underline, black or blue inside links, "&lt;" as text).
TEST(TagTextWriteTest, RoundTripOfGeneratedTagLists) {
    std::mt19937 random(20240601);
    const QString alphabet = QStringLiteral("ab&lt;g>\r\n \t<\xe9");
    const TColor colors[] = {0, kRed, kBlue, kGreen, 0x123456};
    const QString links[] = {QString(), QString(), QStringLiteral("L1"), QStringLiteral("kivo://x/tasks/2")};
    for (int round = 0; round < 3000; ++round) {
        const int length = int(random() % 12);
        TRead list;
        for (int i = 0; i < length; ++i) {
            list.text += alphabet[qsizetype(random() % alphabet.size())];
            list.tags.push_back(tag(TFontStyles(random() % 16), colors[random() % 5], links[random() % 4]));
        }
        const QString written = write(list.text, list.tags);
        ASSERT_TRUE(tagsBalance(written)) << round;
        ASSERT_TRUE(sameAttributes(list, read(written))) << round << ": " << written.toStdString();
    }
}

TEST(TagTextTest, TextToHTMLEscapesOnlyAngleBrackets) {
    EXPECT_EQ(TextToHTML("a<b> & c"), "a&lt;b&gt; & c");
    EXPECT_EQ(TextToHTML(""), "");
    EXPECT_EQ(TagTextToText(TextToHTML("x < y > z <b>")), "x < y > z <b>");
}

TEST(TagTextTest, PlainTextOfATagText) {
    struct Case {
        const char* tagText;
        const char* text;
    } cases[] = {
        {"a<b>b</b>&lt;c", "ab<c"},
        {"<a href=\"kivo://a/notes/1\">note</a>: <font color=red>see</font>", "note: see"},
        {"&amp;lt;", "&amp;lt;"},
        {"&&lt;", "&<"},
        {"x&lt", "x&lt"},  // an entity cut at the end stays text
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TagTextToText(QString::fromUtf8(c.tagText)), QString::fromUtf8(c.text)) << c.tagText;
}

TEST(TagTextTest, WriterHelperTests) {
    const TTag bold = tag(fsBold, kRed, "x");
    const TTag plain = tag(0);
    EXPECT_TRUE(IsStyleChanged(fsBold, bold, nullptr));
    EXPECT_TRUE(IsStyleChanged(fsBold, bold, &plain));
    EXPECT_FALSE(IsStyleChanged(fsBold, bold, &bold));
    EXPECT_FALSE(IsStyleChanged(fsItalic, bold, &plain));
    EXPECT_TRUE(IsColorChanged(bold, &plain));
    EXPECT_FALSE(IsColorChanged(plain, &bold));  // colour 0 is never written
    EXPECT_TRUE(IsURLChanged(bold, nullptr));
    EXPECT_FALSE(IsURLChanged(plain, &bold));
}
