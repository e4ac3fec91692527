/*
 * Seals each value with the key from the key file and opens it again with the same key. The key is
 * loaded on first use and then kept in the object; only sealing may create it, so opening a value
 * never leaves a new file behind. Opening treats every mismatch, from bad hexadecimal to a failed
 * tag, as an empty value. The byte layout and the authenticated header must agree in both
 * directions.
 */
#include "shell/FileKeySecretStore.h"

#include "shell/KivoError.h"

#include <QDebug>
#include <QFile>

#include <crypto++/aes.h>
#include <crypto++/gcm.h>
#include <crypto++/osrng.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kivo {

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr unsigned char kFormat = 1;

// Binds a sealed text to its entry: a value sealed under one name fails the tag check when opened
// under another. Renaming an entry therefore makes its stored secret open as empty.
QByteArray associatedData(const QString& name) {
    return QByteArray(1, char(kFormat)) + name.toUtf8();
}

const CryptoPP::byte* bytes(const QByteArray& data) {
    return reinterpret_cast<const CryptoPP::byte*>(data.constData());
}

// Reads exactly kKeySize bytes from an existing key file; empty on any other content.
CryptoPP::SecByteBlock readKeyFile(const QByteArray& path) {
    // O_NOFOLLOW refuses a symbolic link in place of the key file, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return CryptoPP::SecByteBlock();
    struct stat st {};
    CryptoPP::SecByteBlock key(kKeySize);
    // Checked on the open descriptor, so the file examined is the one that is read, even if the
    // path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == off_t(kKeySize);
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO))) {
        qWarning("The key file of the remembered passwords was readable by others; it is now private.");
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    }
    size_t got = 0;
    // A read may deliver fewer bytes than asked for or be interrupted by a signal, so it repeats
    // until all 32 are there. An end of file before that counts as failure.
    while (ok && got < kKeySize) {
        const ssize_t n = ::read(fd, key.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            got += size_t(n);
    }
    ::close(fd);
    return ok ? key : CryptoPP::SecByteBlock();
}

}  // namespace

FileKeySecretStore::FileKeySecretStore(const QString& folder)
    : keyFilePath_(folder + QLatin1Char('/') + keyFileName()) {}

QString FileKeySecretStore::keyFileName() {
    return QStringLiteral("Kivo Synchronizer.key");
}

// A failed load is remembered too: the file is not tried again on each call, and the key stays
// empty until sealing stores one.
const CryptoPP::SecByteBlock& FileKeySecretStore::existingKey() {
    if (!keyLoaded_) {
        key_ = readKeyFile(QFile::encodeName(keyFilePath_));
        keyLoaded_ = true;
    }
    return key_;
}

