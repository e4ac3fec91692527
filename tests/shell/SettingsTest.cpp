/*
 * Runs the program's settings through full cycles: InitParam reads the file in a folder into the
 * one global Settings() object, a test changes that object, and SaveParam writes it back to the
 * same folder. Secrets pass through a SecretStore on the way, either a key file store or the fake
 * keyring defined further down, so the INI holds only sealed texts or references. Because
 * Settings() is shared by all these tests, each cycle must begin with InitParam, which sets it
 * back to defaults before taking what the file offers. Several tests read the file directly as an
 * INI to see what was really written, apart from what InitParam makes of it.
 */
#include "shell/Settings.h"

#include "shell/FileKeySecretStore.h"
#include "shell/IniFile.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <sys/stat.h>

#include <optional>

using kivo::Settings;
using kivo::TSettings;

using kivo::test::fileMode;
using kivo::test::readFileBytes;

namespace {

// Creates the parent folder first, since these tests may write the settings file before InitParam
// has made its folder.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The settings file as a plain INI, read behind the program's back.
kivo::IniFile fileAsIni(const QString& folder) {
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns one. If loading fails, the caller gets an empty INI and its own checks fail as
    // well.
    kivo::IniFile ini;
    EXPECT_EQ(ini.load(kivo::settingsFilePath(folder)), kivo::IniFile::LoadResult::Loaded);
    return ini;
}

// Each call makes a new store, so secrets sealed before it can be opened only with the key read
// back from disk. Calling it again on the same folder therefore acts as a restart of the program.
void initWithKeyFile(const QString& folder) {
    kivo::InitParam(folder, std::make_shared<kivo::FileKeySecretStore>(folder));
}

// Collects the warnings the code under test prints.
class WarningCatcher {
public:
    // The handler is a plain function pointer with no room for an object, so the texts go to a
    // static list. Clearing it here keeps the warnings of an earlier catcher out of this one's
    // count.
    WarningCatcher() {
        previous_ = qInstallMessageHandler(&WarningCatcher::handle);
        messages().clear();
    }
    // Putting the old handler back matters beyond this test, since the handler is global to the
    // process.
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    // Messages of other types are swallowed while a catcher lives; they are not passed on to the
    // previous handler.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            messages().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

// Gives nearly every option a value other than its default, and the two sides different texts, so
// that a key that is skipped or written for the wrong side shows up.
void fillEveryOption(TSettings& s) {
    s.LanguageFile = "/opt/kivo/Languages/Deutsch.lng";
    for (int side = 0; side < 2; ++side) {
        kivo::TDatabaseSettings& db = s.Database[side];
        const QString n = QString::number(side + 1);
        db.DBType = side;
        db.LocDBFile = QString::fromUtf8("/home/ü/db") + n + ".kivo";
        db.LocPass = "local pass " + n;
        db.Server = "server" + n + ".example";
        db.NetFile = "/srv/db" + n + ".kivo";
        db.NetLogin = "LOGIN" + n;
        db.NetPass = "net pass " + n;
        db.NetDataPass = "data pass " + n;
        // Both flags must be on, or SaveParam would write the passwords as empty.
        db.LocRememb = true;
        db.NetRememb = true;
    }
    s.AllowDelete = false;
    s.IncludePrivate = false;
    // 0x8405 is 33797, which wraps to 33797 - 65536 = -31739 as a qint16. The file holds that
    // negative number.
    s.SyncItems = qint16(0x8405);  // bit 15 set
    s.ServerHistory = {"s1", "s2"};
    s.FileHistory = {"/a.kivo", "/b.kivo", "/c.kivo"};
    // The parts are login, password and data password. The three entries cover a full one, one
    // with an empty login and a bare login without bars.
    s.LoginHistory = {"SYSDBA|masterpw|datapw", "||localdata", "BARE"};
}

}  // namespace

TEST(Settings, MissingFileGivesTheDefaultsAndAPrivateFolder) {
    kivo::test::TempFolder temp;
    const QString folder = temp.file("config/Kivo Synchronizer");
    // Fills the global object first, so the defaults checked below prove that InitParam resets it
    // even when there is no file.
    fillEveryOption(Settings());
    initWithKeyFile(folder);

    const TSettings& s = Settings();
    EXPECT_EQ(s.LanguageFile, "");
    for (const kivo::TDatabaseSettings& db : s.Database) {
        EXPECT_EQ(db.DBType, 0);
        EXPECT_TRUE(db.LocDBFile.isEmpty() && db.LocPass.isEmpty() && db.Server.isEmpty() && db.NetFile.isEmpty());
        EXPECT_TRUE(db.NetLogin.isEmpty() && db.NetPass.isEmpty() && db.NetDataPass.isEmpty());
        EXPECT_FALSE(db.LocRememb);
        EXPECT_FALSE(db.NetRememb);
    }
    EXPECT_TRUE(s.AllowDelete);
    EXPECT_TRUE(s.IncludePrivate);
    EXPECT_EQ(s.SyncItems, 1181);
    EXPECT_EQ(s.WorkDays, 31);
    EXPECT_TRUE(s.ServerHistory.isEmpty() && s.FileHistory.isEmpty() && s.LoginHistory.isEmpty());
    // The patterns are checked only for their year part, four digits in one and none in the other,
    // and not for an exact text.
    EXPECT_TRUE(s.ShortDateFormat.contains("yyyy")) << s.ShortDateFormat.toStdString();
    EXPECT_FALSE(s.DayMonthFormat.contains("y")) << s.DayMonthFormat.toStdString();

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_FALSE(QFileInfo::exists(kivo::settingsFilePath(folder))) << "reading writes nothing";
}

TEST(Settings, EveryKeySurvivesARoundTrip) {
    kivo::test::TempFolder folder;
    initWithKeyFile(folder.path());
    fillEveryOption(Settings());
    // This has to be a copy: a reference would follow the global object through the reset and
    // compare it with itself.
    const TSettings written = Settings();
    ASSERT_TRUE(kivo::SaveParam());

    // Wipes the values in memory, so whatever is found afterwards came from the file.
    Settings() = TSettings();
    initWithKeyFile(folder.path());
    const TSettings& s = Settings();
    EXPECT_EQ(s.LanguageFile, "Deutsch.lng") << "only the file name is kept";
    for (int side = 0; side < 2; ++side) {
        const kivo::TDatabaseSettings& a = written.Database[side];
        const kivo::TDatabaseSettings& b = s.Database[side];
        EXPECT_EQ(b.DBType, a.DBType);
        EXPECT_EQ(b.LocDBFile, a.LocDBFile);
        EXPECT_EQ(b.LocPass, a.LocPass);
        EXPECT_EQ(b.Server, a.Server);
        EXPECT_EQ(b.NetFile, a.NetFile);
        EXPECT_EQ(b.NetLogin, a.NetLogin);
        EXPECT_EQ(b.NetPass, a.NetPass);
        EXPECT_EQ(b.NetDataPass, a.NetDataPass);
        EXPECT_EQ(b.LocRememb, a.LocRememb);
        EXPECT_EQ(b.NetRememb, a.NetRememb);
    }
    EXPECT_EQ(s.AllowDelete, written.AllowDelete);
    EXPECT_EQ(s.IncludePrivate, written.IncludePrivate);
    EXPECT_EQ(s.SyncItems, written.SyncItems);
    EXPECT_EQ(s.ServerHistory, written.ServerHistory);
    EXPECT_EQ(s.FileHistory, written.FileHistory);
    EXPECT_EQ(s.LoginHistory, QStringList({"SYSDBA|masterpw|datapw", "BARE"}))
        << "an entry without a login (an older version's local data password) is dropped";
}

TEST(Settings, FileIsAPlainIniWithSecretsSealed) {
    kivo::test::TempFolder folder;
    initWithKeyFile(folder.path());
    fillEveryOption(Settings());
    ASSERT_TRUE(kivo::SaveParam());

    const QString path = kivo::settingsFilePath(folder.path());
    EXPECT_EQ(QFileInfo(path).fileName(), "Kivo Synchronizer.ini");
    EXPECT_EQ(fileMode(path), 0600u);
    const QByteArray raw = readFileBytes(path);
    // Searches the raw bytes, so a secret would be found anywhere in the file. Logins count as
    // secrets here, both in the options and in the history.
    for (const char* secret : {"local pass", "net pass", "data pass", "LOGIN1", "masterpw", "localdata", "BARE"})
        EXPECT_FALSE(raw.contains(secret)) << secret << " appears in clear";

    const kivo::IniFile ini = fileAsIni(folder.path());
    EXPECT_EQ(ini.readString("Options", "DBType2"), "1");
    EXPECT_EQ(ini.readString("Options", "LocRememb1"), "1");
    EXPECT_EQ(ini.readString("Options", "AllowDelete"), "0");
    EXPECT_EQ(ini.readString("Options", "SyncItems"), QString::number(qint16(0x8405)))
        << "a set with bit 15 is a negative number";
    EXPECT_EQ(ini.readString("Options", "Server1"), "server1.example");
    EXPECT_EQ(ini.readString("Options", "LocDBFile1"), QString::fromUtf8("/home/ü/db1.kivo"));
    EXPECT_EQ(ini.readString("Servers", "2"), "s2");
    // All three logins are written, even the one with an empty login; it is dropped only when the
    // file is read.
    EXPECT_EQ(ini.keys("Logins"), QStringList({"1", "2", "3"}));
    EXPECT_FALSE(ini.hasKey("Tasks", "WorkDays")) << "WorkDays is never written";
}

TEST(Settings, PasswordsThatAreNotRememberedAreWrittenEmpty) {
    kivo::test::TempFolder folder;
    initWithKeyFile(folder.path());
    fillEveryOption(Settings());
    // Three ways to an empty password: the network flag off on side 1, the local flag off on side
    // 2, and a cleared password on side 2 whose flag is still on.
    Settings().Database[0].NetRememb = false;
    Settings().Database[1].LocRememb = false;
    Settings().Database[1].NetPass.clear();
    ASSERT_TRUE(kivo::SaveParam());

    const kivo::IniFile ini = fileAsIni(folder.path());
    // The key stays in the file with an empty value. Reading an empty string alone would not tell
    // that from a key that is gone.
    EXPECT_TRUE(ini.hasKey("Options", "NetPass1"));
    EXPECT_EQ(ini.readString("Options", "NetPass1"), "");
    // NetRememb covers the data password as well as the server password, but not the login.
    EXPECT_EQ(ini.readString("Options", "NetDataPass1"), "");
    EXPECT_EQ(ini.readString("Options", "LocPass2"), "");
    EXPECT_EQ(ini.readString("Options", "NetPass2"), "") << "an empty password is not enciphered";
    EXPECT_NE(ini.readString("Options", "NetLogin1"), "") << "the login itself is kept";
    EXPECT_NE(ini.readString("Options", "NetDataPass2"), "");

    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().Database[0].NetLogin, "LOGIN1");
    EXPECT_EQ(Settings().Database[0].NetPass, "");
    EXPECT_EQ(Settings().Database[1].NetDataPass, "data pass 2");
}

