#pragma once
// The passwords of named pairs (sync/NamedPairs.h), remembered for runs without a person: for
// each side of a pair the server password and the data password. They go through the store of
// remembered passwords (shell/SecretStore.h: the desktop keyring the window uses, or, where no
// keyring answers, enciphered under the per-user key file), never into pairs.ini. What the store
// gives back for each (a reference to the keyring entry, or the enciphered value) is kept in
// "secrets.ini" beside pairs.ini, written atomically and private (0600), one section per pair:
// "Password1", "DataPassword1", "Password2", "DataPassword2". A value sealed for one pair and side
// opens only there.
//
// Errors: `load` and `save` throw EPairsError (Unreadable, Unwritable); `remember` and `forget`
// throw EKivoError when the store cannot keep a value (the key file cannot be made); reading a
// value never throws (one that cannot be opened reads as empty). Main thread only (the keyring
// answers through the event loop).

#include "shell/SecretStore.h"
#include "sync/SyncDirection.h"

#include "shell/IniFile.h"

#include <QString>
#include <memory>

namespace kivo {

struct TPairSideSecrets {
    QString password;      // the server password
    QString dataPassword;  // the data password of an enciphered database

    bool empty() const { return password.isEmpty() && dataPassword.isEmpty(); }
    // Wipes both from memory.
    void wipe();
};

class TPairSecrets {
public:
    // The file "secrets.ini" in `folder`, its values in `store` (by default the keyring, or the key
    // file of `folder`).
    explicit TPairSecrets(const QString& folder, std::shared_ptr<SecretStore> store = {});
    TPairSecrets();  // in userConfigFolder()

    // Reads the file; a missing one remembers nothing.
    void load();

    // What is remembered for `side` of `pair`; empty values for what is not (or cannot be opened).
    TPairSideSecrets side(const QString& pair, TSyncSide side);
    // Whether anything is remembered for the pair.
    bool remembers(const QString& pair) const;
    // Whether what is remembered for the pair is in the desktop keyring (else under the key file).
    bool inKeyring(const QString& pair) const;

    // Remembers `secrets` for `side` of `pair`, in place of what was; an empty value forgets its
    // secret.
    void remember(const QString& pair, TSyncSide side, const TPairSideSecrets& secrets);
    // Forgets everything remembered for the pair (the keyring's entries go too).
    void forget(const QString& pair);
    // Writes the file (its folder made private).
    void save() const;

private:
    QString secretName(const QString& pair, const QString& key) const;
    void rememberOne(const QString& pair, const QString& key, const QString& value);

    QString folder_;
    QString path_;
    std::shared_ptr<SecretStore> store_;
    IniFile ini_;
};

}  // namespace kivo
