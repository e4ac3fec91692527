#pragma once
// Adapter from a Crypto++ block cipher (Rijndael, DES, Blowfish, Twofish, Square, ...) to
// BlockCipher. Crypto++ keeps each cipher's published byte order: Blowfish and DES read each
// half-block as a big-endian 32-bit word, Twofish little-endian words, as their references do.

#include "db/BlockCipher.h"

#include <crypto++/cryptlib.h>

#include <QByteArray>
#include <memory>

namespace kivo {

class CryptoppBlockCipher final : public BlockCipher {
public:
    // Takes both transforms, which must be keyed with the same key and share one block size.
    CryptoppBlockCipher(std::unique_ptr<CryptoPP::BlockTransformation> encryption,
                        std::unique_ptr<CryptoPP::BlockTransformation> decryption);

    int blockSize() const override;
    void encipherBlock(uint8_t* block) const override;
    void decipherBlock(uint8_t* block) const override;

private:
    std::unique_ptr<CryptoPP::BlockTransformation> encryption_;
    std::unique_ptr<CryptoPP::BlockTransformation> decryption_;
};

// Keys the Crypto++ cipher `Cipher` (for example CryptoPP::Rijndael) with `key`, whose length the
// cipher must accept. Throws CryptoPP::InvalidKeyLength otherwise.
template <class Cipher>
std::unique_ptr<BlockCipher> makeCryptoppBlockCipher(const QByteArray& key) {
    const auto* bytes = reinterpret_cast<const CryptoPP::byte*>(key.constData());
    const auto length = static_cast<size_t>(key.size());
    return std::make_unique<CryptoppBlockCipher>(std::make_unique<typename Cipher::Encryption>(bytes, length),
                                                 std::make_unique<typename Cipher::Decryption>(bytes, length));
}

}  // namespace kivo