TEST(Settings, HistoryOfTwelveIsWrittenAsTen) {
    kivo::test::TempFolder folder;
    initWithKeyFile(folder.path());
    QStringList servers;
    for (int i = 1; i <= 12; ++i)
        servers.append(QStringLiteral("server%1").arg(i));
    Settings().ServerHistory = servers;
    // The same texts serve as logins, so the limit of ten is also tested on a list whose entries
    // are sealed.
    Settings().LoginHistory = servers;
    ASSERT_TRUE(kivo::SaveParam());

    const kivo::IniFile ini = fileAsIni(folder.path());
    QStringList keys;
    for (int i = 1; i <= 10; ++i)
        keys.append(QString::number(i));
    EXPECT_EQ(ini.keys("Servers"), keys);
    EXPECT_EQ(ini.readString("Servers", "10"), "server10");
    EXPECT_EQ(ini.keys("Logins"), keys);

    initWithKeyFile(folder.path());
    // The newest entry stands first, so cutting the list after ten loses server11 and server12.
    EXPECT_EQ(Settings().ServerHistory, servers.mid(0, 10)) << "the two oldest are dropped";
    EXPECT_EQ(Settings().LoginHistory, servers.mid(0, 10));
}

TEST(Settings, HistoryReadingStopsAtTheFirstMissingOrEmptyKey) {
    kivo::test::TempFolder folder;
    // Files has a gap at 3, so its key 4 is never reached; Servers has an empty 2, so its key 3 is
    // not reached either.
    writeFile(kivo::settingsFilePath(folder.path()),
              "[Files]\n1=/one.kivo\n2=/two.kivo\n4=/four.kivo\n"
              "[Servers]\n1=a\n2=\n3=c\n");
    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().FileHistory, QStringList({"/one.kivo", "/two.kivo"}));
    EXPECT_EQ(Settings().ServerHistory, QStringList({"a"}));

    // The list starts with an entry to show that reading replaces its contents, even when the
    // section does not exist.
    QStringList list{"stale"};
    kivo::ReadHistory("Nothing", list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(Settings, WriteHistoryErasesTheSectionFirst) {
    kivo::test::TempFolder folder;
    // The new history is shorter than the old one. Without the erasing, keys 2 and 3 would come
    // back as entries at the next start, and here x goes with them, unlike unknown keys in other
    // sections.
    writeFile(kivo::settingsFilePath(folder.path()), "[Files]\n1=/a\n2=/b\n3=/c\nx=other\n");
    initWithKeyFile(folder.path());
    Settings().FileHistory = {"/new"};
    ASSERT_TRUE(kivo::SaveParam());
    EXPECT_EQ(fileAsIni(folder.path()).keys("Files"), QStringList({"1"}));
}

TEST(Settings, FileFromAnotherMachineKeepsPathsButLosesSecrets) {
    kivo::test::TempFolder here;
    initWithKeyFile(here.path());
    fillEveryOption(Settings());
    ASSERT_TRUE(kivo::SaveParam());

    kivo::test::TempFolder there;
    // The other machine has a key of its own.
    kivo::FileKeySecretStore(there.path()).seal("Options/Probe", "x");
    // Only the INI is copied. Taking the key file along would let the secrets open.
    ASSERT_TRUE(QFile::copy(kivo::settingsFilePath(here.path()), kivo::settingsFilePath(there.path())));
    initWithKeyFile(there.path());

    const TSettings& s = Settings();
    // What cannot be opened reads as empty without spoiling its neighbours: paths and the remember
    // flag still come through for both sides.
    for (int side = 0; side < 2; ++side) {
        const kivo::TDatabaseSettings& db = s.Database[side];
        EXPECT_EQ(db.LocPass, "");
        EXPECT_EQ(db.NetLogin, "");
        EXPECT_EQ(db.NetPass, "");
        EXPECT_EQ(db.NetDataPass, "");
        EXPECT_EQ(db.LocDBFile, QString::fromUtf8("/home/ü/db%1.kivo").arg(side + 1));
        EXPECT_EQ(db.NetFile, QStringLiteral("/srv/db%1.kivo").arg(side + 1));
        EXPECT_TRUE(db.LocRememb);
    }
    EXPECT_TRUE(s.LoginHistory.isEmpty());
    EXPECT_EQ(s.FileHistory, QStringList({"/a.kivo", "/b.kivo", "/c.kivo"}));
    EXPECT_EQ(s.ServerHistory, QStringList({"s1", "s2"}));
    EXPECT_EQ(s.SyncItems, qint16(0x8405));
    EXPECT_FALSE(s.AllowDelete);
}

TEST(Settings, CorruptFileGivesDefaultsAndIsKeptUntilSaveParam) {
    kivo::test::TempFolder folder;
    const QString path = kivo::settingsFilePath(folder.path());
    // The length is given so that the NULs do not end the text. The first 20 bytes are a valid
    // section with DBType1=1, which must be ignored because of the 10 bytes after them.
    const QByteArray garbage("[Options]\nDBType1=1\n\0\0\xff\xfe binary", 30);
    writeFile(path, garbage);

    {
        // The scope limits the catcher to InitParam, so exactly one warning must come from reading
        // the file.
        WarningCatcher warnings;
        initWithKeyFile(folder.path());
        EXPECT_EQ(warnings.messages().size(), 1);
    }
    EXPECT_EQ(Settings().Database[0].DBType, 0) << "nothing of a corrupt file is taken";
    EXPECT_EQ(Settings().SyncItems, 1181);
    EXPECT_EQ(readFileBytes(path), garbage) << "not overwritten before SaveParam";

    // An explicit save is what finally replaces the corrupt file, and the value must then survive
    // a fresh read.
    Settings().Database[0].LocDBFile = "/x.kivo";
    ASSERT_TRUE(kivo::SaveParam());
    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().Database[0].LocDBFile, "/x.kivo");
}

