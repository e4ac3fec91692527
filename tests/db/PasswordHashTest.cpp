// Checks that a password's hash is the first 8 bytes of the MD5 of its UTF-16 little-endian form,
// and that its key bytes are its Windows-1252 form. Expected hashes come from byte arrays written
// by hand. The last test joins both halves: the hash made from the key bytes must equal the hash
// of the typed text. The define stands before the includes because md5.h looks for it when it is
// read.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "db/PasswordHash.h"

#include "shell/KivoError.h"

#include <crypto++/md5.h>

#include <gtest/gtest.h>

#include <vector>

namespace kivo {
namespace {

// First 8 bytes of MD5(bytes), little-endian, signed: computed here over a byte array written out
// by hand, independently of any string conversion.
int64_t md5Prefix(const std::vector<uint8_t>& bytes) {
    uint8_t digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    CryptoPP::Weak::MD5().CalculateDigest(digest, bytes.data(), bytes.size());
    uint64_t value = 0;
    // Byte 0 ends up lowest: 01 02 followed by zeros gives 0x0201, or 513. Each byte is widened
    // before the shift, since shifting a plain int by 32 or more is undefined.
    for (int i = 0; i < 8; ++i)
        value |= uint64_t(digest[i]) << (8 * i);
    return int64_t(value);
}

// Zero is a special case for null and empty strings, not the MD5 prefix of no bytes, which is
// another number.
TEST(PasswordHashTest, EmptyPasswordIsZero) {
    EXPECT_EQ(GetPasswordHash(QString()), 0);
    EXPECT_EQ(GetPasswordHash(""), 0);
}

TEST(PasswordHashTest, IsTheMd5PrefixOfTheUtf16LittleEndianBytes) {
    struct Case {
        QString password;
        std::vector<uint8_t> utf16le;
    };
    // The euro sign U+20AC becomes AC 20, low byte first. Its literal is split before the 1
    // because a hex escape would take that digit as its own.
    const std::vector<Case> cases = {
        {QStringLiteral("a"), {0x61, 0x00}},
        {QStringLiteral("secret"), {0x73, 0x00, 0x65, 0x00, 0x63, 0x00, 0x72, 0x00, 0x65, 0x00, 0x74, 0x00}},
        {QString::fromUtf8("P\xC3\xA4ss\xE2\x82\xAC"
                           "1"),  // "Päss€1"
         {0x50, 0x00, 0xE4, 0x00, 0x73, 0x00, 0x73, 0x00, 0xAC, 0x20, 0x31, 0x00}},
        {QString::fromUtf8("\xF0\x9D\x84\x9E"),  // U+1D11E, a surrogate pair
         {0x34, 0xD8, 0x1E, 0xDD}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPasswordHash(c.password), md5Prefix(c.utf16le)) << c.password.toStdString();
}

TEST(PasswordHashTest, KeyBytesAreWindows1252) {
    EXPECT_EQ(dataPasswordBytes(QString::fromUtf8("P\xC3\xA4ss\xE2\x82\xAC"
                                                  "1")),
              QByteArray("P\xE4ss\x80"
                         "1"));
    EXPECT_EQ(dataPasswordBytes(QStringLiteral("plain ascii")), QByteArray("plain ascii"));
}

TEST(PasswordHashTest, RefusesPasswordsTheAnsiCodePageCannotHold) {
    // One character outside the code page refuses the whole password, even after a plain "abc" or
    // beside an o with acute, which 1252 does hold.
    for (const char* utf8 : {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C",  // Cyrillic
                             "abc\xF0\x9F\x98\x80",                               // an emoji
                             "\xC5\x81\xC3\xB3"
                             "d\xC5\xBA"}) {  // Polish letters outside 1252
        const QString password = QString::fromUtf8(utf8);
        try {
            dataPasswordBytes(password);
            ADD_FAILURE() << "accepted " << utf8;
        } catch (const EKivoError& error) {
            EXPECT_TRUE(error.message().contains("Windows-1252")) << error.message().toStdString();
        }
    }
}

TEST(PasswordHashTest, HashOfTheKeyBytesMatchesTheHashOfTheTypedPassword) {
    // The hashes agree only if the key bytes lead back to the same UTF-16 units: 8A to U+0160, and
    // 81, which has no printable character in 1252, to U+0081.
    for (const char* utf8 : {"secret",
                             "P\xC3\xA4ss\xE2\x82\xAC"
                             "1",
                             "\xC5\xA0"
                             "ifra\xC2\x81"}) {
        const QString password = QString::fromUtf8(utf8);
        EXPECT_EQ(dataPasswordHash(dataPasswordBytes(password)), GetPasswordHash(password)) << utf8;
    }
}

}  // namespace
}  // namespace kivo
