#pragma once
// The two forms of a data password. The user types a Unicode string; the field ciphers are keyed
// with its Windows-1252 bytes, and DBParams.PASSWORDHASH holds a 64-bit hash of its UTF-16LE form.
// A password is only accepted when every character has a Windows-1252 byte, so the bytes that key
// the cipher and the string that is hashed always name the same password.
//
// Stateless and thread-safe. Nothing here keeps or logs the password.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kivo {

// 0 for an empty password (the mark of a database that is not enciphered); otherwise the first
// 8 bytes of the MD5 digest of the password's UTF-16LE bytes (no terminator), read as a
// little-endian signed 64-bit integer.
int64_t GetPasswordHash(const QString& password);

// The key bytes of a typed data password: its Windows-1252 bytes. Throws EKivoError when a
// character has no Windows-1252 byte (such a password would key the cipher with a substitute
// character that the stored hash does not cover).
QByteArray dataPasswordBytes(const QString& password);

// GetPasswordHash of the password whose key bytes are `keyBytes`, so that the hash check uses
// exactly the bytes that will key the cipher.
int64_t dataPasswordHash(const QByteArray& keyBytes);

}  // namespace kivo