TEST(Settings, UnreadableFileGivesDefaultsWithAWarning) {
    kivo::test::TempFolder folder;
    // A folder where the file should be cannot be read by anyone, not even by root.
    ASSERT_TRUE(QDir().mkpath(kivo::settingsFilePath(folder.path())));
    WarningCatcher warnings;
    initWithKeyFile(folder.path());
    EXPECT_EQ(warnings.messages().size(), 1);
    EXPECT_EQ(Settings().SyncItems, 1181);
    EXPECT_FALSE(kivo::SaveParam()) << "the folder in the way cannot be replaced";
}

TEST(Settings, UnknownKeysAndWorkDaysAreKept) {
    kivo::test::TempFolder folder;
    // 70000 does not fit in 16 bits: 70000 - 65536 = 4464 is what remains.
    writeFile(kivo::settingsFilePath(folder.path()),
              "[Options]\nFutureKey=keep me\nSyncItems=70000\n[Tasks]\nWorkDays=63\n[Window]\nLeft=10\n");
    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().WorkDays, 63);
    EXPECT_EQ(Settings().SyncItems, qint16(70000 & 0xFFFF)) << "a wider number keeps its low 16 bits";
    ASSERT_TRUE(kivo::SaveParam());

    // Saving starts from what was loaded and changes only the program's own keys, so sections and
    // keys it does not know stay in the file.
    const kivo::IniFile ini = fileAsIni(folder.path());
    EXPECT_EQ(ini.readString("Options", "FutureKey"), "keep me");
    EXPECT_EQ(ini.readString("Tasks", "WorkDays"), "63");
    EXPECT_EQ(ini.readString("Window", "Left"), "10");
}

