/*
 * Passes each block call to one of two keyed Crypto++ transforms, one per direction, and takes the
 * block size from the encrypting one.
 */
#include "db/CryptoppBlockCipher.h"

#include <cassert>

namespace kivo {

CryptoppBlockCipher::CryptoppBlockCipher(std::unique_ptr<CryptoPP::BlockTransformation> encryption,
                                         std::unique_ptr<CryptoPP::BlockTransformation> decryption)
    : encryption_(std::move(encryption)), decryption_(std::move(decryption)) {
    // Tests the members, as the parameters are null once moved from; this comes first because the
    // next asserts dereference them.
    assert(encryption_ && decryption_);
    assert(encryption_->BlockSize() == decryption_->BlockSize());
    assert(encryption_->BlockSize() <= size_t(kMaxFieldCipherBlockSize));
}

int CryptoppBlockCipher::blockSize() const {
    return static_cast<int>(encryption_->BlockSize());
}

void CryptoppBlockCipher::encipherBlock(uint8_t* block) const {
    encryption_->ProcessBlock(block);
}

void CryptoppBlockCipher::decipherBlock(uint8_t* block) const {
    decryption_->ProcessBlock(block);
}

}  // namespace kivo
