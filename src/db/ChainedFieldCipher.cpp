/*
 * Runs a block cipher in a chained mode over values that arrive in one or more pieces, changing
 * the buffer in place and keeping its length. Both directions first let wholeBytesOf check the
 * piece and split it into whole blocks and a tail, then chain through the blocks and finish with
 * processTail. The register lives in the caller's FieldCipherChain, so each value needs a fresh
 * chain and its pieces in order.
 */
#include "db/ChainedFieldCipher.h"

#include "shell/KivoError.h"

#include <QString>
#include <array>
#include <cassert>
#include <cstring>

namespace kivo {
namespace {

using Block = std::array<uint8_t, kMaxFieldCipherBlockSize>;

void xorInto(uint8_t* target, const uint8_t* source, int64_t count) {
    for (int64_t i = 0; i < count; ++i)
        target[i] ^= source[i];
}

// The tail is the same operation in both directions: it xors with the enciphered register.
void processTail(const BlockCipher& cipher, const Block& feedback, uint8_t* tail, int64_t count) {
    // Only a last piece can have a tail, and it is shorter than one block.
    if (count == 0)
        return;
    // Works on a copy, because encipherBlock overwrites its argument and the register is not to
    // change.
    Block key = feedback;
    cipher.encipherBlock(key.data());
    xorInto(tail, key.data(), count);
}

}  // namespace

ChainedFieldCipher::ChainedFieldCipher(std::unique_ptr<BlockCipher> cipher) : cipher_(std::move(cipher)) {
    // The register and the scratch blocks have a fixed size, so a larger block would run past
    // their ends.
    assert(cipher_ && cipher_->blockSize() > 0 && cipher_->blockSize() <= kMaxFieldCipherBlockSize);
}

int ChainedFieldCipher::blockSize() const {
    return cipher_->blockSize();
}

// The key schedule is fixed for the object's life, so resetting the register to the vector is all
// that "re-keying before every value" needs; running the schedule again would give the same state.
int64_t ChainedFieldCipher::wholeBytesOf(FieldCipherChain& chain, int64_t size, bool last) const {
    if (chain.ended)
        throw EKivoError(QStringLiteral("A piece was handed to the field cipher after the last piece of its value."));
    const int64_t blockSize = cipher_->blockSize();
    if (size < 0 || (!last && size % blockSize != 0))
        throw EKivoError(QStringLiteral("A piece of %1 bytes is not a whole number of %2-byte cipher blocks and is "
                                        "not the last piece of its value.")
                             .arg(size)
                             .arg(blockSize));
    if (!chain.started) {
        chain.feedback.fill(0xFF);
        chain.started = true;
    }
    // The tail does not feed the register, so nothing could be chained after it; the flag makes a
    // further piece an error.
    chain.ended = last;
    // With 8-byte blocks a last piece of 20 bytes gives 16 here and leaves a tail of 4.
    return size - size % blockSize;
}

void ChainedFieldCipher::encodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) {
    const int64_t wholeBytes = wholeBytesOf(chain, size, last);
    const int64_t blockSize = cipher_->blockSize();
    Block& feedback = chain.feedback;
    for (int64_t offset = 0; offset < wholeBytes; offset += blockSize) {
        uint8_t* block = buffer + offset;
        xorInto(block, feedback.data(), blockSize);
        cipher_->encipherBlock(block);
        // The register gathers every enciphered block by xor instead of being replaced by the
        // latest one; decodePiece has to update it in the same way.
        xorInto(feedback.data(), block, blockSize);
    }
    processTail(*cipher_, feedback, buffer + wholeBytes, size - wholeBytes);
}

void ChainedFieldCipher::decodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) {
    const int64_t wholeBytes = wholeBytesOf(chain, size, last);
    const int64_t blockSize = cipher_->blockSize();
    Block& feedback = chain.feedback;
    Block enciphered;
    for (int64_t offset = 0; offset < wholeBytes; offset += blockSize) {
        uint8_t* block = buffer + offset;
        // Deciphering overwrites the block, but the register needs its enciphered bytes
        // afterwards, so they are saved first.
        std::memcpy(enciphered.data(), block, size_t(blockSize));
        cipher_->decipherBlock(block);
        xorInto(block, feedback.data(), blockSize);
        xorInto(feedback.data(), enciphered.data(), blockSize);
    }
    processTail(*cipher_, feedback, buffer + wholeBytes, size - wholeBytes);
}

}  // namespace kivo