TEST(Settings, DefaultStoreOfTheProgramKeepsSecretsBesideTheSettings) {
    kivo::test::TempFolder folder;
    // No store is passed, so InitParam picks its own. The key file must then turn up in the
    // settings folder itself.
    kivo::InitParam(folder.path());
    // The flag is off by default, and without it the password would be written as empty.
    Settings().Database[0].NetRememb = true;
    Settings().Database[0].NetPass = "pw";
    ASSERT_TRUE(kivo::SaveParam());
    const QString keyFile = folder.file(kivo::FileKeySecretStore::keyFileName());
    EXPECT_EQ(fileMode(keyFile), 0600u);
    kivo::InitParam(folder.path());
    EXPECT_EQ(Settings().Database[0].NetPass, "pw");
}

TEST(Settings, DefaultFolderFollowsXdgConfigHome) {
    // The optional keeps a variable that was not set apart from one set to an empty text, so the
    // environment can be put back exactly.
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(kivo::defaultSettingsFolder(), "/somewhere/config/Kivo Synchronizer");
    // The XDG rules accept absolute paths only, so a relative one is ignored and the result is the
    // same as with no variable at all.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(kivo::defaultSettingsFolder(), QDir::homePath() + "/.config/Kivo Synchronizer");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(kivo::defaultSettingsFolder(), QDir::homePath() + "/.config/Kivo Synchronizer");
    EXPECT_EQ(kivo::settingsFilePath("/f"), "/f/Kivo Synchronizer.ini");
    // Nothing is needed in the other case, as the variable has just been removed. The checks above
    // are EXPECTs, so a failing one does not skip this line.
    if (saved)
        qputenv("XDG_CONFIG_HOME", *saved);
}

