#pragma once
// Names of the field-cipher algorithms for the command line and for messages.
// Stateless and thread-safe.

#include "db/FieldCipher.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kivo {

// The enumerator name, e.g. "craRijndael_128"; "" for an ordinal outside the eight algorithms.
QString cryptoAlgorithmName(TABSCryptoAlgorithm algorithm);

// The short form that --cipher accepts and that the command line shows, e.g. "aes128"; "" for an
// ordinal outside the eight algorithms.
QString cryptoAlgorithmShortName(TABSCryptoAlgorithm algorithm);

// Parses an enumerator name or a short form ("rijndael128", "rijndael256", "aes128", "aes256",
// "des", "3des", "blowfish", "twofish128", "twofish256", "square"); case-insensitive, surrounding
// blanks ignored. Nothing for an unknown name.
std::optional<TABSCryptoAlgorithm> cryptoAlgorithmFromName(const QString& name);

// The short forms, one per algorithm in ordinal order, for help texts.
QStringList cryptoAlgorithmShortNames();

}  // namespace kivo
