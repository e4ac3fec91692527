// The window's named pairs: "Save pair as" puts its two databases, their logins, the options and
// the passwords whose remember box is checked into a named pair, which "Load pair" brings back;
// a name that may not name a pair and replacing a pair without a yes change nothing.

#include "MainWindowTestSupport.h"
#include "app/PairActions.h"
#include "sync/NamedPairs.h"
#include "sync/PairSecrets.h"

#include "support/ScriptedUserInterface.h"

#include <QAction>
#include <QMenu>

using namespace kivo;
using namespace kivo::test;

namespace {

// The named pairs in a configuration folder of the test's own; no keyring is reached, so that
// nothing of the test lands in the person's.
class MainWindowPairTest : public MainWindowTestBase {
protected:
    QString pairsFile() const { return config_.file("kivosync/pairs.ini"); }

    TempFolder config_;
    TempFolder files_;

private:
    const ScopedVariable configHome_{"XDG_CONFIG_HOME", QFile::encodeName(config_.path())};
    const ScopedVariable noBus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivosync-test-bus"};
};

TDatabaseSettings localSide(const QString& file, const QString& dataPassword) {
    TDatabaseSettings side;
    side.LocDBFile = file;
    side.LocPass = dataPassword;
    side.LocRememb = !dataPassword.isEmpty();
    return side;
}

TDatabaseSettings serverSide(const QString& login, const QString& password, bool remember) {
    TDatabaseSettings side;
    side.DBType = 1;
    side.Server = "db.example.org";
    side.NetFile = "/srv/two.kivo";
    side.NetLogin = login;
    side.NetPass = password;
    side.NetRememb = remember;
    return side;
}

}  // namespace

TEST_F(MainWindowPairTest, APairSavedUnderANameComesBackWithItsOptionsAndRememberedPasswords) {
    ScriptedUserInterface ui;
    MainWindow window;
    const QString one = files_.file("one.kivo");
    window.group(1)->setEntries(localSide(one, "local secret"));
    window.group(2)->setEntries(serverSide("ann", "server secret", true));
    Settings().SyncItems = qint16(TItemTypes{itContact, itNote}.Bits());
    Settings().AllowDelete = false;
    ASSERT_TRUE(window.pairActions()->savePair("laptop")) << ui.messageTexts().join('\n').toStdString();

    TPairsFile pairs;
    pairs.load();
    TNamedPair saved = pairs.pair("laptop");
    EXPECT_EQ(saved.database(TSyncSide::DB1).text(), one);
    EXPECT_EQ(saved.database(TSyncSide::DB2).text(), "db.example.org:/srv/two.kivo");
    EXPECT_EQ(saved.login(TSyncSide::DB2), "ANN");
    EXPECT_EQ(saved.kinds, (TItemTypes{itContact, itNote}));
    EXPECT_EQ(saved.allowDelete, false);
    EXPECT_EQ(saved.direction, dirBoth);
    for (const char* file : {"kivosync/pairs.ini", "kivosync/secrets.ini"})
        for (const char* secret : {"local secret", "server secret"})
            EXPECT_FALSE(readFileBytes(config_.file(file)).contains(secret)) << file;

    // Another pair in the window; the named one comes back whole.
    window.group(1)->setEntries(localSide(files_.file("other.kivo"), ""));
    window.group(2)->setEntries(localSide(files_.file("third.kivo"), ""));
    Settings().SyncItems = kDefaultSyncItems;
    Settings().AllowDelete = true;
    window.pairActions()->loadMenu()->aboutToShow();
    const QList<QAction*> entries = window.pairActions()->loadMenu()->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->text(), "laptop");
    entries[0]->trigger();
    const TDatabaseSettings first = window.group(1)->entries();
    EXPECT_EQ(first.DBType, 0);
    EXPECT_EQ(first.LocDBFile, one);
    EXPECT_EQ(first.LocPass, "local secret");
    EXPECT_TRUE(first.LocRememb);
    const TDatabaseSettings second = window.group(2)->entries();
    EXPECT_EQ(second.DBType, 1);
    EXPECT_EQ(second.Server, "db.example.org");
    EXPECT_EQ(second.NetFile, "/srv/two.kivo");
    EXPECT_EQ(second.NetLogin, "ANN");
    EXPECT_EQ(second.NetPass, "server secret");
    EXPECT_TRUE(second.NetRememb);
    EXPECT_EQ(Settings().SyncItems, qint16(TItemTypes{itContact, itNote}.Bits()));
    EXPECT_FALSE(Settings().AllowDelete);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join('\n').toStdString();

    // A password whose remember box is off is not remembered for the pair.
    window.group(2)->setEntries(serverSide("ann", "server secret", false));
    ui.answerMessage(MessageResult::Yes);
    ASSERT_TRUE(window.pairActions()->savePair("laptop"));
    TPairSecrets secrets;
    secrets.load();
    EXPECT_TRUE(secrets.side("laptop", TSyncSide::DB2).empty());
    EXPECT_EQ(secrets.side("laptop", TSyncSide::DB1).dataPassword, "local secret");
    secrets.forget("laptop");
    secrets.save();
}

