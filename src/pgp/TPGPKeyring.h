#pragma once
// A keyring: OpenPGP keys in memory, held by RNP. The key store fills one from the stored packets
// of a database's keys and reads keys back out of one (TPGPKeyList::StoreToKeyring,
// LoadFromKeyring); a program that signs or encrypts mail works on the keyring.
//
// A key of the keyring (TPGPKeyringKey) is one primary key with its user IDs and subkeys: its
// public key packets and, when the keyring holds its secret key, its secret key packets, both
// written unarmoured exactly as RNP writes them (a protected secret key stays protected).
//
// Ownership: the keyring owns its keys; a TPGPKeyringKey is valid while its keyring lives and is
// not cleared. Errors: EPGPError with RNP's code (data RNP cannot read as keys: RNP_ERROR_BAD_FORMAT
// and its kin). Thread: one thread at a time per keyring.

#include "pgp/Rnp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kivo {

class TPGPKeyringKey {
public:
    TPGPKeyringKey(TPGPKeyringKey&&) noexcept = default;
    TPGPKeyringKey& operator=(TPGPKeyringKey&&) noexcept = default;

    // The stored ID of the key (PGPKeyId.h).
    int64_t idKey() const;
    // Its key ID as 16 hexadecimal digits.
    QString KeyIdText() const;
    bool HasSecret() const;
    // Unarmoured transferable public key: primary key, user IDs, signatures, subkeys.
    QByteArray PublicPackets() const;
    // Unarmoured transferable secret key; empty without a secret key. A secret: never shown or logged.
    QByteArray SecretPackets() const;
    // The text of each user ID (user attributes such as photos are left out), in the key's order.
    QStringList UserIds() const;
    // RNP's handle, for what the keyring does not offer (signing, encrypting, tests).
    rnp_key_handle_t Handle() const { return handle_.get(); }

private:
    friend class TPGPKeyring;
    explicit TPGPKeyringKey(rnp::KeyHandle handle) : handle_(std::move(handle)) {}
    QByteArray exported(uint32_t flags) const;
    rnp::KeyHandle handle_;
};

// Which keyring packets go into.
enum class TKeyPackets : uint8_t { Public, Secret };

class TPGPKeyring {
public:
    TPGPKeyring() = default;
    TPGPKeyring(const TPGPKeyring&) = delete;
    TPGPKeyring& operator=(const TPGPKeyring&) = delete;

    // Adds the keys of `data` (OpenPGP key packets). Data RNP cannot read as keys as a whole is
    // refused (EPGPError) and adds nothing.
    void Import(QByteArrayView data, TKeyPackets packets);
    // The primary keys ("public keys": every key with a public part), in the keyring's order.
    std::vector<TPGPKeyringKey> PublicKeys() const;
    int PublicKeyCount() const;
    // Whether a primary key has this stored ID.
    bool Contains(int64_t idKey) const;
    // Drops every key, public and secret.
    void Clear();

    rnp_ffi_t Ffi() const { return ffi_.get(); }

private:
    rnp::Ffi ffi_;
};

}  // namespace kivo
