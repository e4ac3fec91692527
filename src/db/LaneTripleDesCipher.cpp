/*
 * Enciphers and deciphers 24-byte blocks in place, with three rounds of single DES over the 8-byte
 * lanes and a byte exchange between rounds. The constructor prepares both directions of each key
 * part, because either block operation mixes enciphering and deciphering rounds.
 */
#include "db/LaneTripleDesCipher.h"

#include <algorithm>

namespace kivo {
namespace {

constexpr int kLaneSize = 8;

const CryptoPP::byte* desKey(const QByteArray& key, int lane) {
    // Checked before the pointer is formed, since lane 2 is read up to key byte 23.
    if (key.size() != LaneTripleDesCipher::kKeyLength)
        throw CryptoPP::InvalidKeyLength("LaneTripleDes", static_cast<size_t>(key.size()));
    return reinterpret_cast<const CryptoPP::byte*>(key.constData()) + lane * kLaneSize;
}

void eachLane(const CryptoPP::BlockTransformation& des, uint8_t* block) {
    for (int offset = 0; offset < LaneTripleDesCipher::kBlockSize; offset += kLaneSize)
        des.ProcessBlock(block + offset);
}

// Moves the second half of lane 0 into the first half of lane 1 and back; its own inverse.
void exchangeMiddleBytes(uint8_t* block) {
    // Afterwards lane 0 holds the former bytes 0..3 and 8..11, and lane 1 holds 4..7 and 12..15.
    // Lane 2 stays as it was.
    std::swap_ranges(block + 4, block + 8, block + 8);
}

}  // namespace

LaneTripleDesCipher::LaneTripleDesCipher(const QByteArray& key)
    : encipherK1_(desKey(key, 0), kLaneSize),
      encipherK2_(desKey(key, 1), kLaneSize),
      encipherK3_(desKey(key, 2), kLaneSize),
      decipherK1_(desKey(key, 0), kLaneSize),
      decipherK2_(desKey(key, 1), kLaneSize),
      decipherK3_(desKey(key, 2), kLaneSize) {}

void LaneTripleDesCipher::encipherBlock(uint8_t* block) const {
    eachLane(encipherK1_, block);
    exchangeMiddleBytes(block);
    eachLane(decipherK2_, block);
    exchangeMiddleBytes(block);
    eachLane(encipherK3_, block);
}

// Runs the steps of encipherBlock backwards, each DES round replaced by its opposite under the
// same key.
void LaneTripleDesCipher::decipherBlock(uint8_t* block) const {
    eachLane(decipherK3_, block);
    exchangeMiddleBytes(block);
    eachLane(encipherK2_, block);
    exchangeMiddleBytes(block);
    eachLane(decipherK1_, block);
}

}  // namespace kivo
