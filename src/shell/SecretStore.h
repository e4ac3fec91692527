#pragma once
// Remembered secrets of the settings file: data passwords, server logins and passwords, and the
// entries of the login history. A store turns a secret into the text kept under its INI key and
// back; the secret itself never reaches the file in clear.
//
// Contract shared by every store:
// - `name` identifies the entry ("Options/NetPass1", "Logins/3"); a text sealed under one name
//   opens only under the same name, so a text moved to another key reads as empty.
// - An empty value seals to an empty text, and an empty text opens to an empty value.
// - A text that cannot be opened (sealed on another machine or by another user, damaged, key
//   missing) opens to an empty value; opening never throws.
// Used from the main thread only.

#include <QString>

#include <memory>

namespace kivo {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QString seal(const QString& name, const QString& value) = 0;
    virtual QString unseal(const QString& name, const QString& stored) = 0;
};

// The store the program uses for the settings in `folder`: the desktop keyring where one answers
// (when the program is built with keyring support), otherwise the key file in `folder`.
std::shared_ptr<SecretStore> createDefaultSecretStore(const QString& folder);

}  // namespace kivo
