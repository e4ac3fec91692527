#pragma once
// The triple DES of the database format: a 24-byte block made of three 8-byte DES lanes at
// offsets 0, 8 and 16, run encipher-K1 / decipher-K2 / encipher-K3 lane by lane, with bytes 4..7
// and 8..11 of the block exchanged between the stages. This is not the standard 8-byte-block
// triple DES (the exchange mixes lanes 0 and 1), so it is built here from single DES.

#include "db/BlockCipher.h"

#include <crypto++/des.h>

#include <QByteArray>

namespace kivo {

class LaneTripleDesCipher final : public BlockCipher {
public:
    static constexpr int kBlockSize = 24;
    static constexpr int kKeyLength = 24;

    // `key` holds K1, K2 and K3 (bytes 0..7, 8..15, 16..23); it must be exactly 24 bytes
    // (throws CryptoPP::InvalidKeyLength otherwise). DES parity bits are ignored.
    explicit LaneTripleDesCipher(const QByteArray& key);

    int blockSize() const override { return kBlockSize; }
    void encipherBlock(uint8_t* block) const override;
    void decipherBlock(uint8_t* block) const override;

private:
    CryptoPP::DES::Encryption encipherK1_, encipherK2_, encipherK3_;
    CryptoPP::DES::Decryption decipherK1_, decipherK2_, decipherK3_;
};

}  // namespace kivo
