// The field ciphers must produce the bytes of the database format exactly. The expected bytes are
// built here by a second route: the key straight from the hash, the block cipher straight from
// Crypto++, and the chained mode unrolled by hand from its formulas.

#include "db/FieldCipher.h"
#include "shell/KivoError.h"

#include <crypto++/aes.h>
#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/ripemd.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo {
namespace {

using Bytes = std::vector<uint8_t>;
// Enciphers one block in place with the raw published cipher.
using RawEncipher = std::function<void(uint8_t*)>;

const QByteArray kPassword("Kivo-\xE4\xDF-secret");  // Windows-1252 bytes, as TDB hands them over

Bytes bytesOf(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

Bytes ripemd128(const QByteArray& data) {
    Bytes digest(CryptoPP::RIPEMD128::DIGESTSIZE);
    CryptoPP::RIPEMD128().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(data.data()),
                                          size_t(data.size()));
    return digest;
}

Bytes ripemd256(const QByteArray& data) {
    Bytes digest(CryptoPP::RIPEMD256::DIGESTSIZE);
    CryptoPP::RIPEMD256().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(data.data()),
                                          size_t(data.size()));
    return digest;
}

Bytes firstBytes(const Bytes& bytes, size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + long(count));
}

template <class Cipher>
RawEncipher rawEncipher(const Bytes& key) {
    auto cipher = std::make_shared<typename Cipher::Encryption>(key.data(), key.size());
    return [cipher](uint8_t* block) { cipher->ProcessBlock(block); };
}

// The format's 24-byte triple DES, from its description: lanes at 0, 8, 16; E under K1, exchange
// bytes 4..7 with 8..11, D under K2, exchange, E under K3.
RawEncipher rawLaneTripleDes(const Bytes& key) {
    auto k1 = std::make_shared<CryptoPP::DES::Encryption>(key.data(), 8);
    auto k2 = std::make_shared<CryptoPP::DES::Decryption>(key.data() + 8, 8);
    auto k3 = std::make_shared<CryptoPP::DES::Encryption>(key.data() + 16, 8);
    return [k1, k2, k3](uint8_t* block) {
        const auto exchange = [block] {
            for (int i = 0; i < 4; ++i)
                std::swap(block[4 + i], block[8 + i]);
        };
        k1->ProcessBlock(block), k1->ProcessBlock(block + 8), k1->ProcessBlock(block + 16);
        exchange();
        k2->ProcessBlock(block), k2->ProcessBlock(block + 8), k2->ProcessBlock(block + 16);
        exchange();
        k3->ProcessBlock(block), k3->ProcessBlock(block + 8), k3->ProcessBlock(block + 16);
    };
}

Bytes withZeros(Bytes bytes, size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return bytes;
}

// One row of the algorithm table: the block size and the raw encipher keyed from a password.
struct AlgorithmCase {
    TABSCryptoAlgorithm algorithm;
    const char* label;
    size_t blockSize;
    std::function<RawEncipher(const QByteArray& password)> keyedEncipher;
};

const std::vector<AlgorithmCase>& algorithmCases() {
    static const std::vector<AlgorithmCase> cases = {
        {TABSCryptoAlgorithm::craRijndael_128, "Rijndael_128", 16,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::AES>(ripemd128(p)); }},
        {TABSCryptoAlgorithm::craRijndael_256, "Rijndael_256", 16,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::AES>(ripemd256(p)); }},
        {TABSCryptoAlgorithm::craDES_Single, "DES_Single", 8,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::DES>(firstBytes(ripemd128(p), 8)); }},
        {TABSCryptoAlgorithm::craDES_Triple, "DES_Triple", 24,
         [](const QByteArray& p) { return rawLaneTripleDes(withZeros(ripemd128(p), 8)); }},
        {TABSCryptoAlgorithm::craBlowfish, "Blowfish", 8,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::Blowfish>(ripemd256(p)); }},
        {TABSCryptoAlgorithm::craTwofish_128, "Twofish_128", 16,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::Twofish>(ripemd128(p)); }},
        {TABSCryptoAlgorithm::craTwofish_256, "Twofish_256", 16,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::Twofish>(ripemd256(p)); }},
        {TABSCryptoAlgorithm::craSquare, "Square", 16,
         [](const QByteArray& p) { return rawEncipher<CryptoPP::Square>(ripemd128(p)); }},
    };
    return cases;
}