TEST_F(MainWindowPairTest, AWrongNameOrAReplacementNotConfirmedChangesNothing) {
    ScriptedUserInterface ui;
    MainWindow window;
    window.group(1)->setEntries(localSide(files_.file("one.kivo"), ""));
    window.group(2)->setEntries(localSide(files_.file("two.kivo"), ""));
    EXPECT_FALSE(window.pairActions()->savePair("my laptop"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].icon, MessageIcon::Error);
    EXPECT_FALSE(QFile::exists(pairsFile()));

    ASSERT_TRUE(window.pairActions()->savePair("laptop"));
    // A direction set in the file by hand stays when the window saves the pair again.
    QByteArray text = readFileBytes(pairsFile()).replace("Direction = both", "Direction = to2");
    ASSERT_TRUE(writeFileBytes(pairsFile(), text + "# my own note\n"));
    window.group(2)->setEntries(localSide(files_.file("elsewhere.kivo"), ""));
    ui.answerMessage(MessageResult::No);
    EXPECT_FALSE(window.pairActions()->savePair("LAPTOP"));
    EXPECT_EQ(readFileBytes(pairsFile()), text + "# my own note\n");
    ui.answerMessage(MessageResult::Yes);
    ASSERT_TRUE(window.pairActions()->savePair("laptop"));
    TPairsFile pairs;
    pairs.load();
    EXPECT_EQ(pairs.pair("laptop").database(TSyncSide::DB2).text(), files_.file("elsewhere.kivo"));
    EXPECT_EQ(pairs.pair("laptop").direction, dirTo2);
    EXPECT_TRUE(readFileBytes(pairsFile()).endsWith("# my own note\n"));

    // A section the file describes wrongly is refused when loaded, and replaced whole when saved.
    ASSERT_TRUE(writeFileBytes(pairsFile(), "[laptop]\nDB1 = /a.kivo\nDB2 = /b.kivo\nKinsd = notes\n"));
    EXPECT_FALSE(window.pairActions()->loadPair("laptop"));
    EXPECT_TRUE(ui.messages().last().text.contains("did you mean 'Kinds'?")) << ui.messages().last().text.toStdString();
    ui.answerMessage(MessageResult::Yes);
    ASSERT_TRUE(window.pairActions()->savePair("laptop"));
    pairs.load();
    EXPECT_EQ(pairs.pair("laptop").database(TSyncSide::DB2).text(), files_.file("elsewhere.kivo"));

    EXPECT_FALSE(window.pairActions()->loadPair("nope"));
    EXPECT_EQ(ui.messages().last().icon, MessageIcon::Error);
    EXPECT_EQ(window.group(2)->entries().LocDBFile, files_.file("elsewhere.kivo")) << "the window is as it was";
}
