/*
 * Remembers the passwords of each pair's two sides in secrets.ini, passing every value through a
 * SecretStore: seal gives the text that the file holds, and unseal turns it back. load comes
 * before any reading; remember and forget change the store at once but the file's text only in
 * memory, so save must follow them.
 */
#include "sync/PairSecrets.h"

#include "shell/DataPaths.h"
#include "shell/SecretWipe.h"
#include "sync/NamedPairs.h"

namespace kivo {

namespace {

const QString kPassword[2] = {QStringLiteral("Password1"), QStringLiteral("Password2")};
const QString kDataPassword[2] = {QStringLiteral("DataPassword1"), QStringLiteral("DataPassword2")};
const QString kKeyringReference = QStringLiteral("keyring:");

}  // namespace

void TPairSideSecrets::wipe() {
    kivo::wipe(password);
    kivo::wipe(dataPassword);
}

// A store passed in is used as it is; without one, the default store for the same folder is
// created.
TPairSecrets::TPairSecrets(const QString& folder, std::shared_ptr<SecretStore> store)
    : folder_(folder),
      path_(folder + QStringLiteral("/secrets.ini")),
      store_(store ? std::move(store) : createDefaultSecretStore(folder)) {}

TPairSecrets::TPairSecrets() : TPairSecrets(userConfigFolder()) {}

void TPairSecrets::load() {
    switch (ini_.load(path_)) {
        case IniFile::LoadResult::Loaded:
        case IniFile::LoadResult::Missing:
            return;
        case IniFile::LoadResult::Unreadable:
        case IniFile::LoadResult::Corrupt:
            throw EPairsError(EPairsError::Code::Unreadable, QStringLiteral("%1 cannot be read").arg(path_));
    }
}

// The pair's name is lowered, so "Laptop" and "laptop" reach the same secret. Sealing and
// unsealing must both use this name.
QString TPairSecrets::secretName(const QString& pair, const QString& key) const {
    return QStringLiteral("pairs/%1/%2").arg(pair.toLower(), key);
}

// A password that was never remembered is left empty, and the store is not asked for it.
TPairSideSecrets TPairSecrets::side(const QString& pair, TSyncSide side) {
    const int i = sideIndex(side);
    TPairSideSecrets secrets;
    for (const auto& [key, value] :
         {std::pair{kPassword[i], &secrets.password}, std::pair{kDataPassword[i], &secrets.dataPassword}}) {
        const QString stored = ini_.readString(pair, key);
        if (!stored.isEmpty())
            *value = store_->unseal(secretName(pair, key), stored);
    }
    return secrets;
}

bool TPairSecrets::remembers(const QString& pair) const {
    for (const QString& key : ini_.keys(pair))
        if (!ini_.readString(pair, key).isEmpty())
            return true;
    return false;
}

// One reference to the keyring is enough for true, even if the pair's other passwords are held
// differently.
bool TPairSecrets::inKeyring(const QString& pair) const {
    for (const QString& key : ini_.keys(pair))
        if (ini_.readString(pair, key).startsWith(kKeyringReference))
            return true;
    return false;
}

void TPairSecrets::rememberOne(const QString& pair, const QString& key, const QString& value) {
    const QString held = ini_.readString(pair, key);
    // With nothing held and nothing given, no empty key is written and the store is left alone.
    if (value.isEmpty() && held.isEmpty())
        return;
    // Sealing an empty value drops the keyring's entry.
    ini_.writeString(pair, key, store_->seal(secretName(pair, key), value));
}

void TPairSecrets::remember(const QString& pair, TSyncSide side, const TPairSideSecrets& secrets) {
    // The key file, where no keyring answers, goes into the folder.
    PreparePairsFolder(folder_);
    const int i = sideIndex(side);
    rememberOne(pair, kPassword[i], secrets.password);
    rememberOne(pair, kDataPassword[i], secrets.dataPassword);
}

// Each entry is emptied through the store before the section is erased, because the section's keys
// are what tells which secrets there are to drop.
void TPairSecrets::forget(const QString& pair) {
    for (const QString& key : ini_.keys(pair))
        rememberOne(pair, key, QString());
    ini_.eraseSection(pair);
}

void TPairSecrets::save() const {
    SavePairsFolderFile(folder_, path_, ini_.serialize());
}

}  // namespace kivo
