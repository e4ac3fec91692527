/*
 * Converts a key ID between 16 hexadecimal digits and a 64-bit integer, taking the first octet as
 * the lowest byte in both directions.
 */
#include "pgp/PGPKeyId.h"

namespace kivo {

namespace {

constexpr int kKeyIdOctets = 8;

}  // namespace

std::optional<int64_t> KeyIdFromHex(QStringView hex) {
    if (hex.size() != 2 * kKeyIdOctets)
        return std::nullopt;
    uint64_t value = 0;
    for (int octet = 0; octet < kKeyIdOctets; ++octet) {
        bool ok = false;
        const uint64_t byte = hex.sliced(2 * octet, 2).toUInt(&ok, 16);
        // toUInt accepts a sign or blanks in some forms; only two digits make an octet.
        if (!ok || !hex[2 * octet].isLetterOrNumber() || !hex[2 * octet + 1].isLetterOrNumber())
            return std::nullopt;
        // "0102000000000000" gives 0x01 + (0x02 << 8) = 513.
        value |= byte << (8 * octet);
    }
    // A last octet of 0x80 or above makes the result negative; KeyIdHex casts back to unsigned and
    // restores the same digits.
    return int64_t(value);
}

QString KeyIdHex(int64_t idKey) {
    const auto value = uint64_t(idKey);
    QString hex;
    hex.reserve(2 * kKeyIdOctets);
    for (int octet = 0; octet < kKeyIdOctets; ++octet)
        hex += QStringLiteral("%1").arg((value >> (8 * octet)) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

}  // namespace kivo
