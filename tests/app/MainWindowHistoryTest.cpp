// The history rules the main window applies after a database opened, the login entries and the
// descriptor built from a side's entries.

#include "app/DatabaseSide.h"
#include "app/LoginHistory.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

// Checks the rules for login entries, histories and descriptors on plain values, without a window
// or a connection. A login entry is one string of login, password and data password separated by
// '|'; the tests split it, build it, list it and delete it. The two builders fill a side the way a
// user would, and rememberOpenedDatabase then writes that side into the file, server and login
// histories of a settings object. Each test that needs settings makes its own, so the shared ones
// stay untouched.
TDatabaseSettings localSide(const QString& file, const QString& dataPassword, bool remember) {
    TDatabaseSettings side;
    side.DBType = 0;
    side.LocDBFile = file;
    side.LocPass = dataPassword;
    side.LocRememb = remember;
    return side;
}

TDatabaseSettings serverSide(const QString& server, const QString& file, const QString& login, const QString& password,
                             const QString& dataPassword, bool remember) {
    // DBType tells which group of fields counts: the Net fields here with 1, the Loc fields of a
    // local side with 0. The other group keeps its defaults.
    TDatabaseSettings side;
    side.DBType = 1;
    side.Server = server;
    side.NetFile = file;
    side.NetLogin = login;
    side.NetPass = password;
    side.NetDataPass = dataPassword;
    side.NetRememb = remember;
    return side;
}

TEST(LoginHistoryTest, EntriesSplitIntoLoginPasswordAndDataPassword) {
    const struct {
        const char* entry;
        const char* login;
        const char* password;
        const char* dataPassword;
    } cases[] = {
        {"ANNA", "ANNA", "", ""},
        {"ANNA|pw|data", "ANNA", "pw", "data"},
        {"ANNA|pw|", "ANNA", "pw", ""},
        {"ANNA||data", "ANNA", "", "data"},
        {"||local data", "", "", "local data"},
        {"ANNA|pw", "ANNA", "pw", ""},
        {"ANNA|pw|da|ta", "ANNA", "pw", "da|ta"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const TLoginEntry entry = splitLoginEntry(c.entry);
        EXPECT_EQ(entry.Login, c.login) << c.entry;
        EXPECT_EQ(entry.Password, c.password) << c.entry;
        EXPECT_EQ(entry.DataPassword, c.dataPassword) << c.entry;
    }
}

TEST(LoginHistoryTest, ChoicesSkipLocalEntriesAndKeepHistoryPositions) {
    const QVector<TLoginChoice> choices = loginChoices({"||a", "ANNA|x|y", "||b", "BOB"});
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].Login, "ANNA");
    // HistoryIndex is the position in the full history, not in the filtered list: BOB is choice 1
    // but history entry 3.
    EXPECT_EQ(choices[0].HistoryIndex, 1);
    EXPECT_EQ(choices[1].Login, "BOB");
    EXPECT_EQ(choices[1].HistoryIndex, 3);
}

TEST(LoginHistoryTest, DeleteLoginRemovesOnlyTheFirstEntryOfThatLogin) {
    QStringList history = {"BOB", "ANNA|x|y", "ANNA", "ANNABEL"};
    DeleteLogin(history, "ANNA");
    // The whole login has to match, so ANNABEL stays, and the second ANNA entry stays because one
    // call removes one entry.
    EXPECT_EQ(history, QStringList({"BOB", "ANNA", "ANNABEL"}));
    DeleteLogin(history, "NOBODY");
    EXPECT_EQ(history, QStringList({"BOB", "ANNA", "ANNABEL"}));
}

