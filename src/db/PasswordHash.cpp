// Computes the 64-bit hash of a data password and converts the password to and from its key bytes.
// Both hash functions end in GetPasswordHash, so typed text and key bytes give the same value for
// the same password. The macro has to precede the Crypto++ header, which refuses to compile
// without it.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "db/PasswordHash.h"

#include "db/AnsiCodec.h"
#include "shell/KivoError.h"

#include <crypto++/md5.h>

#include <array>

namespace kivo {

int64_t GetPasswordHash(const QString& password) {
    if (password.isEmpty())
        return 0;
    CryptoPP::Weak::MD5 md5;
    for (const QChar ch : password) {
        const char16_t unit = ch.unicode();
        const std::array<CryptoPP::byte, 2> littleEndian = {CryptoPP::byte(unit & 0xFF), CryptoPP::byte(unit >> 8)};
        md5.Update(littleEndian.data(), littleEndian.size());
    }
    std::array<CryptoPP::byte, CryptoPP::Weak::MD5::DIGESTSIZE> digest{};
    md5.Final(digest.data());
    uint64_t value = 0;
    // Runs from byte 7 down so that digest[0] ends up lowest: a digest starting 01 02 followed by
    // six zero bytes gives 0x0201, or 513.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | digest[size_t(i)];
    return static_cast<int64_t>(value);
}

QByteArray dataPasswordBytes(const QString& password) {
    if (!isAnsiRepresentable(password))
        throw EKivoError(
            QStringLiteral("The data password contains characters that a data password cannot hold. "
                           "Use only characters of the Windows-1252 (Western European) character set."));
    return toAnsi(password);
}

int64_t dataPasswordHash(const QByteArray& keyBytes) {
    return GetPasswordHash(fromAnsi(keyBytes));
}

}  // namespace kivo
