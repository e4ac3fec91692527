#pragma once
// OpenPGP keys made with RNP for tests: a primary signing key (Ed25519, quick to make) with its user
// IDs, optionally an encryption subkey (Curve25519), a secret part protected by a password, an
// expiry that lies in the past, a revocation. Each key is made in the keyring it is asked for,
// with its secret part; PublicOnlyCopy gives a keyring that holds the public part alone.
//
// Errors: EPGPError from RNP (a test that gets one fails). Thread: the test's.

#include "pgp/TPGPKeyring.h"

#include <QString>
#include <QStringList>

namespace kivo::test {

struct TestKeyOptions {
    QStringList userIds = {QStringLiteral("Alice Example <alice@example.org>")};
    bool subkey = true;
    bool expired = false;   // made 30 days ago, valid for one day
    bool revoked = false;   // revoked by its own secret key
    QString password = {};  // the secret part protected with it; unprotected when empty
};

// The new key's keyring key (valid while `keyring` holds it).
TPGPKeyringKey MakeTestKey(TPGPKeyring& keyring, const TestKeyOptions& options = {});

// A keyring with the public part of every key of `from`.
void CopyPublicKeys(const TPGPKeyring& from, TPGPKeyring& to);

}  // namespace kivo::test