Bytes enciphered(const RawEncipher& encipher, Bytes block) {
    encipher(block.data());
    return block;
}

// a xor b over the length of a (b may be longer).
Bytes xored(const Bytes& a, const Bytes& b) {
    Bytes out(a);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] ^= b[i];
    return out;
}

Bytes slice(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + long(from), bytes.begin() + long(to));
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The mode unrolled by hand for values of up to two whole blocks and a tail:
//   C1 = E(P1 xor V), F1 = C1 xor V, C2 = E(P2 xor F1), F2 = C2 xor F1, tail xor E(F).
Bytes expectedCipherText(const RawEncipher& E, size_t b, const Bytes& plain) {
    const size_t n = plain.size();
    const Bytes V(b, 0xFF);
    if (n < b)
        return xored(plain, enciphered(E, V));
    const Bytes C1 = enciphered(E, xored(slice(plain, 0, b), V));
    const Bytes F1 = xored(C1, V);
    if (n == b)
        return C1;
    if (n < 2 * b)
        return joined({C1, xored(slice(plain, b, n), enciphered(E, F1))});
    const Bytes C2 = enciphered(E, xored(slice(plain, b, 2 * b), F1));
    const Bytes F2 = xored(C2, F1);
    if (n == 2 * b)
        return joined({C1, C2});
    EXPECT_LT(n, 3 * b) << "the hand-unrolled mode covers two blocks and a tail";
    return joined({C1, C2, xored(slice(plain, 2 * b, n), enciphered(E, F2))});
}

Bytes samplePlain(size_t length, uint8_t seed = 0) {
    Bytes plain(length);
    for (size_t i = 0; i < length; ++i)
        plain[i] = uint8_t(i * 37 + 11 + seed);
    return plain;
}

Bytes encode(FieldCipher& cipher, Bytes value) {
    cipher.encode(value.data(), int64_t(value.size()));
    return value;
}

Bytes decode(FieldCipher& cipher, Bytes value) {
    cipher.decode(value.data(), int64_t(value.size()));
    return value;
}

std::unique_ptr<FieldCipher> makeCipher(TABSCryptoAlgorithm algorithm, const QByteArray& password = kPassword) {
    auto cipher = InitCryptoAlg(algorithm, password);
    EXPECT_NE(cipher, nullptr);
    return cipher;
}

class FieldCipherAlgorithmTest : public testing::TestWithParam<AlgorithmCase> {};

TEST_P(FieldCipherAlgorithmTest, EnciphersKnownAnswersAndDeciphersThemBack) {
    const AlgorithmCase& c = GetParam();
    const RawEncipher E = c.keyedEncipher(kPassword);
    std::vector<size_t> lengths = {5, 16, 20};
    if (c.blockSize == 24)
        lengths.insert(lengths.end(), {24, 30});
    auto cipher = makeCipher(c.algorithm);
    for (size_t length : lengths) {
        SCOPED_TRACE(length);
        const Bytes plain = samplePlain(length);
        const Bytes expected = expectedCipherText(E, c.blockSize, plain);
        ASSERT_EQ(expected.size(), length);
        EXPECT_EQ(encode(*cipher, plain), expected);
        EXPECT_EQ(decode(*cipher, expected), plain);
    }
}

TEST_P(FieldCipherAlgorithmTest, RoundTripsEveryLengthUpTo70) {
    auto writer = makeCipher(GetParam().algorithm);
    auto reader = makeCipher(GetParam().algorithm);  // TDB reads and writes with two objects
    for (size_t length = 0; length <= 70; ++length) {
        const Bytes plain = samplePlain(length, uint8_t(length));
        const Bytes stored = encode(*writer, plain);
        ASSERT_EQ(stored.size(), length);
        if (length >= 4) {
            EXPECT_NE(stored, plain) << length;
        }
        EXPECT_EQ(decode(*reader, stored), plain) << length;
    }
}

