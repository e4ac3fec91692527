#pragma once
// Secrets kept in the desktop keyring, with the key-file store as the fallback.
//
// A secret sealed into the keyring leaves only a reference ("keyring:" and the entry name) under
// its INI key. The keyring is asked once, on first use, whether it answers; when it does not
// (no keyring service, no session bus, no Qt application object, or no answer within
// `kAnswerTimeoutMs`), every later call goes to the fallback for the rest of the store's life.
// Each keyring call runs a local event loop for at most `kAnswerTimeoutMs`.
//
// Only available when the program is built with the keyring library (KIVO_HAVE_KEYCHAIN).

#include "shell/SecretStore.h"

#ifdef KIVO_HAVE_KEYCHAIN

namespace kivo {

class KeychainSecretStore : public SecretStore {
public:
    static constexpr int kAnswerTimeoutMs = 2000;

    // `folder` tells apart the settings of different folders in the one keyring of the user.
    KeychainSecretStore(const QString& folder, std::shared_ptr<SecretStore> fallback);

    QString seal(const QString& name, const QString& value) override;
    QString unseal(const QString& name, const QString& stored) override;

    // True when the keyring answered the first question; asks it when not asked yet.
    bool keyringAnswers();

private:
    QString entryKey(const QString& name) const;

    QString folder_;
    std::shared_ptr<SecretStore> fallback_;
    enum class State { Unknown, Answers, Silent } state_ = State::Unknown;
};

}  // namespace kivo

#endif