TEST(LoginHistoryTest, EntriesThatCouldNotBeSplitBackAreNotRemembered) {
    EXPECT_EQ(serverLoginEntry("ANNA", "pw", "data", true), "ANNA|pw|data");
    EXPECT_EQ(serverLoginEntry("ANNA", "pw", "data", false), "ANNA");
    EXPECT_EQ(serverLoginEntry("ANNA", "p|w", "data", true), "ANNA") << "a '|' in the password would split wrongly";
    EXPECT_EQ(serverLoginEntry("ANNA", "pw", "da|ta", true), "ANNA|pw|da|ta") << "the last field may hold '|'";
    // A '|' in the login would make even the bare login split wrongly, so the result is empty.
    EXPECT_EQ(serverLoginEntry("AN|NA", "pw", "", true), "");
}

TEST(DatabaseSideTest, DescriptorJoinsServerAndFile) {
    const struct {
        const char* server;
        const char* file;
        const char* descriptor;
    } cases[] = {
        {"dbhost", "/srv/a.kivo", "dbhost:/srv/a.kivo"},
        {"\\\\dbhost", "/srv/a.kivo", "dbhost:/srv/a.kivo"},
        {"dbhost", "\\\\fileserver\\C\\data\\a.kivo", "dbhost:C\\data\\a.kivo"},
        {"dbhost", "\\\\fileserver", "dbhost:"},
        {"localhost/3051", "alias", "localhost/3051:alias"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(databaseDescriptor(serverSide(c.server, c.file, "A", "p", "", false)), c.descriptor) << c.file;
    // A local side has no server part; the file name is used unchanged, blanks included.
    EXPECT_EQ(databaseDescriptor(localSide("/home/a b/x.kivo", "", false)), "/home/a b/x.kivo");
}

TEST(DatabaseSideTest, OpenedLocalDatabaseGoesIntoTheFileHistory) {
    TSettings s;
    s.FileHistory = {"/b.kivo", "/a.kivo"};
    rememberOpenedDatabase(localSide("/a.kivo", "secret", false), s);
    // Opening a file that is already listed moves it to the top instead of adding it twice.
    EXPECT_EQ(s.FileHistory, QStringList({"/a.kivo", "/b.kivo"}));
    EXPECT_TRUE(s.LoginHistory.isEmpty()) << "not remembered";

    // A remembered data password stays with its side: no hidden entry that could push server
    // logins out of the login history.
    rememberOpenedDatabase(localSide("/a.kivo", "secret", true), s);
    EXPECT_TRUE(s.LoginHistory.isEmpty());
    EXPECT_TRUE(s.ServerHistory.isEmpty());
}

TEST(DatabaseSideTest, SameServerDatabaseWithTwoLoginsKeepsOneEntryPerLoginLatestOnTop) {
    TSettings s;
    rememberOpenedDatabase(serverSide("\\\\dbhost", "/srv/a.kivo", "ANNA", "pw1", "d1", true), s);
    rememberOpenedDatabase(serverSide("\\\\dbhost", "/srv/a.kivo", "BOB", "pw2", "", false), s);
    rememberOpenedDatabase(serverSide("\\\\dbhost", "/srv/a.kivo", "ANNA", "pw3", "d3", true), s);
    // The third call replaces the first ANNA entry, found by login although the passwords differ,
    // and puts the new one above BOB.
    EXPECT_EQ(s.LoginHistory, QStringList({"ANNA|pw3|d3", "BOB"}));
    EXPECT_EQ(s.ServerHistory, QStringList({"\\\\dbhost"})) << "the server as typed";
    EXPECT_EQ(s.FileHistory, QStringList({"/srv/a.kivo"}));

    // The remember box switched off: the login stays, its passwords go.
    rememberOpenedDatabase(serverSide("dbhost", "/srv/a.kivo", "ANNA", "pw3", "d3", false), s);
    EXPECT_EQ(s.LoginHistory, QStringList({"ANNA", "BOB"}));
    // Servers are compared as typed, so the two spellings make two entries, although both give the
    // same descriptor.
    EXPECT_EQ(s.ServerHistory, QStringList({"dbhost", "\\\\dbhost"}));
}

}  // namespace
