// The named pairs of pairs.ini: a file a person wrote survives the program's edits, what it says is
// read strictly (a mistake refuses the pair, naming the line), the options a pair sets lie over the
// settings' ones, and the passwords remembered for it never reach a file in clear.

#include "sync/NamedPairs.h"

#include "shell/FileKeySecretStore.h"
#include "sync/PairSecrets.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Runs a call that should throw EPairsError, hands its message out through the parameter and
// returns its code, so that a test can check both. A call that throws nothing is recorded as a
// failure here and message keeps its previous text; the returned Unwritable is a code no test
// below expects, so the caller's comparison fails too. An exception of another type passes through
// to the test framework.
EPairsError::Code codeOf(const std::function<void()>& call, QString& message) {
    try {
        call();
    } catch (const EPairsError& error) {
        message = error.message();
        return error.code();
    }
    ADD_FAILURE() << "no EPairsError";
    return EPairsError::Code::Unwritable;
}

}  // namespace

TEST(NamedPairs, AFileWrittenByHandKeepsItsCommentsThroughTheProgramsEdits) {
    TempFolder folder;
    const QString config = folder.file("kivosync");
    ASSERT_TRUE(writeFileBytes(config + "/pairs.ini",
                               "# Pairs of Ann.\n"
                               "\n"
                               "# The laptop.\n"
                               "[laptop]\n"
                               "DB1 = ~/kivo/home.kivo\n"
                               "DB2 = office.example.org:/srv/home.kivo\n"
                               "login2 = ann\n"
                               "Kinds = Contacts, notes\n"
                               "Delete = off\n"
                               "# Private = no\n"
                               "\n"
                               "[old]\n"
                               "DB1 = /a.kivo\n"
                               "DB2 = /b.kivo\n"
                               "Direction = TO1\n"));
    TPairsFile pairs(config);
    pairs.load();
    EXPECT_EQ(pairs.names(), QStringList({"laptop", "old"}));
    // Pair names are found whatever their case: the section is [laptop], the lookup says LAPTOP.
    const TNamedPair laptop = pairs.pair("LAPTOP");
    // The leading "~" is expanded on reading only: the text saved further down still has it as the
    // person typed it.
    EXPECT_EQ(laptop.database(TSyncSide::DB1).text(), QDir::homePath() + "/kivo/home.kivo");
    EXPECT_EQ(laptop.database(TSyncSide::DB2).server(), "office.example.org");
    // Keys and logins ignore case as well: "login2 = ann" is read as the second side's login and
    // comes back in capitals.
    EXPECT_EQ(laptop.login(TSyncSide::DB2), "ANN");
    EXPECT_EQ(laptop.kinds, (TItemTypes{itContact, itNote}));
    // The pair's options are optional values, so "off" read as false is different from a key that
    // is not there, which has no value at all.
    EXPECT_EQ(laptop.allowDelete, false);
    EXPECT_FALSE(laptop.includePrivate.has_value()) << "a commented-out key says nothing";
    EXPECT_FALSE(laptop.direction.has_value());
    EXPECT_EQ(pairs.pair("old").direction, dirTo1);

    // The pair saved again as it was read changes nothing; a changed one changes its own lines.
    pairs.put(laptop);
    TNamedPair changed = laptop;
    changed.includePrivate = true;
    changed.direction = dirTo2;
    // Emptying the login must take the "login2" line out of the section, not leave it with an
    // empty value.
    changed.logins[1].clear();
    pairs.put(changed);
    TNamedPair home;
    home.name = "home";
    home.databases[0] = "/x/one.kivo";
    home.databases[1] = "srv:/two.kivo";
    // The first database is a plain path and the second has a server before its colon. Only the
    // second side's login reaches the saved text below; no Login1 line is expected.
    home.logins[0] = "NOT FOR A FILE";
    home.logins[1] = "BOB";
    // A set but empty list has to be written as "Kinds =", since leaving the line out would read
    // back as no choice made.
    home.kinds = TItemTypes{};
    pairs.put(home);
    pairs.remove("old");
    pairs.save();
    // The whole file is compared, so a lost comment or blank line shows. Kinds and Delete come out
    // in the program's own spelling ("contacts", "no") while DB1 keeps its "~". The new Private
    // and Direction lines follow the section's last key, ahead of the commented-out "# Private =
    // no", which stays a comment.
    EXPECT_EQ(readFileBytes(config + "/pairs.ini"),
              "# Pairs of Ann.\n"
              "\n"
              "# The laptop.\n"
              "[laptop]\n"
              "DB1 = ~/kivo/home.kivo\n"
              "DB2 = office.example.org:/srv/home.kivo\n"
              "Kinds = contacts, notes\n"
              "Delete = no\n"
              "Private = yes\n"
              "Direction = to2\n"
              "# Private = no\n"
              "\n"
              "[home]\n"
              "DB1 = /x/one.kivo\n"
              "DB2 = srv:/two.kivo\n"
              "Login2 = BOB\n"
              "Kinds =\n");
    EXPECT_EQ(fileMode(config + "/pairs.ini"), 0600u);
    EXPECT_EQ(fileMode(config), 0700u);

    // A second object reads the file from disk, so these checks cannot be met by what the first
    // one still holds in memory.
    TPairsFile again(config);
    again.load();
    EXPECT_EQ(again.pair("home").kinds, TItemTypes{}) << "an empty list is no kinds, not the default";
    EXPECT_EQ(again.pair("laptop").direction, dirTo2);
}

