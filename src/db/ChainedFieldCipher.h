#pragma once
// The chained mode of the field ciphers. Every value starts from a vector of one block of 0xFF
// bytes, so equal plain values give equal enciphered values and a value never depends on the one
// before it. With F the feedback register (initially the vector) and b the block size:
//   whole block P:  C = E(P xor F), then F = C xor F
//   r-byte tail:    output = tail xor first r bytes of E(F)
// Deciphering mirrors it (P = D(C) xor F, then F = C xor F) and deciphers the tail with E as well,
// so the output has exactly the input's length and no padding. Because the first k whole blocks
// depend only on the first k plain blocks, an enciphered prefix of whole blocks matches the start
// of the enciphered full value; prefix searches on enciphered columns rely on that.
//
// In pieces, the chain carries F from one piece to the next and only the last piece has a tail,
// so a value handled in pieces gives the bytes of the same value handled whole.

#include "db/BlockCipher.h"
#include "db/FieldCipher.h"

#include <memory>

namespace kivo {

class ChainedFieldCipher final : public FieldCipher {
public:
    // Takes ownership of the keyed block cipher.
    explicit ChainedFieldCipher(std::unique_ptr<BlockCipher> cipher);

    int blockSize() const override;
    void encodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) override;
    void decodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) override;

private:
    // Refuses a piece the chain cannot take; starts a fresh chain; the bytes of whole blocks.
    int64_t wholeBytesOf(FieldCipherChain& chain, int64_t size, bool last) const;

    std::unique_ptr<BlockCipher> cipher_;
};

}  // namespace kivo
