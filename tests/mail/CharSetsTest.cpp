// Character sets: the table's names, decoding without whole-text fallback, encoding with the
// default character, and the one-byte-per-character forms.

#include "mail/CharSets.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Checks character set lookup, decoding and encoding with tables of cases that pair a set's name
// with exact bytes and text. The byte strings for decoding come mostly from bytes(), which takes
// ints because values above 0x7F would not fit a signed char inside braces, and which keeps zero
// bytes. Decoding must replace just the unreadable part of a text, and encoding must report when
// it used the default character. A last pass sends plain ASCII text through every entry of the
// table in both directions.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int v : values)
        result.append(char(v));
    return result;
}

TEST(CharSetsTest, NamesFindTheirEntry) {
    struct Case {
        const char* name;
        int index;
    };
    // Case, hyphens and underscores do not count, so "UTF8" and "Utf_8" find the same entry, and
    // "-" is left with nothing to find. CP1251 and windows-1251 are entries of their own. Not
    // being in the table, as with shift_jis, does not mean that a set cannot be decoded.
    const Case cases[] = {
        {"utf-8", 23},      {"UTF8", 23},           {"Utf_8", 23}, {"CP1251", 12},    {"windows-1251", 11},
        {"iso_8859-1", 24}, {"ks_c_5601-1987", 19}, {"GB2312", 5}, {"shift_jis", -1}, {"", -1},
        {"-", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindCharSetIndex(QString::fromLatin1(c.name)), c.index) << c.name;
    EXPECT_EQ(ToCharSetName(QStringLiteral("iso-8859_15")), QStringLiteral("ISO885915"));
    // The indexes above are positions in the table, so inserting or moving an entry changes them.
    ASSERT_EQ(CharSetTable().size(), 27u);
    EXPECT_STREQ(CharSetTable()[19].FullName, "Korean (UHC)");
}

TEST(CharSetsTest, DecodesEachSetAndReplacesOnlyWhatItCannotRead) {
    struct Case {
        const char* charSet;
        QByteArray input;
        QString expected;
    };
    // What replaces an unreadable byte depends on the set: "?" for a cut GBK pair, U+FFFD in
    // UTF-8. In the UTF-7 text the first hyphen after "Jjo" ends the encoded part and the second
    // is a real one. The NUL case gives its length, 3, because the text would otherwise end at the
    // NUL. In the last Windows-1255 case the letter held back has to come out before U+00FF, or
    // the order would change.
    const Case cases[] = {
        {"ISO-8859-1", bytes({0x47, 0x72, 0xFC, 0xDF, 0x65}), QStringLiteral("Grüße")},
        {"Windows-1252", bytes({0x80}), QStringLiteral("€")},
        {"Windows-1252", bytes({0x61, 0x81, 0x62}), QStringLiteral("a\u0081b")},  // undefined: its own value
        {"ISO-8859-15", bytes({0xA4}), QStringLiteral("€")},
        {"KOI8-R", bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}), QStringLiteral("Привет")},
        {"CP1251", bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}), QStringLiteral("Привет")},
        {"GBK", bytes({0xD6, 0xD0, 0xCE, 0xC4}), QStringLiteral("中文")},
        {"GBK", bytes({0xD6, 0xD0, 0xCE}), QStringLiteral("中?")},  // a truncated final sequence
        {"GBK", bytes({0xD6, 0xD0, 0x41}), QStringLiteral("中A")},
        {"GB2312", bytes({0xE9, 0x46}), QStringLiteral("镕")},  // a GBK character under the GB2312 label
        {"ISO-2022-JP", bytes({0x1B, 0x24, 0x42, 0x46, 0x7C, 0x4B, 0x5C, 0x1B, 0x28, 0x42}), QStringLiteral("日本")},
        {"ISO-2022-JP", bytes({0x1B, 0x28, 0x49, 0x31, 0x1B, 0x28, 0x42}), QStringLiteral("ｱ")},
        {"ks_c_5601-1987", bytes({0x8C, 0x63}), QStringLiteral("똠")},
        {"EUC-KR", bytes({0xB0, 0xA1}), QStringLiteral("가")},
        {"TIS-620", bytes({0xE4, 0xB7, 0xC2}), QStringLiteral("ไทย")},
        {"Big5", bytes({0xA4, 0xA4, 0xA4, 0xE5}), QStringLiteral("中文")},
        {"UTF-7", QByteArray("Hi Mom -+Jjo--!"), QStringLiteral("Hi Mom -☺-!")},
        {"UTF-8", bytes({0x61, 0xFF, 0x62}), QStringLiteral("a\uFFFDb")},        // one bad byte, one replacement
        {"UTF-8", bytes({0x61, 0x00, 0x62}), QString::fromUtf16(u"a\0b", 3)},    // a NUL is kept
        {"shift_jis", bytes({0x93, 0xFA, 0x96, 0x7B}), QStringLiteral("日本")},  // outside the table: iconv
        {"x-unknown", QByteArray("caf\xC3\xA9"), QStringLiteral("café")},        // unknown, valid UTF-8
        {"x-unknown", bytes({0x63, 0x61, 0x66, 0xE9}), QStringLiteral("café")},  // unknown, else Windows-1252
        {"", bytes({0xE9}), QStringLiteral("é")},
        {"UTF-8//IGNORE", bytes({0xE9}), QStringLiteral("é")},  // not a name iconv is handed
        {"UTF-8", QByteArray(), QString()},
        // The converter holds the last letter back for a combining point that might follow.
        {"Windows-1255", bytes({0xEC, 0xE9}), QStringLiteral("\u05DC\u05D9")},
        {"Windows-1255", bytes({0xEC, 0xFF, 0xE9}), QStringLiteral("\u05DC\u00FF\u05D9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharSetDecode(QString::fromLatin1(c.charSet), c.input), c.expected) << c.charSet;
}

TEST(CharSetsTest, EncodesWithTheDefaultCharacterAndSaysSo) {
    struct Case {
        const char* charSet;
        QString text;
        QByteArray expected;
        bool defaultUsed;
    };
    // In ISO-2022-JP the two bytes "F|" stand for 日 until ESC ( B switches back to ASCII; a "?"
    // written before that would be read as half of a pair. An ESC in the text itself is replaced
    // for the same reason, and the "$BI" after it stays plain text. In these literals a hex escape
    // takes in all hex digits that follow, so a letter from a to f directly after one would change
    // the byte.
    const Case cases[] = {
        {"ISO-8859-1", QStringLiteral("€"), "?", true},
        {"UTF-8", QStringLiteral("€"), "\xE2\x82\xAC", false},
        {"ISO-2022-JP", QStringLiteral("€"), "?", true},
        {"ISO-2022-JP", QStringLiteral("日€"), "\x1B$BF|\x1B(B?", true},  // back to ASCII before the default
        {"Windows-1252", QStringLiteral("€ä"), "\x80\xE4", false},
        {"KOI8-R", QStringLiteral("Привет"), "\xF0\xD2\xC9\xD7\xC5\xD4", false},
        {"x-unknown", QStringLiteral("é☺"), "\xE9?", true},          // outside the table: Windows-1252
        {"UTF-8", QString(QChar(0xD800)), "?", true},                // a lone surrogate
        {"ISO-2022-JP", QStringLiteral("a\x1B$BI"), "a?$BI", true},  // an escape would start a shift
    };
    for (const Case& c : cases) {
        const TEncoded encoded = CharSetEncode(QString::fromLatin1(c.charSet), c.text, '?');
        EXPECT_EQ(encoded.Bytes, c.expected) << c.charSet;
        EXPECT_EQ(encoded.DefaultUsed, c.defaultUsed) << c.charSet;
    }
    // Every table entry encodes what it decodes.
    for (const TCharSet& set : CharSetTable()) {
        const QString name = QString::fromLatin1(set.Name);
        const TEncoded encoded = CharSetEncode(name, QStringLiteral("Mail 42"), '?');
        EXPECT_FALSE(encoded.DefaultUsed) << set.Name;
        EXPECT_EQ(CharSetDecode(name, encoded.Bytes), QStringLiteral("Mail 42")) << set.Name;
    }
}

TEST(CharSetsTest, OneBytePerCharacterForms) {
    // Each character becomes the byte of its own code: é is 0xE9, while € lies above 0xFF and
    // turns into "?", although Windows-1252 has a byte for it.
    EXPECT_EQ(StringToRawByteString(QStringLiteral("aé€")), QByteArray("a\xE9?"));
    EXPECT_EQ(RawByteStringToString(QByteArray("a\xE9")), QStringLiteral("aé"));
    // The _2 forms carry encoded bytes in a string, one character per byte: é in UTF-8 comes back
    // as two characters, 0xC3 and 0xA9.
    EXPECT_EQ(CharSetDecode_2(QStringLiteral("KOI8-R"), RawByteStringToString("\xF0\xD2\xC9")), QStringLiteral("При"));
    EXPECT_EQ(CharSetEncode_2(QStringLiteral("UTF-8"), QStringLiteral("é")), RawByteStringToString("\xC3\xA9"));
}

}  // namespace
