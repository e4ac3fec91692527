#include "db/ChainedFieldCipher.h"

#include <array>
#include <cassert>
#include <cstring>

namespace kivo {
namespace {

using Block = std::array<uint8_t, kMaxFieldCipherBlockSize>;

Block startingVector() {
    Block vector;
    vector.fill(0xFF);
    return vector;
}

void xorInto(uint8_t* target, const uint8_t* source, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        target[i] ^= source[i];
}

// The tail is the same operation in both directions: it xors with the enciphered register.
void processTail(const BlockCipher& cipher, const Block& feedback, uint8_t* tail, int64_t count) {
    if (count == 0)
        return;
    Block key = feedback;
    cipher.encipherBlock(key.data());
    xorInto(tail, key.data(), count);
}

}  // namespace

ChainedFieldCipher::ChainedFieldCipher(std::unique_ptr<BlockCipher> cipher) : cipher_(std::move(cipher)) {
    assert(cipher_ && cipher_->blockSize() > 0 && cipher_->blockSize() <= kMaxFieldCipherBlockSize);
}

// The key schedule is fixed for the object's life, so resetting the register to the vector is all
// that "re-keying before every value" needs; running the schedule again would give the same state.
void ChainedFieldCipher::encode(uint8_t* buffer, int64_t size) {
    if (size <= 0)
        return;
    const int64_t blockSize = cipher_->blockSize();
    const int64_t wholeBytes = size - size % blockSize;
    Block feedback = startingVector();
    for (int64_t offset = 0; offset < wholeBytes; offset += blockSize) {
        uint8_t* block = buffer + offset;
        xorInto(block, feedback.data(), blockSize);
        cipher_->encipherBlock(block);
        xorInto(feedback.data(), block, blockSize);
    }
    processTail(*cipher_, feedback, buffer + wholeBytes, size - wholeBytes);
}

void ChainedFieldCipher::decode(uint8_t* buffer, int64_t size) {
    if (size <= 0)
        return;
    const int64_t blockSize = cipher_->blockSize();
    const int64_t wholeBytes = size - size % blockSize;
    Block feedback = startingVector();
    Block enciphered;
    for (int64_t offset = 0; offset < wholeBytes; offset += blockSize) {
        uint8_t* block = buffer + offset;
        std::memcpy(enciphered.data(), block, size_t(blockSize));
        cipher_->decipherBlock(block);
        xorInto(block, feedback.data(), blockSize);
        xorInto(feedback.data(), enciphered.data(), blockSize);
    }
    processTail(*cipher_, feedback, buffer + wholeBytes, size - wholeBytes);
}

}  // namespace kivo