TEST(Settings, AddToHistoryPutsTheTextOnTop) {
    QStringList list{"a", "b", "c"};
    // A text already in the list moves to the top instead of being added twice, so the length
    // stays at three.
    kivo::AddToHistory(list, "b");
    EXPECT_EQ(list, QStringList({"b", "a", "c"}));
    kivo::AddToHistory(list, "d");
    EXPECT_EQ(list, QStringList({"d", "b", "a", "c"}));
    // An empty text is ignored. Stored as an entry, it would end the history early at the next
    // reading.
    kivo::AddToHistory(list, "");
    EXPECT_EQ(list, QStringList({"d", "b", "a", "c"}));
    kivo::AddToHistory(list, "B");
    EXPECT_EQ(list, QStringList({"B", "d", "b", "a", "c"})) << "file names differing in case are different files";
}

TEST(Settings, BackupFolderAndItemKinds) {
    EXPECT_EQ(kivo::GetBackupFolder("/data/pim/main.kivo"), "/data/pim/");
    EXPECT_EQ(kivo::GetBackupFolder("/main.kivo"), "/");
    // A name without a folder is taken relative to the current directory. In each of the three
    // cases the result ends with a slash.
    EXPECT_EQ(kivo::GetBackupFolder("main.kivo"), QDir::currentPath() + "/");
    for (int kind = 0; kind < 16; ++kind)
        EXPECT_TRUE(kivo::IsItemEnabled(kind));
}