TEST_P(FieldCipherAlgorithmTest, EqualValuesGiveEqualBytesWhateverCameBefore) {
    auto cipher = makeCipher(GetParam().algorithm);
    const Bytes value = samplePlain(41);
    const Bytes first = encode(*cipher, value);
    encode(*cipher, samplePlain(29, 7));
    decode(*cipher, samplePlain(53, 9));
    EXPECT_EQ(encode(*cipher, value), first);
    EXPECT_EQ(encode(*makeCipher(GetParam().algorithm), value), first);
}

TEST_P(FieldCipherAlgorithmTest, DeciphersTheTailWithTheEncipherFunction) {
    const AlgorithmCase& c = GetParam();
    const RawEncipher E = c.keyedEncipher(kPassword);
    auto cipher = makeCipher(c.algorithm);
    const Bytes V(c.blockSize, 0xFF);

    // A value shorter than a block is only a tail: stored xor E(V).
    const Bytes shortStored = samplePlain(c.blockSize - 3, 5);
    EXPECT_EQ(decode(*cipher, shortStored), xored(shortStored, enciphered(E, V)));

    // After one whole block C1 the register is C1 xor V, and the tail is stored xor E(C1 xor V).
    const Bytes stored = samplePlain(c.blockSize + 3, 6);
    const Bytes C1 = slice(stored, 0, c.blockSize);
    const Bytes expectedTail = xored(slice(stored, c.blockSize, stored.size()), enciphered(E, xored(C1, V)));
    EXPECT_EQ(slice(decode(*cipher, stored), c.blockSize, stored.size()), expectedTail);
}

TEST_P(FieldCipherAlgorithmTest, WholeBlockPrefixMatchesTheStartOfTheFullValue) {
    const size_t b = GetParam().blockSize;
    auto cipher = makeCipher(GetParam().algorithm);
    const Bytes full = samplePlain(2 * b + 7);
    const Bytes prefix = slice(full, 0, 2 * b);
    EXPECT_EQ(encode(*cipher, prefix), slice(encode(*cipher, full), 0, 2 * b));
}

TEST_P(FieldCipherAlgorithmTest, AnotherPasswordGivesOtherBytes) {
    const Bytes plain = samplePlain(37);
    EXPECT_NE(encode(*makeCipher(GetParam().algorithm, "password-one"), plain),
              encode(*makeCipher(GetParam().algorithm, "password-two"), plain));
}

TEST_P(FieldCipherAlgorithmTest, LeavesEmptyAndNegativeSizesAlone) {
    auto cipher = makeCipher(GetParam().algorithm);
    Bytes value = samplePlain(8);
    const Bytes original = value;
    cipher->encode(value.data(), 0);
    cipher->decode(value.data(), -5);
    cipher->encode(nullptr, 0);
    EXPECT_EQ(value, original);
}

// A value handled in pieces of whole blocks, the tail in the last one, is the value handled whole;
// a piece that breaks a block before the end, or one after the end, is refused.
TEST_P(FieldCipherAlgorithmTest, PiecesGiveTheBytesOfTheWholeValue) {
    auto cipher = makeCipher(GetParam().algorithm);
    const int64_t b = cipher->blockSize();
    EXPECT_EQ(b, GetParam().blockSize);
    for (int64_t length : {int64_t(0), b - 1, b, b + 1, 3 * b, 3 * b + 5, kFieldCipherPieceUnit * 2 + 7}) {
        for (int64_t piece : {b, 2 * b, kFieldCipherPieceUnit}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", piece " << piece);
            const Bytes plain = samplePlain(size_t(length), uint8_t(piece));
            Bytes pieces = plain;
            FieldCipherChain encoding;
            for (int64_t at = 0;; at += piece) {
                const int64_t size = std::min(piece, length - at);
                const bool last = at + piece >= length;
                cipher->encodePiece(encoding, pieces.data() + at, size, last);
                if (last)
                    break;
            }
            EXPECT_EQ(pieces, encode(*cipher, plain));
            FieldCipherChain decoding;
            for (int64_t at = 0;; at += piece) {
                const int64_t size = std::min(piece, length - at);
                const bool last = at + piece >= length;
                cipher->decodePiece(decoding, pieces.data() + at, size, last);
                if (last)
                    break;
            }
            EXPECT_EQ(pieces, plain);
        }
    }
    Bytes value = samplePlain(size_t(3 * b));
    FieldCipherChain chain;
    EXPECT_THROW(cipher->encodePiece(chain, value.data(), b + 1, /*last=*/false), EKivoError);
    cipher->encodePiece(chain, value.data(), b, /*last=*/true);
    EXPECT_THROW(cipher->encodePiece(chain, value.data() + b, b, /*last=*/true), EKivoError);
}

