#pragma once
// The 64-bit ID under which a key is stored (PGPKEYS.IDKEY): the eight octets of its OpenPGP key ID,
// in the order OpenPGP writes them, read as a little-endian integer (the first octet is the lowest
// byte). Databases written by other programs hold their keys under this number, so it must stay.
// Pure functions; thread-safe.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace kivo {

// The ID of a key ID given in hexadecimal ("5F7361E6AC3A7EAA", as RNP and every OpenPGP tool
// show it; either case); nothing unless it is exactly 16 hexadecimal digits.
std::optional<int64_t> KeyIdFromHex(QStringView hex);
// The key ID the stored ID stands for, in the usual form: 16 upper-case hexadecimal digits.
QString KeyIdHex(int64_t idKey);

}  // namespace kivo
