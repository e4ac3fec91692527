/*
 * Turns an algorithm ordinal and a password into a keyed field cipher. The table kSetups says how
 * the password's digest becomes a key and which block cipher takes it; ChainedFieldCipher then
 * adds the chaining. The whole-value calls encode and decode are the piecewise calls with a single
 * last piece.
 */
#include "db/FieldCipher.h"

#include "db/ChainedFieldCipher.h"
#include "db/CryptoppBlockCipher.h"
#include "db/LaneTripleDesCipher.h"

#include <crypto++/blowfish.h>
#include <crypto++/des.h>
#include <crypto++/rijndael.h>
#include <crypto++/ripemd.h>
#include <crypto++/square.h>
#include <crypto++/twofish.h>

#include <algorithm>
#include <optional>

namespace kivo {
namespace {

enum class KeyHash { Ripemd128, Ripemd256 };

// The set-up of one algorithm. The order of the database format's table; the key is the first
// min(digest length, maxKeyLength) digest bytes, zero-padded up to fixedKeyLength where the key
// schedule takes a key of one fixed size.
struct CipherSetup {
    TABSCryptoAlgorithm algorithm;
    KeyHash hash;
    int maxKeyLength;
    int fixedKeyLength;  // 0: the schedule takes the key as long as it is
    std::unique_ptr<BlockCipher> (*makeBlockCipher)(const QByteArray& key);
};

std::unique_ptr<BlockCipher> makeLaneTripleDes(const QByteArray& key) {
    return std::make_unique<LaneTripleDesCipher>(key);
}

constexpr int kRijndaelMaxKey = 32;
constexpr int kDesKey = 8;
constexpr int kBlowfishMaxKey = 56;
constexpr int kTwofishMaxKey = 32;
constexpr int kSquareKey = 16;

// Rows are found by their algorithm field, not by position. The number in each enumerator name
// comes from the hash: craRijndael_128 and craRijndael_256 share cipher and limit, and differ only
// in a 16-byte or 32-byte digest as key.
const CipherSetup kSetups[] = {
    {TABSCryptoAlgorithm::craRijndael_128, KeyHash::Ripemd128, kRijndaelMaxKey, 0,
     &makeCryptoppBlockCipher<CryptoPP::Rijndael>},
    {TABSCryptoAlgorithm::craRijndael_256, KeyHash::Ripemd256, kRijndaelMaxKey, 0,
     &makeCryptoppBlockCipher<CryptoPP::Rijndael>},
    {TABSCryptoAlgorithm::craDES_Single, KeyHash::Ripemd128, kDesKey, kDesKey, &makeCryptoppBlockCipher<CryptoPP::DES>},
    {TABSCryptoAlgorithm::craDES_Triple, KeyHash::Ripemd128, LaneTripleDesCipher::kKeyLength,
     LaneTripleDesCipher::kKeyLength, &makeLaneTripleDes},
    {TABSCryptoAlgorithm::craBlowfish, KeyHash::Ripemd256, kBlowfishMaxKey, 0,
     &makeCryptoppBlockCipher<CryptoPP::Blowfish>},
    {TABSCryptoAlgorithm::craTwofish_128, KeyHash::Ripemd128, kTwofishMaxKey, 0,
     &makeCryptoppBlockCipher<CryptoPP::Twofish>},
    {TABSCryptoAlgorithm::craTwofish_256, KeyHash::Ripemd256, kTwofishMaxKey, 0,
     &makeCryptoppBlockCipher<CryptoPP::Twofish>},
    {TABSCryptoAlgorithm::craSquare, KeyHash::Ripemd128, kSquareKey, kSquareKey,
     &makeCryptoppBlockCipher<CryptoPP::Square>},
};

const CipherSetup* findSetup(TABSCryptoAlgorithm algorithm) {
    for (const CipherSetup& setup : kSetups) {
        if (setup.algorithm == algorithm)
            return &setup;
    }
    return nullptr;
}

template <class Hash>
QByteArray digestOf(const QByteArray& data) {
    QByteArray digest(Hash::DIGESTSIZE, '\0');
    Hash().CalculateDigest(reinterpret_cast<CryptoPP::byte*>(digest.data()),
                           reinterpret_cast<const CryptoPP::byte*>(data.constData()), static_cast<size_t>(data.size()));
    return digest;
}

// Three cases: single DES cuts the 16-byte digest to 8 bytes; Blowfish keeps its whole 32-byte
// digest, as 56 is only an upper limit; a digest shorter than fixedKeyLength gets zero bytes at
// the end. Changing any of this makes existing enciphered values unreadable.
QByteArray cipherKey(const CipherSetup& setup, const QByteArray& password) {
    QByteArray key = setup.hash == KeyHash::Ripemd128 ? digestOf<CryptoPP::RIPEMD128>(password)
                                                      : digestOf<CryptoPP::RIPEMD256>(password);
    key.truncate(std::min<qsizetype>(key.size(), setup.maxKeyLength));
    if (key.size() < setup.fixedKeyLength)
        key.append(QByteArray(setup.fixedKeyLength - key.size(), '\0'));
    return key;
}

}  // namespace

// The chain is local, so each call starts again from the initial vector and no value influences
// the next. Returning early for an empty value leaves the buffer untouched, so it may then be
// null.
void FieldCipher::encode(uint8_t* buffer, int64_t size) {
    if (size <= 0)
        return;
    FieldCipherChain chain;
    encodePiece(chain, buffer, size, /*last=*/true);
}

void FieldCipher::decode(uint8_t* buffer, int64_t size) {
    if (size <= 0)
        return;
    FieldCipherChain chain;
    decodePiece(chain, buffer, size, /*last=*/true);
}

// An ordinal without a row gives nullptr, not an exception, so callers have to test the result
// before using it.
std::unique_ptr<FieldCipher> InitCryptoAlg(TABSCryptoAlgorithm algorithm, const QByteArray& password) {
    const CipherSetup* setup = findSetup(algorithm);
    if (!setup)
        return nullptr;
    // The key is a named local, not a temporary, so that it can be overwritten once the block
    // cipher has been built from it.
    QByteArray key = cipherKey(*setup, password);
    auto cipher = std::make_unique<ChainedFieldCipher>(setup->makeBlockCipher(key));
    // The key schedule keeps what it needs in wiped memory; leave no plain copy of the key behind.
    key.fill('\0');
    return cipher;
}

}  // namespace kivo