const CryptoPP::SecByteBlock& FileKeySecretStore::keyForSealing() {
    // This call also sets keyLoaded_, so the key stored at the end is what later calls to
    // existingKey() return.
    if (!existingKey().empty())
        return key_;

    CryptoPP::SecByteBlock key(kKeySize);
    CryptoPP::AutoSeededRandomPool rng;
    rng.GenerateBlock(key.data(), key.size());

    // Written under a private temporary name, then linked into place: a key file appears
    // whole or not at all, and a key that another process made first wins.
    const QByteArray path = QFile::encodeName(keyFilePath_);
    // The temporary name lies in the key file's own folder, because link and rename work only
    // within one file system.
    QByteArray tempName = path + ".XXXXXX";
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        throw EKivoError(QStringLiteral("Cannot create the key file %1").arg(keyFilePath_));
    // The key must be on disk before it gets its final name; otherwise a crash could leave an
    // incomplete file there.
    bool ok = ::write(fd, key.data(), key.size()) == ssize_t(key.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Unlike rename, link fails when the target exists, which is how a key made by another process
    // in the meantime is noticed.
    if (ok && ::link(tempName.constData(), path.constData()) != 0) {
        if (errno != EEXIST) {
            ok = false;
        } else {
            // Adopting the other process's key lets both open each other's values.
            CryptoPP::SecByteBlock other = readKeyFile(path);
            if (!other.empty())
                key = other;
            else  // a damaged key file: whatever it enciphered is lost anyway
                ok = ::rename(tempName.constData(), path.constData()) == 0;
        }
    }
    ::unlink(tempName.constData());
    if (!ok)
        throw EKivoError(QStringLiteral("Cannot create the key file %1").arg(keyFilePath_));
    key_ = key;
    return key_;
}

QString FileKeySecretStore::seal(const QString& name, const QString& value) {
    // An empty value is stored as empty text, needs no key file, and opens as empty again.
    if (value.isEmpty())
        return {};
    const CryptoPP::SecByteBlock& key = keyForSealing();

    // GCM must not use a nonce twice under one key, so each call draws a new one; sealing the same
    // value twice gives different texts.
    CryptoPP::byte nonce[kNonceSize];
    CryptoPP::AutoSeededRandomPool rng;
    rng.GenerateBlock(nonce, sizeof nonce);

    const QByteArray plain = value.toUtf8();
    const QByteArray header = associatedData(name);
    // Format byte, nonce, ciphertext and tag in that order. GCM keeps the length of the plain
    // text, so "abc" takes 1 + 12 + 3 + 16 = 32 bytes, or 64 hexadecimal digits.
    QByteArray sealed(int(1 + kNonceSize + plain.size() + kTagSize), Qt::Uninitialized);
    auto* out = reinterpret_cast<CryptoPP::byte*>(sealed.data());
    out[0] = kFormat;
    std::copy(nonce, nonce + kNonceSize, out + 1);

    CryptoPP::GCM<CryptoPP::AES>::Encryption cipher;
    cipher.SetKeyWithIV(key.data(), key.size(), nonce, kNonceSize);
    cipher.EncryptAndAuthenticate(out + 1 + kNonceSize, out + 1 + kNonceSize + plain.size(), kTagSize, nonce,
                                  int(kNonceSize), bytes(header), size_t(header.size()), bytes(plain),
                                  size_t(plain.size()));
    return QString::fromLatin1(sealed.toHex().toUpper());
}

QString FileKeySecretStore::unseal(const QString& name, const QString& stored) {
    if (stored.isEmpty())
        return {};
    const QByteArray hex = stored.trimmed().toLatin1();
    static const QByteArray hexDigits("0123456789abcdefABCDEF");
    // QByteArray::fromHex skips characters that are not digits, so damaged text has to be turned
    // away before decoding.
    if (hex.size() % 2 != 0 || !std::all_of(hex.cbegin(), hex.cend(), [](char c) { return hexDigits.contains(c); }))
        return {};
    const QByteArray sealed = QByteArray::fromHex(hex);
    // At least 29 bytes are needed, the size of an empty ciphertext. Testing the size first lets
    // the format byte be read and keeps the unsigned subtraction below from wrapping.
    if (size_t(sealed.size()) < 1 + kNonceSize + kTagSize || quint8(sealed[0]) != kFormat)
        return {};
    const CryptoPP::SecByteBlock& key = existingKey();
    if (key.empty())
        return {};

    const auto* in = bytes(sealed);
    const size_t cipherSize = size_t(sealed.size()) - 1 - kNonceSize - kTagSize;
    const QByteArray header = associatedData(name);
    CryptoPP::SecByteBlock plain(cipherSize);
    try {
        CryptoPP::GCM<CryptoPP::AES>::Decryption cipher;
        cipher.SetKeyWithIV(key.data(), key.size(), in + 1, kNonceSize);
        // The tag covers header and ciphertext; the decrypted bytes may be used only after this
        // returns true.
        const bool authentic =
            cipher.DecryptAndVerify(plain.data(), in + 1 + kNonceSize + cipherSize, kTagSize, in + 1, int(kNonceSize),
                                    bytes(header), size_t(header.size()), in + 1 + kNonceSize, cipherSize);
        if (!authentic)
            return {};
    } catch (const CryptoPP::Exception&) {
        return {};
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(plain.data()), qsizetype(plain.size()));
}

}  // namespace kivo