INSTANTIATE_TEST_SUITE_P(AllAlgorithms, FieldCipherAlgorithmTest, testing::ValuesIn(algorithmCases()),
                         [](const testing::TestParamInfo<AlgorithmCase>& param) { return param.param.label; });

TEST(FieldCipherTest, EveryStoredOrdinalHasACipherAndNoOtherDoes) {
    for (int ordinal = 0; ordinal <= 7; ++ordinal)
        EXPECT_NE(InitCryptoAlg(TABSCryptoAlgorithm(ordinal), kPassword), nullptr) << ordinal;
    EXPECT_EQ(InitCryptoAlg(TABSCryptoAlgorithm(8), kPassword), nullptr);
    EXPECT_EQ(InitCryptoAlg(TABSCryptoAlgorithm(-1), kPassword), nullptr);
}

TEST(FieldCipherTest, TripleDesWithASixteenByteDigestUsesAnAllZeroThirdKey) {
    const Bytes digest = ripemd128(kPassword);
    ASSERT_EQ(digest.size(), 16u);
    const Bytes plain = samplePlain(24);
    const Bytes stored = encode(*makeCipher(TABSCryptoAlgorithm::craDES_Triple), plain);

    const RawEncipher zeroThirdKey = rawLaneTripleDes(withZeros(digest, 8));
    EXPECT_EQ(stored, expectedCipherText(zeroThirdKey, 24, plain));
    // Not the two-key convention that reuses K1 as K3.
    const RawEncipher firstKeyAgain = rawLaneTripleDes(joined({digest, firstBytes(digest, 8)}));
    EXPECT_NE(stored, expectedCipherText(firstKeyAgain, 24, plain));
}

TEST(FieldCipherTest, TripleDesMixesTheFirstTwoLanesOnly) {
    auto cipher = makeCipher(TABSCryptoAlgorithm::craDES_Triple);
    const Bytes plain = samplePlain(24);
    Bytes changed = plain;
    changed[0] ^= 0x01;  // lane 0
    const Bytes a = encode(*cipher, plain);
    const Bytes b = encode(*cipher, changed);
    EXPECT_NE(slice(a, 0, 8), slice(b, 0, 8));
    EXPECT_NE(slice(a, 8, 16), slice(b, 8, 16));  // reached through the exchange of bytes 4..11
    EXPECT_EQ(slice(a, 16, 24), slice(b, 16, 24));
}

// The test's own route rests on Crypto++; these published vectors show that it is the published
// hash and ciphers with their published byte order.
TEST(FieldCipherTest, TestRouteMatchesPublishedVectors) {
    EXPECT_EQ(ripemd128("abc"), bytesOf("c14a12199c66e4ba84636b0f69144c77"));
    EXPECT_EQ(ripemd256("abc"), bytesOf("afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"));
    // FIPS-197 appendix C.1 (AES-128).
    EXPECT_EQ(enciphered(rawEncipher<CryptoPP::AES>(bytesOf("000102030405060708090a0b0c0d0e0f")),
                         bytesOf("00112233445566778899aabbccddeeff")),
              bytesOf("69c4e0d86a7b0430d8cdb78070b4c55a"));
    // The classic DES worked example (key 133457799BBCDFF1).
    EXPECT_EQ(enciphered(rawEncipher<CryptoPP::DES>(bytesOf("133457799bbcdff1")), bytesOf("0123456789abcdef")),
              bytesOf("85e813540f0ab405"));
    // Blowfish reference vector, all-zero key and block.
    EXPECT_EQ(enciphered(rawEncipher<CryptoPP::Blowfish>(Bytes(8, 0)), Bytes(8, 0)), bytesOf("4ef997456198dd78"));
    // Twofish reference vector, all-zero 128-bit key and block.
    EXPECT_EQ(enciphered(rawEncipher<CryptoPP::Twofish>(Bytes(16, 0)), Bytes(16, 0)),
              bytesOf("9f589f5cf6122c32b6bfec2f2ae8c35a"));
}

}  // namespace
}  // namespace kivo