namespace {

// Behaves like the desktop keyring store where it matters: the settings file holds only a
// reference and the secret lives in the keyring; an empty value deletes the keyring's entry; a
// keyring that is locked (or answers too late) opens every reference as empty, and what is
// sealed meanwhile goes to the key file instead.
class FakeKeyring : public kivo::SecretStore {
public:
    explicit FakeKeyring(const QString& folder) : fallback_(folder) {}

    QString seal(const QString& name, const QString& value) override {
        // This comes before the test for an empty value, so nothing sealed while locked can remove
        // or change an entry.
        if (locked)
            return fallback_.seal(name, value);
        // Sealing an empty value is the one way an entry is removed, so SaveParam must do that for
        // a secret to be forgotten.
        if (value.isEmpty()) {
            entries.remove(name);
            return {};
        }
        entries.insert(name, value);
        return "keyring:" + name;
    }
    QString unseal(const QString& name, const QString& stored) override {
        // Text without the prefix was sealed by the key file store, perhaps while the keyring was
        // locked, and opens there in either state.
        if (!stored.startsWith("keyring:"))
            return fallback_.unseal(name, stored);
        // The prefix "keyring:" is 8 characters long, so mid(8) of "keyring:Options/NetPass1"
        // gives the name. A reference found under another name opens as empty.
        if (locked || stored.mid(8) != name)
            return {};
        return entries.value(name);
    }

    // Switched by the tests between calls, to play a keyring that is locked for one run and open
    // for the next.
    bool locked = false;
    QMap<QString, QString> entries;

private:
    kivo::FileKeySecretStore fallback_;
};

}  // namespace

