#include "shell/Settings.h"

#include "shell/DataPaths.h"
#include "shell/DateFormats.h"
#include "shell/IniFile.h"
#include "shell/KivoError.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

namespace kivo {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kTasks = QStringLiteral("Tasks");
const QString kServers = QStringLiteral("Servers");
const QString kFiles = QStringLiteral("Files");
const QString kLogins = QStringLiteral("Logins");
constexpr int kHistoryLength = 10;

// The in-memory file and where it goes, from InitParam to SaveParam.
struct SettingsFile {
    bool initialized = false;
    QString folder;
    QString path;
    IniFile ini;
    std::shared_ptr<SecretStore> secrets;
    // What each sealed key held when the file was read and what it opened to. A secret written
    // back unchanged keeps its stored text, so that a keyring that was locked or too slow at
    // start (every secret opening as empty) never has its entries replaced by empty values.
    struct OpenedSecret {
        QString stored;
        QString value;
    };
    QHash<QString, OpenedSecret> opened;
    // Some "Logins" entry did not open: the section is written back as it was read.
    bool loginsUnopened = false;
};

SettingsFile& settingsFile() {
    static SettingsFile file;
    return file;
}

void preparePrivateFolder(const QString& folder) {
    // A failure shows later, when the file cannot be written.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString sideKey(const char* key, int side) {
    return QLatin1String(key) + QString::number(side + 1);
}

QString secretName(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

QString readSecret(const QString& section, const QString& key) {
    SettingsFile& file = settingsFile();
    const QString stored = file.ini.readString(section, key);
    if (stored.isEmpty() || !file.secrets)
        return {};
    const QString name = secretName(section, key);
    const QString value = file.secrets->unseal(name, stored);
    file.opened.insert(name, {stored, value});
    return value;
}

// Writes `value` sealed under the key. Unchanged since it was read: the stored text stays as it
// is (also when it could not be opened). Emptied, or `forget` (a remember box turned off): the
// store drops what it held (the keyring deletes its entry) and the key is written empty.
void writeSecret(const QString& section, const QString& key, const QString& value, bool forget = false) {
    SettingsFile& file = settingsFile();
    const QString name = secretName(section, key);
    const auto known = file.opened.constFind(name);
    if (!forget && known != file.opened.cend() && known->value == value && !known->stored.isEmpty()) {
        file.ini.writeString(section, key, known->stored);
        return;
    }
    const bool held =
        (known != file.opened.cend() && !known->stored.isEmpty()) || !file.ini.readString(section, key).isEmpty();
    const QString wanted = forget ? QString() : value;
    QString sealed;
    if (file.secrets && (!wanted.isEmpty() || held)) {
        try {
            sealed = file.secrets->seal(name, wanted);
        } catch (const EKivoError& error) {
            // Never fall back to clear text: the secret is simply not remembered.
            qWarning("A remembered password could not be stored: %s", error.what());
        }
    }
    file.ini.writeString(section, key, sealed);
    file.opened.insert(name, {sealed, wanted});
}

void readOptions(const IniFile& ini, TSettings& s) {
    s.LanguageFile = ini.readString(kOptions, QStringLiteral("LanguageFile"));
    for (int side = 0; side < 2; ++side) {
        TDatabaseSettings& db = s.Database[side];
        db.DBType = ini.readInteger(kOptions, sideKey("DBType", side), 0);
        db.LocDBFile = ini.readString(kOptions, sideKey("LocDBFile", side));
        db.LocPass = readSecret(kOptions, sideKey("LocPass", side));
        db.Server = ini.readString(kOptions, sideKey("Server", side));
        db.NetFile = ini.readString(kOptions, sideKey("NetFile", side));
        db.NetLogin = readSecret(kOptions, sideKey("NetLogin", side));
        db.NetPass = readSecret(kOptions, sideKey("NetPass", side));
        db.NetDataPass = readSecret(kOptions, sideKey("NetDataPass", side));
        db.LocRememb = ini.readBool(kOptions, sideKey("LocRememb", side), false);
        db.NetRememb = ini.readBool(kOptions, sideKey("NetRememb", side), false);
    }
    s.AllowDelete = ini.readBool(kOptions, QStringLiteral("AllowDelete"), true);
    s.IncludePrivate = ini.readBool(kOptions, QStringLiteral("IncludePrivate"), true);
    // The set is 16 bits wide; a wider number keeps its low 16 bits.
    s.SyncItems = qint16(quint16(ini.readInteger(kOptions, QStringLiteral("SyncItems"), kDefaultSyncItems)));
    s.WorkDays = ini.readInteger(kTasks, QStringLiteral("WorkDays"), 31);
}

void writeOptions(IniFile& ini, const TSettings& s) {
    ini.writeString(kOptions, QStringLiteral("LanguageFile"), QFileInfo(s.LanguageFile).fileName());
    for (int side = 0; side < 2; ++side) {
        const TDatabaseSettings& db = s.Database[side];
        ini.writeInteger(kOptions, sideKey("DBType", side), db.DBType);
        ini.writeString(kOptions, sideKey("LocDBFile", side), db.LocDBFile);
        writeSecret(kOptions, sideKey("LocPass", side), db.LocPass, /*forget=*/!db.LocRememb);
        ini.writeString(kOptions, sideKey("Server", side), db.Server);
        ini.writeString(kOptions, sideKey("NetFile", side), db.NetFile);
        writeSecret(kOptions, sideKey("NetLogin", side), db.NetLogin);
        writeSecret(kOptions, sideKey("NetPass", side), db.NetPass, /*forget=*/!db.NetRememb);
        writeSecret(kOptions, sideKey("NetDataPass", side), db.NetDataPass, /*forget=*/!db.NetRememb);
        ini.writeBool(kOptions, sideKey("LocRememb", side), db.LocRememb);
        ini.writeBool(kOptions, sideKey("NetRememb", side), db.NetRememb);
    }
    ini.writeBool(kOptions, QStringLiteral("AllowDelete"), s.AllowDelete);
    ini.writeBool(kOptions, QStringLiteral("IncludePrivate"), s.IncludePrivate);
    ini.writeInteger(kOptions, QStringLiteral("SyncItems"), s.SyncItems);
}

bool isSealedSection(const QString& section) {
    return section.compare(kLogins, Qt::CaseInsensitive) == 0;
}

}  // namespace

TSettings& Settings() {
    static TSettings settings;
    return settings;
}

QString defaultSettingsFolder() {
    return xdgBaseFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Kivo Synchronizer");
}

QString settingsFilePath(const QString& folder) {
    return folder + QStringLiteral("/Kivo Synchronizer.ini");
}

void InitParam() {
    InitParam(defaultSettingsFolder());
}

namespace {

void loadSettings(const QString& folder, std::shared_ptr<SecretStore> secrets, bool writable) {
    SettingsFile& file = settingsFile();
    file.initialized = writable;
    file.folder = folder;
    file.path = settingsFilePath(folder);
    file.secrets = std::move(secrets);
    file.ini = IniFile();
    file.opened.clear();
    file.loginsUnopened = false;
    if (writable)
        preparePrivateFolder(folder);

    TSettings& s = Settings();
    s = TSettings();
    s.ShortDateFormat = widenShortDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    s.DayMonthFormat = dayMonthFormat(s.ShortDateFormat);

    switch (file.ini.load(file.path)) {
        case IniFile::LoadResult::Loaded:
        case IniFile::LoadResult::Missing:
            break;
        case IniFile::LoadResult::Unreadable:
            qWarning("The settings file %s cannot be read; the default settings are used.", qPrintable(file.path));
            break;
        case IniFile::LoadResult::Corrupt:
            qWarning("The settings file %s is damaged; the default settings are used.", qPrintable(file.path));
            break;
    }
    readOptions(file.ini, s);
    ReadHistory(kServers, s.ServerHistory);
    ReadHistory(kFiles, s.FileHistory);
    ReadHistory(kLogins, s.LoginHistory);
}

}  // namespace

void InitParam(const QString& folder, std::shared_ptr<SecretStore> secrets) {
    loadSettings(folder, secrets ? std::move(secrets) : createDefaultSecretStore(folder), /*writable=*/true);
}

void ReadParam() {
    ReadParam(defaultSettingsFolder());
}

void ReadParam(const QString& folder) {
    loadSettings(folder, nullptr, /*writable=*/false);
}

bool SaveParam() {
    SettingsFile& file = settingsFile();
    if (!file.initialized) {
        qWarning("The settings were never read, so they are not written.");
        return false;
    }
    const TSettings& s = Settings();
    writeOptions(file.ini, s);
    WriteHistory(kServers, s.ServerHistory, kHistoryLength);
    WriteHistory(kFiles, s.FileHistory, kHistoryLength);
    WriteHistory(kLogins, s.LoginHistory, kHistoryLength);
    preparePrivateFolder(file.folder);
    if (!file.ini.save(file.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning("The settings file %s could not be written.", qPrintable(file.path));
        return false;
    }
    return true;
}

void ReadHistory(const QString& section, QStringList& list) {
    list.clear();
    SettingsFile& file = settingsFile();
    const bool sealed = isSealedSection(section);
    for (int n = 1;; ++n) {
        const QString key = QString::number(n);
        const QString stored = file.ini.readString(section, key);
        if (stored.isEmpty())
            break;
        const QString entry = sealed ? readSecret(section, key) : stored;
        if (entry.isEmpty()) {
            // Of no use in a drop-down (another machine, a keyring that did not answer), but
            // perhaps still good for the store: kept as it is.
            if (sealed && file.secrets)
                file.loginsUnopened = true;
            continue;
        }
        // A login history holds logins: an entry without one (the hidden data password of a
        // local database, as older versions kept it) is dropped, so it can never push a server
        // login out of the history.
        if (sealed && entry.startsWith(QLatin1Char('|')))
            continue;
        list.append(entry);
    }
}

void WriteHistory(const QString& section, const QStringList& list, int maxCount) {
    SettingsFile& file = settingsFile();
    const bool sealed = isSealedSection(section);
    if (sealed && file.loginsUnopened)
        return;
    IniFile& ini = file.ini;
    ini.eraseSection(section);
    const qsizetype count = std::min<qsizetype>(list.size(), maxCount);
    for (qsizetype i = 0; i < count; ++i) {
        const QString key = QString::number(i + 1);
        if (sealed)
            writeSecret(section, key, list[i]);
        else
            ini.writeString(section, key, list[i]);
    }
}

void AddToHistory(QStringList& list, const QString& text) {
    if (text.isEmpty())
        return;
    list.removeAll(text);
    list.prepend(text);
}

bool IsItemEnabled(int /*itemType*/) {
    return true;
}

QString GetBackupFolder(const QString& fileName) {
    QString folder = QFileInfo(fileName).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

}  // namespace kivo
