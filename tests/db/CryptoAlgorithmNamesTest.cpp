/*
 * Pins the mapping between algorithm ordinals and their text names in both directions. Ordinals 0
 * to 7 each have one full name, lookup by name also takes shorter forms, and text that matches
 * neither yields an empty result, not a default algorithm.
 */
#include "db/CryptoAlgorithmNames.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(CryptoAlgorithmNamesTest, EnumeratorNamesRoundTrip) {
    // The index is the ordinal that the loop casts to the enum, so the order matters: names[3] has
    // to be the name of ordinal 3.
    const char* names[] = {"craRijndael_128", "craRijndael_256", "craDES_Single",  "craDES_Triple",
                           "craBlowfish",     "craTwofish_128",  "craTwofish_256", "craSquare"};
    for (int ordinal = 0; ordinal < 8; ++ordinal) {
        const auto algorithm = TABSCryptoAlgorithm(ordinal);
        EXPECT_EQ(cryptoAlgorithmName(algorithm), QLatin1String(names[ordinal]));
        EXPECT_EQ(cryptoAlgorithmFromName(names[ordinal]), algorithm);
        EXPECT_EQ(cryptoAlgorithmFromName(QString(names[ordinal]).toUpper()), algorithm);
    }
    // One past the last ordinal. QString() compares equal to an empty string too, so this accepts
    // either.
    EXPECT_EQ(cryptoAlgorithmName(TABSCryptoAlgorithm(8)), QString());
}

TEST(CryptoAlgorithmNamesTest, ShortFormsAreAccepted) {
    const std::pair<const char*, TABSCryptoAlgorithm> cases[] = {
        {"rijndael128", TABSCryptoAlgorithm::craRijndael_128}, {"aes128", TABSCryptoAlgorithm::craRijndael_128},
        {"rijndael256", TABSCryptoAlgorithm::craRijndael_256}, {"AES256", TABSCryptoAlgorithm::craRijndael_256},
        {"des", TABSCryptoAlgorithm::craDES_Single},           {"3DES", TABSCryptoAlgorithm::craDES_Triple},
        {"blowfish", TABSCryptoAlgorithm::craBlowfish},        {"twofish128", TABSCryptoAlgorithm::craTwofish_128},
        {" twofish256 ", TABSCryptoAlgorithm::craTwofish_256}, {"Square", TABSCryptoAlgorithm::craSquare},
    };
    for (const auto& [name, algorithm] : cases)
        EXPECT_EQ(cryptoAlgorithmFromName(name), algorithm) << name;
    // Checks only that each offered short name is understood; the table above pins which algorithm
    // a name means.
    for (const QString& shortName : cryptoAlgorithmShortNames())
        EXPECT_TRUE(cryptoAlgorithmFromName(shortName).has_value()) << shortName.toStdString();
}

TEST(CryptoAlgorithmNamesTest, UnknownNamesGiveNothing) {
    // "aes" and "twofish" lack the key size that would choose between two algorithms, and "3"
    // shows that an ordinal written as text is not a name.
    for (const char* name : {"", "aes", "rc4", "twofish", "3", "craRijndael", "des3 "})
        EXPECT_FALSE(cryptoAlgorithmFromName(name).has_value()) << name;
}

}  // namespace
}  // namespace kivo