TEST(Settings, AKeyringLockedAtStartLosesNoRememberedSecret) {
    kivo::test::TempFolder folder;
    // The test and the settings share this one object, so its entries outlast each InitParam as a
    // real keyring outlasts a run of the program.
    auto keyring = std::make_shared<FakeKeyring>(folder.path());
    kivo::InitParam(folder.path(), keyring);
    fillEveryOption(Settings());
    ASSERT_TRUE(kivo::SaveParam());
    // Copied before the locking, to be compared with the entries once the locked run has saved.
    const QMap<QString, QString> remembered = keyring->entries;
    ASSERT_TRUE(remembered.contains("Options/NetPass1"));

    // Locked at start: every secret reads as empty; the run changes other settings only.
    keyring->locked = true;
    kivo::InitParam(folder.path(), keyring);
    EXPECT_EQ(Settings().Database[0].NetPass, "");
    EXPECT_TRUE(Settings().LoginHistory.isEmpty());
    Settings().FileHistory.prepend("/new.kivo");
    // The passwords are empty in memory now, though nobody cleared them. Writing them out as empty
    // would lose the references, so the stored texts must stay as they are.
    ASSERT_TRUE(kivo::SaveParam());

    // Unlocked later: everything is still there, and the other change was kept.
    keyring->locked = false;
    // Equal entries alone would not do: the INI must still refer to them, which the InitParam
    // after this checks.
    EXPECT_EQ(keyring->entries, remembered);
    kivo::InitParam(folder.path(), keyring);
    const TSettings& s = Settings();
    EXPECT_EQ(s.Database[0].NetPass, "net pass 1");
    EXPECT_EQ(s.Database[1].LocPass, "local pass 2");
    EXPECT_EQ(s.Database[1].NetDataPass, "data pass 2");
    EXPECT_EQ(s.LoginHistory, QStringList({"SYSDBA|masterpw|datapw", "BARE"}));
    EXPECT_EQ(s.FileHistory.first(), "/new.kivo");
}

TEST(Settings, TurningRememberOffDeletesTheSecretFromTheKeyring) {
    kivo::test::TempFolder folder;
    auto keyring = std::make_shared<FakeKeyring>(folder.path());
    kivo::InitParam(folder.path(), keyring);
    fillEveryOption(Settings());
    ASSERT_TRUE(kivo::SaveParam());
    ASSERT_TRUE(keyring->entries.contains("Options/LocPass1"));
    ASSERT_TRUE(keyring->entries.contains("Options/NetPass2"));

    // Reads the secrets back first, so turning the flag off acts on values that were opened, as in
    // a later run of the program.
    kivo::InitParam(folder.path(), keyring);
    Settings().Database[0].LocRememb = false;
    Settings().Database[1].NetRememb = false;
    ASSERT_TRUE(kivo::SaveParam());
    EXPECT_FALSE(keyring->entries.contains("Options/LocPass1"));
    EXPECT_FALSE(keyring->entries.contains("Options/NetPass2"));
    EXPECT_FALSE(keyring->entries.contains("Options/NetDataPass2"));
    EXPECT_TRUE(keyring->entries.contains("Options/NetLogin2")) << "the login itself is kept";
    EXPECT_TRUE(keyring->entries.contains("Options/LocPass2")) << "the other side is untouched";

    // A password emptied by hand goes too.
    kivo::InitParam(folder.path(), keyring);
    // The counterpart of the locked keyring: this password did open at the start, so finding it
    // empty at saving means that it was cleared and its entry must go.
    Settings().Database[1].LocPass.clear();
    ASSERT_TRUE(kivo::SaveParam());
    EXPECT_FALSE(keyring->entries.contains("Options/LocPass2"));
}

TEST(Settings, EntriesWithoutALoginNeverPushServerLoginsOut) {
    kivo::test::TempFolder folder;
    initWithKeyFile(folder.path());
    // Two entries with an empty login and eight with one make ten, just the number that SaveParam
    // keeps.
    QStringList logins{"||local one", "||local two"};
    for (int i = 1; i <= 8; ++i)
        logins.append(QStringLiteral("LOGIN%1").arg(i));
    Settings().LoginHistory = logins;
    ASSERT_TRUE(kivo::SaveParam());

    // An older file with hidden entries: they are dropped when read; the logins stay, and a new
    // login joins them without pushing one out.
    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().LoginHistory, logins.mid(2));
    // Eight logins and the new one make nine, which fits. Had the two other entries stayed, there
    // would be eleven, and LOGIN8 at the end would be cut off.
    kivo::AddToHistory(Settings().LoginHistory, "NEW");
    ASSERT_TRUE(kivo::SaveParam());
    initWithKeyFile(folder.path());
    EXPECT_EQ(Settings().LoginHistory, QStringList({"NEW"}) + logins.mid(2));
}
