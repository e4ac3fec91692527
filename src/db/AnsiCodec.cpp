#include "db/AnsiCodec.h"

#include <array>

namespace kivo {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes, which map to the C1 control
// characters of the same value so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t byteToChar(uint8_t b) {
    if (b >= 0x80 && b <= 0x9F) {
        const char16_t c = kHighControls[b - 0x80];
        return c ? c : char16_t(b);
    }
    return char16_t(b);
}

// -1 when the character has no byte.
int charToByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c || (kHighControls[i] == 0 && c == 0x80 + i))
            return 0x80 + i;
    }
    return -1;
}

}  // namespace

QByteArray toAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = charToByte(ch.unicode());
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

QString fromAnsi(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(QChar(byteToChar(uint8_t(b))));
    return out;
}

bool isAnsiRepresentable(const QString& text) {
    for (QChar ch : text) {
        if (charToByte(ch.unicode()) < 0)
            return false;
    }
    return true;
}

}  // namespace kivo
