/*
 * Zeroes buffers with explicit_bzero, because a plain memset just before the release could be
 * optimised away.
 */
#include "shell/SecretWipe.h"

#include <string.h>

namespace kivo {

void wipe(QString& secret) noexcept {
    if (!secret.isDetached()) {
        secret = QString();
        return;
    }
    // constData: no detach; the buffer is ours alone.
    explicit_bzero(const_cast<QChar*>(secret.constData()), size_t(secret.size()) * sizeof(QChar));
    secret = QString();
}

void wipe(QByteArray& secret) noexcept {
    if (!secret.isDetached()) {
        secret = QByteArray();
        return;
    }
    explicit_bzero(const_cast<char*>(secret.constData()), size_t(secret.size()));
    secret = QByteArray();
}

void wipe(std::string& secret) noexcept {
    explicit_bzero(secret.data(), secret.size());
    // Comes after the overwrite, which needs the old size.
    secret.clear();
    secret.shrink_to_fit();
}

void wipe(QStringList& secrets) noexcept {
    if (secrets.isDetached()) {
        // at() does not detach the list. Each entry goes through the QString overload, so a text
        // shared elsewhere is released without being overwritten.
        for (qsizetype i = 0; i < secrets.size(); ++i)
            wipe(const_cast<QString&>(secrets.at(i)));
    }
    secrets = QStringList();
}

}  // namespace kivo