TEST(NamedPairs, ANewFileExplainsItself) {
    TempFolder folder;
    TPairsFile pairs(folder.file("new"));
    pairs.load();
    EXPECT_TRUE(pairs.names().isEmpty()) << "a missing file holds no pairs";
    TNamedPair pair;
    pair.name = "a";
    pair.databases[0] = "/1.kivo";
    pair.databases[1] = "/2.kivo";
    pairs.put(pair);
    pairs.save();
    const QByteArray text = readFileBytes(pairs.path());
    EXPECT_TRUE(text.startsWith("# The named pairs of kivosync")) << text.toStdString();
    // Options the pair leaves unset get no line: the section holds its two databases and nothing
    // else.
    EXPECT_TRUE(text.endsWith("\n\n[a]\nDB1 = /1.kivo\nDB2 = /2.kivo\n")) << text.toStdString();
}

TEST(NamedPairs, WhatTheFileGetsWrongRefusesThePairNamingTheLine) {
    const struct {
        const char* section;
        const char* says;
    } cases[] = {
        {"[p]\nDB1 = /a\nDB2 = /b\nKinsd = notes\n", "line 4: pair 'p': unknown key 'Kinsd' (did you mean 'Kinds'?)"},
        {"[p]\nDB1 = /a\nDB2 = /b\nDelete = yes\ndelete = no\n",
         "line 4: pair 'p': Delete is given twice (also on line 5)"},
        {"[p]\nDB1 = /a\nDB2 = /b\nPrivate = maybe\n", "line 4: pair 'p': Private is yes or no, not 'maybe'"},
        {"[p]\nDB1 = /a\nDB2 = /b\nDirection = >>\n", "Direction is both, to2 or to1, not '>>'"},
        {"[p]\nDB1 = /a\nDB2 = /b\nKinds = notes, calendar\n", "unknown kind 'calendar'"},
        {"[p]\nDB1 = a.kivo\nDB2 = /b\n", "line 2: pair 'p': DB1 is a relative path"},
        {"[p]\nDB1 = /a\n", "line 1: pair 'p': DB2 is missing"},
        {"[p]\nDB1 = /a\nDB2 =\n", "DB2 is missing"},
        {"[my pair]\nDB1 = /a\nDB2 = /b\n", "'my pair' is not a pair name"},
        {"[p]\nDB1 = /a\nDB2 = /b\n[P]\nDB1 = /c\nDB2 = /d\n", "line 1: pair 'p': named twice in the file"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        ASSERT_TRUE(writeFileBytes(folder.file("pairs.ini"), c.section));
        TPairsFile pairs(folder.path());
        // Loading accepts all of these files; the mistake comes out only when the pair itself is
        // asked for.
        pairs.load();
        const QString name = pairs.names().value(0);
        QString message;
        EXPECT_EQ(codeOf([&] { pairs.pair(name); }, message), EPairsError::Code::BadPair) << c.section;
        EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
        EXPECT_TRUE(message.startsWith(pairs.path())) << message.toStdString();
    }

    TempFolder folder;
    ASSERT_TRUE(
        writeFileBytes(folder.file("pairs.ini"), "[good]\nDB1 = /a\nDB2 = /b\n\nthis is no line of the format\n"));
    TPairsFile pairs(folder.path());
    QString message;
    EXPECT_EQ(codeOf([&] { pairs.load(); }, message), EPairsError::Code::Malformed);
    EXPECT_TRUE(message.contains("line 5")) << message.toStdString();
    EXPECT_EQ(codeOf([&] { pairs.pair("nope"); }, message), EPairsError::Code::UnknownPair);
    EXPECT_EQ(codeOf([&] { pairs.remove("nope"); }, message), EPairsError::Code::UnknownPair);
    TNamedPair bad;
    bad.name = "-dash-first";
    bad.databases[0] = "/a";
    bad.databases[1] = "/b";
    EXPECT_EQ(codeOf([&] { pairs.put(bad); }, message), EPairsError::Code::BadName);
    // With the name now valid, the empty second database is the only thing left for put to refuse,
    // hence BadPair instead of BadName.
    bad.name = "fine";
    bad.databases[1] = DatabaseDescriptor();
    EXPECT_EQ(codeOf([&] { pairs.put(bad); }, message), EPairsError::Code::BadPair);
}

TEST(NamedPairs, APairsOptionsLieOverTheSettingsOnes) {
    TSyncOptions settings;
    settings.SyncItems = TItemTypes{itNote, itTask};
    settings.AllowDelete = false;
    settings.IncludePrivate = true;
    settings.ForceDelete = true;  // not a pair's to change
    TNamedPair pair;
    // This pair sets no option yet, so all three values must come through from the settings.
    TSyncOptions options = pair.over(settings);
    EXPECT_EQ(options.SyncItems, settings.SyncItems);
    EXPECT_FALSE(options.AllowDelete);
    EXPECT_TRUE(options.IncludePrivate);
    // Each value is the opposite of, or differs from, the settings' one, so a pair's option that
    // was ignored would show.
    pair.kinds = TItemTypes{itContact};
    pair.allowDelete = true;
    pair.includePrivate = false;
    options = pair.over(settings);
    EXPECT_EQ(options.SyncItems, TItemTypes{itContact});
    EXPECT_TRUE(options.AllowDelete);
    EXPECT_FALSE(options.IncludePrivate);
    EXPECT_TRUE(options.ForceDelete);
}

TEST(PairSecrets, RememberedPasswordsOpenOnlyForTheirPairAndSideAndNeverShowInClear) {
    TempFolder folder;
    const auto store = std::make_shared<FileKeySecretStore>(folder.path());
    {
        // This object ends with its block, so the one made after it can know the passwords only
        // from the file and the shared store.
        TPairSecrets secrets(folder.path(), store);
        secrets.load();
        EXPECT_FALSE(secrets.remembers("laptop"));
        secrets.remember("laptop", TSyncSide::DB1, {QString(), "data one"});
        secrets.remember("laptop", TSyncSide::DB2, {"server pass", "data two"});
        secrets.remember("office", TSyncSide::DB1, {"office pass", QString()});
        secrets.save();
    }
    const QByteArray file = readFileBytes(folder.file("secrets.ini"));
    for (const char* secret : {"data one", "server pass", "data two", "office pass"})
        EXPECT_FALSE(file.contains(secret)) << file.toStdString();
    EXPECT_EQ(fileMode(folder.file("secrets.ini")), 0600u);

    TPairSecrets secrets(folder.path(), store);
    secrets.load();
    EXPECT_TRUE(secrets.remembers("Laptop"));
    EXPECT_FALSE(secrets.inKeyring("laptop"));
    TPairSideSecrets two = secrets.side("LAPTOP", TSyncSide::DB2);
    EXPECT_EQ(two.password, "server pass");
    EXPECT_EQ(two.dataPassword, "data two");
    // A password remembered as empty reads back as empty, while the data password beside it is
    // still found.
    EXPECT_EQ(secrets.side("laptop", TSyncSide::DB1).password, "");
    EXPECT_EQ(secrets.side("laptop", TSyncSide::DB1).dataPassword, "data one");

    // A value moved to another pair or side opens as nothing.
    IniFile moved;
    ASSERT_EQ(moved.load(folder.file("secrets.ini")), IniFile::LoadResult::Loaded);
    // The stored text is copied as it stands, first to the other side of the same pair, then to
    // the same side of another pair, so pair and side are tested separately. The original entry
    // stays and must still open after the reload.
    moved.writeString("office", "Password2", moved.readString("office", "Password1"));
    moved.writeString("other", "Password1", moved.readString("office", "Password1"));
    ASSERT_TRUE(moved.save(folder.file("secrets.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    secrets.load();
    EXPECT_EQ(secrets.side("office", TSyncSide::DB1).password, "office pass");
    EXPECT_EQ(secrets.side("office", TSyncSide::DB2).password, "");
    EXPECT_EQ(secrets.side("other", TSyncSide::DB1).password, "");

    // An emptied value is forgotten; forgetting the pair forgets all of it.
    secrets.remember("laptop", TSyncSide::DB2, {QString(), "data two"});
    EXPECT_EQ(secrets.side("laptop", TSyncSide::DB2).password, "");
    secrets.forget("laptop");
    // Saving and loading again shows that the pair is gone from the file too, and that the other
    // pair's entries outlived it.
    secrets.save();
    secrets.load();
    EXPECT_FALSE(secrets.remembers("laptop"));
    EXPECT_TRUE(secrets.remembers("office"));
}
