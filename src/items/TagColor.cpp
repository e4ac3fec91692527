/*
 * Converts between the colour notation of tag text and blue-green-red numbers. Reading tries the
 * "#" form first and otherwise looks the text up in a fixed table, whose values are already in
 * blue-green-red order and need no swap. The "#" form passes through SwapRedBlue in both
 * directions.
 */
#include "items/TagColor.h"

#include <array>

namespace kivo {

namespace {

struct TNamedColor {
    const char* name;  // lower case, without the "cl" prefix
    TColor color;      // blue-green-red
};

constexpr std::array<TNamedColor, 22> kNamedColors = {{
    {"black", 0x000000},  {"maroon", 0x000080},     {"green", 0x008000},   {"olive", 0x008080},   {"navy", 0x800000},
    {"purple", 0x800080}, {"teal", 0x808000},       {"gray", 0x808080},    {"silver", 0xC0C0C0},  {"red", 0x0000FF},
    {"lime", 0x00FF00},   {"yellow", 0x00FFFF},     {"blue", 0xFF0000},    {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},
    {"white", 0xFFFFFF},  {"moneygreen", 0xC0DCC0}, {"skyblue", 0xF0CAA6}, {"cream", 0xF0FBFF},   {"medgray", 0xA4A0A0},
    {"ltgray", 0xC0C0C0}, {"dkgray", 0x808080},
}};

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// ASCII-only comparison without regard to case, as the format's own lower-casing works.
bool equalsIgnoringAsciiCase(QStringView text, const char* lower) {
    qsizetype i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char16_t u = text[i].unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u - 'A' + 'a');
        if (u != char16_t(lower[i]))
            return false;
    }
    // Rejects text that merely starts with the name, such as "reds" for "red".
    return i == text.size();
}

}  // namespace

TColor SwapRedBlue(TColor color) {
    // Unsigned, so that the right shift brings in no sign bits. 0xF0CAA6 becomes 0xA6CAF0, and the
    // top byte is dropped.
    const uint32_t c = uint32_t(color);
    return TColor(((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu));
}

bool StrToColor(QStringView text, TColor& color) {
    if (text.isEmpty())
        return false;
    if (text.front() == QLatin1Char('#')) {
        if (text.size() == 1)
            return false;
        // Leading zeros are allowed; a value that no longer fits 32 bits is no colour.
        uint64_t value = 0;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return false;
            value = value * 16 + uint64_t(digit);
            // Checked after each digit, so the 64-bit value cannot overflow however many digits
            // follow.
            if (value > 0xFFFFFFFFull)
                return false;
        }
        if (value == 0xFFFFFFFFull)
            return false;
        // The digits are one plain number: "#ff8000" gives 0x0080FF, while "#f00" is 0x000F00 and
        // not a short form of red.
        color = SwapRedBlue(TColor(uint32_t(value)));
        return true;
    }
    for (const TNamedColor& named : kNamedColors) {
        if (equalsIgnoringAsciiCase(text, named.name)) {
            color = named.color;
            return true;
        }
    }
    return false;
}

QString ColorToHashText(TColor color) {
    // Padding to six digits keeps leading zeros: 0xFF0000 (blue) swaps to 0x0000FF and is written
    // as "#0000ff".
    return QStringLiteral("#%1").arg(uint32_t(SwapRedBlue(color)), 6, 16, QLatin1Char('0'));
}

}  // namespace kivo
