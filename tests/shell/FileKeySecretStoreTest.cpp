/*
 * Seals texts under a name and opens them again, with each test working in temporary folders of
 * its own that hold the key file. Since the key lives on disk, a second store object on the same
 * folder stands for a later run, and one on another folder for another machine. Text that cannot
 * be opened comes back empty, while a key that cannot be written throws. Where KIVO_HAVE_KEYCHAIN
 * is defined, the keyring store is run too, sharing a key file store that it falls back to.
 */
#include "shell/FileKeySecretStore.h"
#include "shell/KeychainSecretStore.h"
#include "shell/KivoError.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using kivo::FileKeySecretStore;

using kivo::test::fileMode;

namespace {

// The name is bound into the sealed text: the same text asked for under Options/NetLogin1 comes
// back empty further down.
const QString kName = QStringLiteral("Options/NetPass1");

}  // namespace

TEST(FileKeySecretStore, SealedTextIsHexWithoutTheValueAndOpensAgain) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    // The non-ASCII letter shows up any lossy conversion on the way to bytes and back.
    const QString value = QString::fromUtf8("pässword|with|bars");
    const QString sealed = store.seal(kName, value);
    EXPECT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains(QStringLiteral("ssword")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(sealed).hasMatch()) << sealed.toStdString();
    EXPECT_EQ(store.unseal(kName, sealed), value);

    FileKeySecretStore later(folder.path());
    EXPECT_EQ(later.unseal(kName, sealed), value) << "the key is kept in the key file";
}

TEST(FileKeySecretStore, EverySealUsesAFreshNonce) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    const QString first = store.seal(kName, "same");
    const QString second = store.seal(kName, "same");
    EXPECT_NE(first, second);
    // Two hex digits make one byte, so position 2 skips the format byte, and the 24 digits after
    // it are the 12 bytes of the nonce.
    EXPECT_NE(first.mid(2, 24), second.mid(2, 24)) << "the nonce follows the format byte";
}

TEST(FileKeySecretStore, EmptyValuesStayEmptyAndCreateNoKey) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    EXPECT_EQ(store.seal(kName, QString()), QString());
    EXPECT_EQ(store.unseal(kName, QString()), QString());
    // The key file comes with the first non-empty value, so a user who stores no secrets gets
    // none.
    EXPECT_FALSE(QFileInfo::exists(store.keyFilePath()));
}

TEST(FileKeySecretStore, KeyFileIsPrivate) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    store.seal(kName, "x");
    const QFileInfo key(store.keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.fileName(), "Kivo Synchronizer.key");
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(fileMode(key.filePath()), 0600u);
}

TEST(FileKeySecretStore, TextsThatDoNotOpenGiveEmptyValues) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    const QString sealed = store.seal(kName, "secret");

    kivo::test::TempFolder otherMachine;
    FileKeySecretStore other(otherMachine.path());
    EXPECT_EQ(other.unseal(kName, sealed), QString()) << "no key file there";
    // Sealing gives the second folder a key of its own, so the next check meets a wrong key where
    // the last one met none.
    other.seal(kName, "its own secret");
    EXPECT_EQ(other.unseal(kName, sealed), QString()) << "another key there";

    QString flipped = sealed;
    // Picks a digit that surely differs from the last one: 0 becomes 1, anything else becomes 0. A
    // fixed digit could happen to leave the text unchanged.
    flipped[flipped.size() - 1] = flipped.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    const struct {
        const char* why;
        QString name;
        QString text;
    } cases[] = {
        {"moved to another key", QStringLiteral("Options/NetLogin1"), sealed},
        {"tag changed", kName, flipped},
        {"cut short", kName, sealed.left(40)},
        {"odd length", kName, sealed.left(sealed.size() - 1)},
        {"not hexadecimal", kName, QStringLiteral("XYZ") + sealed.mid(3)},
        {"old clear-text style value", kName, QStringLiteral("A1B2C3")},
        {"unknown format byte", kName, QStringLiteral("02") + sealed.mid(2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.unseal(c.name, c.text), QString()) << c.why;
}

TEST(FileKeySecretStore, DamagedKeyFileIsReplacedWhenSealing) {
    kivo::test::TempFolder folder;
    FileKeySecretStore store(folder.path());
    const QString oldSealed = store.seal(kName, "old");
    {
        // The inner scope closes the file, which flushes its 5 bytes before the next store reads
        // them.
        QFile key(store.keyFilePath());
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write("short");
    }
    FileKeySecretStore reopened(folder.path());
    EXPECT_EQ(reopened.unseal(kName, oldSealed), QString());
    // A key of the wrong length does not block sealing: a new 32-byte key takes its place, and the
    // text sealed under the old one stays lost.
    const QString sealed = reopened.seal(kName, "new");
    EXPECT_EQ(QFileInfo(reopened.keyFilePath()).size(), 32);
    // This third store has only the file to go by, so the check fails if the new key was kept in
    // memory alone.
    EXPECT_EQ(FileKeySecretStore(folder.path()).unseal(kName, sealed), "new");
}

TEST(FileKeySecretStore, SealingWithoutAWritableFolderThrows) {
    kivo::test::TempFolder folder;
    // The store does not create its folder. Building it on a missing one is accepted, and the
    // error comes with the seal.
    FileKeySecretStore store(folder.file("missing-folder"));
    EXPECT_THROW(store.seal(kName, "x"), kivo::EKivoError);
}

#ifdef KIVO_HAVE_KEYCHAIN
TEST(KeychainSecretStore, WithoutAnAnsweringKeyringTheKeyFileIsUsed) {
    kivo::test::TempFolder folder;
    auto fileKey = std::make_shared<FileKeySecretStore>(folder.path());
    kivo::KeychainSecretStore store(folder.path(), fileKey);
    // These machines have no keyring service (and this test program no application object).
    ASSERT_FALSE(store.keyringAnswers());
    const QString sealed = store.seal(kName, "secret");
    EXPECT_FALSE(sealed.startsWith(QStringLiteral("keyring:")));
    EXPECT_EQ(fileKey->unseal(kName, sealed), "secret");
    EXPECT_EQ(store.unseal(kName, sealed), "secret");
    EXPECT_EQ(store.unseal(kName, QStringLiteral("keyring:") + kName), QString())
        << "a keyring reference without a keyring opens as empty";
}

TEST(KeychainSecretStore, AskingTheKeyringWithAnApplicationObjectEndsWithAnAnswerOrFallsBack) {
    if (QCoreApplication::instance())
        GTEST_SKIP() << "another test made an application object";
    int argc = 1;
    char name[] = "test_shell";
    // QCoreApplication goes on using argc and argv, so both are declared before it and outlive it.
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    kivo::test::TempFolder folder;
    auto fileKey = std::make_shared<FileKeySecretStore>(folder.path());
    kivo::KeychainSecretStore store(folder.path(), fileKey);
    const QString sealed = store.seal(kName, "secret");
    EXPECT_EQ(store.unseal(kName, sealed), "secret");
    // With a keyring answering, the round trip above is all that can be checked; without one, the
    // key file must be able to open the text.
    if (!store.keyringAnswers()) {
        EXPECT_EQ(fileKey->unseal(kName, sealed), "secret");
    }
}
#endif
