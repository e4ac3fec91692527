/*
 * Builds the key-file store in either configuration; with keyring support it becomes the fallback
 * inside the keyring store.
 */
#include "shell/SecretStore.h"

#include "shell/FileKeySecretStore.h"
#include "shell/KeychainSecretStore.h"

namespace kivo {

std::shared_ptr<SecretStore> createDefaultSecretStore(const QString& folder) {
    auto fileKey = std::make_shared<FileKeySecretStore>(folder);
#ifdef KIVO_HAVE_KEYCHAIN
    return std::make_shared<KeychainSecretStore>(folder, fileKey);
#else
    return fileKey;
#endif
}

}  // namespace kivo
