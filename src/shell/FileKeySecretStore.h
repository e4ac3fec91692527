#pragma once
// Secrets enciphered with AES-256-GCM under a random key of this user, kept in a key file
// beside the settings file (mode 0600, created on first need with a fresh random key).
//
// Sealed text: upper-case hexadecimal of a format byte (1), a fresh random 12-byte nonce, the
// ciphertext of the UTF-8 value and the 16-byte tag; the entry name is authenticated with it.
// A settings file copied to another machine or user finds another key (or none) there, so its
// secrets open as empty while everything else in the file stays usable.
//
// `seal` throws EKivoError when the key file cannot be created or read; `unseal` never throws.

#include "shell/SecretStore.h"

#include <crypto++/secblock.h>

namespace kivo {

class FileKeySecretStore : public SecretStore {
public:
    // `folder` holds the key file; it must exist when the first value is sealed.
    explicit FileKeySecretStore(const QString& folder);

    QString seal(const QString& name, const QString& value) override;
    QString unseal(const QString& name, const QString& stored) override;

    QString keyFilePath() const { return keyFilePath_; }
    static QString keyFileName();

private:
    // The key, read from the key file on first use; empty when there is no usable key file.
    const CryptoPP::SecByteBlock& existingKey();
    // The existing key, or a new one written to the key file.
    const CryptoPP::SecByteBlock& keyForSealing();

    QString keyFilePath_;
    CryptoPP::SecByteBlock key_;
    bool keyLoaded_ = false;
};

}  // namespace kivo
