#pragma once
// The field cipher that enciphers text and blob values of an encrypted database value by value.
// TDB holds two of them (one for reading, one for writing) and calls them from its four hooks.

#include "db/BlockCipher.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>

namespace kivo {

// Stored by ordinal in DBParams.CRYPTOALG; the order is part of the database format.
enum class TABSCryptoAlgorithm : int {
    craRijndael_128 = 0,
    craRijndael_256 = 1,
    craDES_Single = 2,
    craDES_Triple = 3,
    craBlowfish = 4,
    craTwofish_128 = 5,
    craTwofish_256 = 6,
    craSquare = 7,
};

// Every block size of the field ciphers (8, 16 and 24 bytes) divides this: pieces of a value
// that are a multiple of it suit any two ciphers at once (a copy from one database into another).
inline constexpr int64_t kFieldCipherPieceUnit = 48;

// Where one value stands that is enciphered or deciphered in pieces: the feedback register as
// the last piece left it. A fresh chain starts a value; one chain serves one value of one cipher.
struct FieldCipherChain {
    std::array<uint8_t, kMaxFieldCipherBlockSize> feedback{};
    bool started = false;
    bool ended = false;
};

// One keyed cipher. Each value starts from the same key and vector, so equal plain values give
// equal enciphered values. A value is handled whole (encode, decode) or in pieces through a chain
// (encodePiece, decodePiece): every piece but the last is a whole number of blocks, the last one
// takes the tail, and the bytes are the same as the whole value's. Not thread-safe.
//
// Errors: EKivoError for a piece that is not a whole number of blocks but is not the last, or a
// piece after the last.
class FieldCipher {
public:
    virtual ~FieldCipher() = default;
    virtual int blockSize() const = 0;
    // Enciphers / deciphers `size` bytes in place; nothing happens for size <= 0.
    void encode(uint8_t* buffer, int64_t size);
    void decode(uint8_t* buffer, int64_t size);
    // The next piece of a value; `last` ends it (an empty last piece is allowed).
    virtual void encodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) = 0;
    virtual void decodePiece(FieldCipherChain& chain, uint8_t* buffer, int64_t size, bool last) = 0;
};

// Creates and keys a cipher for the 8-bit password bytes; nullptr for an ordinal outside the
// eight algorithms. The password must not be empty.
std::unique_ptr<FieldCipher> InitCryptoAlg(TABSCryptoAlgorithm algorithm, const QByteArray& password);

}  // namespace kivo
