#pragma once
// One keyed block cipher seen as a pair of raw block transforms, the building block under the
// chained mode of the field ciphers. The mode is ours; the block transform is the published cipher.

#include <cstdint>

namespace kivo {

// Largest block of any field cipher: the 24-byte lane triple DES.
inline constexpr int kMaxFieldCipherBlockSize = 24;

// Enciphers or deciphers exactly blockSize() bytes in place. Implementations are immutable after
// construction (the key schedule never changes), so one object may be used by one thread at a
// time without any reset between uses.
class BlockCipher {
public:
    virtual ~BlockCipher() = default;
    virtual int blockSize() const = 0;
    virtual void encipherBlock(uint8_t* block) const = 0;
    virtual void decipherBlock(uint8_t* block) const = 0;
};

}  // namespace kivo
