/*
 * Makes OpenPGP keys with RNP inside the caller's keyring and copies public keys from one keyring
 * to another. MakeTestKey builds the primary key, its further user IDs and a subkey, then revokes
 * and protects them as the options ask, and returns the keyring's own entry for the result. The
 * order counts: an expired key is made under a clock set back, and the password comes last. Failed
 * calls are reported through rnp::check.
 */
#include "PgpTestKeys.h"

#include "pgp/Rnp.h"

#include <ctime>

namespace kivo::test {

namespace {

constexpr uint32_t kDay = 24 * 60 * 60;

// Owns one RNP operation, so that it is freed when a check throws halfway. Each key or subkey
// needs a new one.
class Generation {
public:
    ~Generation() { rnp_op_generate_destroy(op_); }
    rnp_op_generate_t* out() { return &op_; }
    rnp_op_generate_t get() const { return op_; }

private:
    rnp_op_generate_t op_ = nullptr;
};

}  // namespace

TPGPKeyringKey MakeTestKey(TPGPKeyring& keyring, const TestKeyOptions& options) {
    rnp_ffi_t ffi = keyring.Ffi();
    // The key is made 30 days ago with a life of one day, so it ran out 29 days ago.
    if (options.expired)
        rnp::check(rnp_set_timestamp(ffi, uint64_t(std::time(nullptr)) - 30 * kDay), "setting the time");
    rnp::KeyHandle primary;
    {
        Generation generation;
        rnp::check(rnp_op_generate_create(generation.out(), ffi, "EDDSA"), "making a key");
        // An empty list of user IDs gives an empty name here.
        rnp::check(rnp_op_generate_set_userid(generation.get(), options.userIds.value(0).toUtf8().constData()),
                   "naming a key");
        if (options.expired)
            rnp::check(rnp_op_generate_set_expiration(generation.get(), kDay), "setting an expiry");
        rnp::check(rnp_op_generate_execute(generation.get()), "making a key");
        rnp::check(rnp_op_generate_get_key(generation.get(), primary.out()), "making a key");
    }
    // Starts at 1, as the first user ID went into the generation.
    for (qsizetype i = 1; i < options.userIds.size(); ++i)
        rnp::check(rnp_key_add_uid(primary.get(), options.userIds.at(i).toUtf8().constData(), "SHA256", 0, 0, false),
                   "adding a user ID");
    if (options.subkey) {
        Generation generation;
        rnp::check(rnp_op_generate_subkey_create(generation.out(), ffi, primary.get(), "ECDH"), "making a subkey");
        rnp::check(rnp_op_generate_set_curve(generation.get(), "Curve25519"), "making a subkey");
        rnp::check(rnp_op_generate_execute(generation.get()), "making a subkey");
    }
    // Zero returns to the real time. Only after the subkey, which should be as old as its primary,
    // and before the revocation, which is dated now.
    if (options.expired)
        rnp::check(rnp_set_timestamp(ffi, 0), "setting the time");
    if (options.revoked)
        rnp::check(rnp_key_revoke(primary.get(), 0, nullptr, "retired", "made for a test"), "revoking a key");
    // Protected last, so that the signing steps above work with an open secret key and need no
    // password.
    if (!options.password.isEmpty()) {
        const QByteArray password = options.password.toUtf8();
        rnp::check(rnp_key_protect(primary.get(), password.constData(), nullptr, nullptr, "SHA256", 1024),
                   "protecting a key");
        // Protecting the primary does not cover its subkeys, so each gets the password by itself.
        size_t subkeys = 0;
        rnp::check(rnp_key_get_subkey_count(primary.get(), &subkeys), "counting subkeys");
        for (size_t i = 0; i < subkeys; ++i) {
            rnp::KeyHandle subkey;
            rnp::check(rnp_key_get_subkey_at(primary.get(), i, subkey.out()), "reading a subkey");
            rnp::check(rnp_key_protect(subkey.get(), password.constData(), nullptr, nullptr, "SHA256", 1024),
                       "protecting a subkey");
        }
    }
    rnp::Text keyId;
    rnp::check(rnp_key_get_keyid(primary.get(), keyId.out()), "reading a key ID");
    for (TPGPKeyringKey& key : keyring.PublicKeys())
        if (key.KeyIdText() == keyId.toString())
            return std::move(key);
    throw EPGPError(QStringLiteral("the new key is not in its keyring"), RNP_ERROR_KEY_NOT_FOUND);
}

void CopyPublicKeys(const TPGPKeyring& from, TPGPKeyring& to) {
    // Hands over the public packets only; secret parts stay in `from`.
    for (const TPGPKeyringKey& key : from.PublicKeys())
        to.Import(key.PublicPackets(), TKeyPackets::Public);
}

}  // namespace kivo::test
