#pragma once
// The field cipher that enciphers text and blob values of an encrypted database value by value.
// TDB holds two of them (one for reading, one for writing) and calls them from its four hooks.

#include <QByteArray>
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

// One keyed cipher. Each call handles one whole value: the key and the feedback register are
// reset first, so equal plain values give equal enciphered values. Not thread-safe.
class FieldCipher {
public:
    virtual ~FieldCipher() = default;
    // Enciphers / deciphers `size` bytes in place; nothing happens for size <= 0.
    virtual void encode(uint8_t* buffer, int64_t size) = 0;
    virtual void decode(uint8_t* buffer, int64_t size) = 0;
};

// Creates and keys a cipher for the 8-bit password bytes; nullptr for an ordinal outside the
// eight algorithms. The password must not be empty.
std::unique_ptr<FieldCipher> InitCryptoAlg(TABSCryptoAlgorithm algorithm, const QByteArray& password);

}  // namespace kivo
