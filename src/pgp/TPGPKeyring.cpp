#include "pgp/TPGPKeyring.h"

#include "pgp/PGPKeyId.h"

namespace kivo {

namespace {

bool flag(rnp_result_t (*ask)(rnp_key_handle_t, bool*), rnp_key_handle_t key, const char* what) {
    bool result = false;
    rnp::check(ask(key, &result), what);
    return result;
}

}  // namespace

int64_t TPGPKeyringKey::idKey() const {
    const std::optional<int64_t> id = KeyIdFromHex(KeyIdText());
    if (!id)
        throw EPGPError(QStringLiteral("OpenPGP: a key ID of unexpected form"), RNP_ERROR_BAD_FORMAT);
    return *id;
}

QString TPGPKeyringKey::KeyIdText() const {
    rnp::Text keyId;
    rnp::check(rnp_key_get_keyid(handle_.get(), keyId.out()), "reading a key ID");
    return keyId.toString();
}

bool TPGPKeyringKey::HasSecret() const {
    return flag(rnp_key_have_secret, handle_.get(), "asking for a secret key");
}

QByteArray TPGPKeyringKey::exported(uint32_t flags) const {
    rnp::MemoryOutput output;
    rnp::check(rnp_key_export(handle_.get(), output.get(), flags | RNP_KEY_EXPORT_SUBKEYS), "exporting a key");
    return output.take();
}

QByteArray TPGPKeyringKey::PublicPackets() const {
    return exported(RNP_KEY_EXPORT_PUBLIC);
}

QByteArray TPGPKeyringKey::SecretPackets() const {
    return HasSecret() ? exported(RNP_KEY_EXPORT_SECRET) : QByteArray();
}

QStringList TPGPKeyringKey::UserIds() const {
    size_t count = 0;
    rnp::check(rnp_key_get_uid_count(handle_.get(), &count), "counting user IDs");
    QStringList userIds;
    for (size_t i = 0; i < count; ++i) {
        rnp_uid_handle_t uid = nullptr;
        rnp::check(rnp_key_get_uid_handle_at(handle_.get(), i, &uid), "reading a user ID");
        uint32_t type = 0;
        void* data = nullptr;
        size_t size = 0;
        rnp_result_t result = rnp_uid_get_type(uid, &type);
        if (result == RNP_SUCCESS && type == RNP_USER_ID)
            result = rnp_uid_get_data(uid, &data, &size);
        rnp_uid_handle_destroy(uid);
        rnp::check(result, "reading a user ID");
        if (data) {
            userIds.append(QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
            rnp_buffer_destroy(data);
        }
    }
    return userIds;
}

void TPGPKeyring::Import(QByteArrayView data, TKeyPackets packets) {
    rnp::MemoryInput input(data);
    const uint32_t flags = packets == TKeyPackets::Public ? RNP_LOAD_SAVE_PUBLIC_KEYS : RNP_LOAD_SAVE_SECRET_KEYS;
    rnp::check(rnp_import_keys(ffi_.get(), input.get(), flags, nullptr),
               packets == TKeyPackets::Public ? "reading public key data" : "reading secret key data");
}

std::vector<TPGPKeyringKey> TPGPKeyring::PublicKeys() const {
    // By fingerprint: two keys with the same key ID are two keys.
    rnp_identifier_iterator_t iterator = nullptr;
    rnp::check(rnp_identifier_iterator_create(ffi_.get(), &iterator, "fingerprint"), "listing keys");
    std::vector<TPGPKeyringKey> keys;
    try {
        const char* fingerprint = nullptr;
        for (;;) {
            rnp::check(rnp_identifier_iterator_next(iterator, &fingerprint), "listing keys");
            if (!fingerprint)
                break;
            rnp::KeyHandle handle;
            rnp::check(rnp_locate_key(ffi_.get(), "fingerprint", fingerprint, handle.out()), "finding a key");
            if (handle && flag(rnp_key_is_primary, handle.get(), "asking for a primary key"))
                keys.push_back(TPGPKeyringKey(std::move(handle)));
        }
    } catch (...) {
        rnp_identifier_iterator_destroy(iterator);
        throw;
    }
    rnp_identifier_iterator_destroy(iterator);
    return keys;
}

int TPGPKeyring::PublicKeyCount() const {
    return int(PublicKeys().size());
}

bool TPGPKeyring::Contains(int64_t idKey) const {
    for (const TPGPKeyringKey& key : PublicKeys())
        if (key.idKey() == idKey)
            return true;
    return false;
}

void TPGPKeyring::Clear() {
    rnp::check(rnp_unload_keys(ffi_.get(), RNP_KEY_UNLOAD_PUBLIC | RNP_KEY_UNLOAD_SECRET), "clearing a keyring");
}

}  // namespace kivo
