// Runs started from the main window against real databases: a full run between two new local
// databases answered through the scripted user interface, the three directions, a second press
// while a run is going on, and the ways an attempt is refused before anything is written.

#include "MainWindowTestSupport.h"
#include "app/DatabaseGroup.h"
#include "app/MainWindow.h"
#include "db/DatabaseEncipherer.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "shell/DataPaths.h"
#include "shell/LangStr.h"
#include "shell/LocaleId.h"
#include "shell/Settings.h"
#include "shell/Status.h"
#include "support/TestDatabase.h"

#include "support/ScriptedUserInterface.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>

using namespace kivo;
using namespace kivo::test;

namespace {

// Watches the progress display of the run and lets a test act while it is shown.
class ProbeStatusView final : public StatusView {
public:
    // The probe registers itself for its whole lifetime and the destructor clears the
    // registration, so no pointer to a destroyed probe is left behind. The destructor does not
    // bring back an earlier view, so two probes must not overlap.
    ProbeStatusView() { setStatusView(this); }
    ~ProbeStatusView() override { setStatusView(nullptr); }

    // Called from within statusShown, that is, while the run is under way. A test uses it to act
    // in the middle of a run; left empty, it is skipped.
    std::function<void()> onShown;
    // Calls are counted rather than flagged, so a second run slipping in shows up as 2.
    int shown = 0;
    int hidden = 0;
    bool canCancel = false;
    QString title;

    void statusShown(const TStatus& status, bool cancel) override {
        ++shown;
        canCancel = cancel;
        title = status.Title;
        if (onShown)
            onShown();
    }
    void statusChanged(const TStatus&) override {}
    void statusHidden() override { ++hidden; }
};

// Both databases start empty and nothing is chosen in the window. A test picks the entries itself
// with chooseLocal and chooseServer, as often as it needs, on the same window.
class MainWindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare the histories and the login state exactly, and both live in
        // process-wide objects, so each test has to begin with fresh ones.
        Settings() = TSettings();
        loginState() = TLoginState();
        InitLang(programDataFolder(), kEnglishUnitedStatesLocaleId);
        first_ = folder_.file("first.kivo");
        second_ = folder_.file("second.kivo");
        NewLocalDatabase(first_);
        NewLocalDatabase(second_);
        window_.setSummaryViewer([this](const TSyncSummary& summary) { summaries_.push_back(summary); });
    }

    // The password field is always written, also with the empty default. Tests reuse the window
    // for several attempts, and a password typed for an earlier one would otherwise go along with
    // the next file.
    void chooseLocal(int side, const QString& file, const QString& dataPassword = {}) {
        const QString n = QString::number(side);
        window_.findChild<QRadioButton*>("Local" + n + "RB")->click();
        window_.findChild<QComboBox*>("LocFile" + n + "CB")->setEditText(file);
        window_.findChild<QLineEdit*>("LocPass" + n + "Ed")->setText(dataPassword);
    }

    // Clicking the Net button moves the side from local to server; a later chooseLocal moves it
    // back. The remember box is left as it is, so a test that cares about it sets it itself.
    void chooseServer(int side, const QString& server, const QString& file, const QString& login,
                      const QString& password) {
        const QString n = QString::number(side);
        window_.findChild<QRadioButton*>("Net" + n + "RB")->click();
        window_.findChild<QComboBox*>("Server" + n + "CB")->setEditText(server);
        window_.findChild<QComboBox*>("NetFile" + n + "CB")->setEditText(file);
        window_.findChild<QComboBox*>("Login" + n + "CB")->setEditText(login);
        window_.findChild<QLineEdit*>("NetPass" + n + "Ed")->setText(password);
    }

    // A run records the pairs it makes in SyncInfo. A count of 0 in a new database thus means that
    // no run got as far as writing.
    int syncRecords(const QString& file) { return readInteger(file, "select count(*) from SyncInfo"); }

    // The window is usable again: the buttons follow the entries and no run is going on.
    void expectUsable() {
        // These are EXPECTs, so a failure is reported and the calling test goes on. Both sides
        // must have been chosen before, because the buttons depend on the entries.
        EXPECT_FALSE(window_.starter().running());
        EXPECT_TRUE(window_.syncButton()->isEnabled());
        EXPECT_TRUE(window_.oneWayTo2Button()->isEnabled());
        EXPECT_TRUE(window_.oneWayTo1Button()->isEnabled());
    }

    TempFolder folder_;
    QString first_;
    QString second_;
    ScriptedUserInterface ui_;
    // Declared before window_, so the probe is registered before the window is built and stays
    // registered until the window is gone.
    ProbeStatusView status_;
    MainWindow window_;
    std::vector<TSyncSummary> summaries_;
};

TEST_F(MainWindowRunTest, FullRunTellsTheOutcomeThenShowsTheSummary) {
    {
        // A contact of the first database, for the window's contacts option to carry over.
        TDB db;
        db.Open(first_);
        db.ExecWriteSQL(1,
                        "insert into ContactEditView (idContact,Subject,FieldsData,ReadAccess,WriteAccess) values "
                        "(4242,'Ann','000000010003Ann',-1,-1)",
                        false);
        db.Close();
    }
    chooseLocal(1, first_);
    chooseLocal(2, second_);
    ASSERT_TRUE(window_.syncButton()->isEnabled());
    ui_.answerMessage(MessageResult::Ok);  // the outcome message

    // Optional, to tell apart "the progress display never appeared" from "the buttons were
    // disabled". A plain false would let the test pass without the hook ever having run.
    std::optional<bool> buttonsDuringRun;
    // The lambda runs inside the click below, between the start and the end of the run.
    status_.onShown = [&] {
        // Joined with "or", so one enabled button is enough to make this true, and the false
        // expected later proves that all three were disabled.
        buttonsDuringRun = window_.syncButton()->isEnabled() || window_.oneWayTo2Button()->isEnabled() ||
                           window_.oneWayTo1Button()->isEnabled();
        // A second press reaching the window while the first run goes on starts nothing.
        window_.startSync(dirBoth);
        // The starter is also asked directly, past the window's own handling. NotStarted shows
        // that it turns down a second run itself and does not rely on disabled buttons.
        TDatabaseSettings a = window_.group(1)->entries();
        TDatabaseSettings b = window_.group(2)->entries();
        EXPECT_EQ(window_.starter().start(a, b, dirBoth, TSyncOptions()), TSyncOutcome::NotStarted);
    };
    // Returns only after the run, the outcome message and the summary, so everything can be
    // checked right below without waiting.
    window_.syncButton()->click();

    // The two extra attempts made in the hook would raise this above 1 if either had started a
    // run.
    EXPECT_EQ(status_.shown, 1) << "one run, one progress display";
    EXPECT_EQ(status_.hidden, 1);
    EXPECT_TRUE(status_.canCancel);
    EXPECT_EQ(status_.title, "") << "no title: the application title is used";
    ASSERT_TRUE(buttonsDuringRun.has_value());
    EXPECT_FALSE(*buttonsDuringRun);

    ASSERT_EQ(ui_.messages().size(), 1) << ui_.messageTexts().join(" / ").toStdString();
    // The expected texts are looked up by number in the language loaded in SetUp, so rewording a
    // text does not break the test.
    EXPECT_EQ(ui_.messages()[0].caption, GetLangStr(83));
    EXPECT_EQ(ui_.messages()[0].text, GetLangStr(1717));
    EXPECT_EQ(ui_.messages()[0].icon, MessageIcon::Information);
    EXPECT_EQ(ui_.unusedAnswers(), 0);

    ASSERT_EQ(summaries_.size(), 1u) << "the summary follows the outcome message";
    const TSyncSummary& summary = summaries_[0];
    EXPECT_EQ(summary.outcome, TSyncOutcome::Finished);
    EXPECT_EQ(summary.direction, dirBoth);
    EXPECT_EQ(summary.kind(TSyncKindId::Users).state, TSyncKindState::Done);
    EXPECT_EQ(summary.kind(TSyncKindId::Contacts).state, TSyncKindState::Done);
    EXPECT_EQ(summary.kind(TSyncKindId::Contacts).side(TSyncSide::DB2).copied, 1);
    EXPECT_EQ(readInteger(second_, "select count(*) from Contacts where Subject='Ann' and Status=0"), 1);
    EXPECT_EQ(window_.starter().lastSummary().outcome, TSyncOutcome::Finished);

    // Both databases opened: the file history has them, the last opened on top.
    EXPECT_EQ(Settings().FileHistory, QStringList({second_, first_}));
    EXPECT_TRUE(Settings().LoginHistory.isEmpty()) << "no password was to be remembered";
    // The two counts are added because the test requires that pairs were recorded, not in which
    // database.
    EXPECT_GT(syncRecords(first_) + syncRecords(second_), 0) << "the run recorded what it paired";
    EXPECT_TRUE(loginState().DBDataPassword.isEmpty()) << "secrets do not outlive the attempt";
    expectUsable();
}

// The three runs use the same window and databases, so the test also covers starting again after a
// finished run.
TEST_F(MainWindowRunTest, EachButtonRunsInItsDirection) {
    chooseLocal(1, first_, "kept local password");
    // Ticking the box for a local database is the point of the LoginHistory check below: the
    // password is to be remembered, yet it must not turn up among the logins. The first database
    // is not encrypted, so the password does not hinder opening it.
    window_.findChild<QCheckBox*>("LocRemember1CB")->setChecked(true);
    chooseLocal(2, second_);
    const struct {
        QPushButton* button;
        TSyncDirection direction;
    } cases[] = {
        {window_.oneWayTo2Button(), dirTo2},
        {window_.oneWayTo1Button(), dirTo1},
        {window_.syncButton(), dirBoth},
    };
    for (const auto& c : cases) {
        summaries_.clear();
        // Each run shows one outcome message and uses up one reply, so a reply is queued in every
        // pass.
        ui_.answerMessage(MessageResult::Ok);
        c.button->click();
        ASSERT_EQ(summaries_.size(), 1u) << int(c.direction);
        EXPECT_EQ(summaries_[0].direction, c.direction);
        EXPECT_EQ(summaries_[0].outcome, TSyncOutcome::Finished);
    }
    // The messages are not cleared between the passes, hence three equal texts.
    EXPECT_EQ(ui_.messageTexts(), QStringList(3, GetLangStr(1717)));
    // Three runs opened each file three times, yet each is listed once: opening a file again does
    // not add a second entry.
    EXPECT_EQ(Settings().FileHistory, QStringList({second_, first_}));
    EXPECT_TRUE(Settings().LoginHistory.isEmpty()) << "a local data password is no login";
    expectUsable();
}

// Every case uses the same window, so a refused attempt must not spoil the next one. The run at
// the end confirms that the window still works after all of them.
TEST_F(MainWindowRunTest, RefusedAttemptsShowWhyAndWriteNothing) {
    // An encrypted first database, to be offered a wrong data password.
    const QString encrypted = folder_.file("encrypted.kivo");
    NewLocalDatabase(encrypted);
    {
        TDB db;
        db.Open(encrypted);
        EncipherDatabase(db, "right password", TABSCryptoAlgorithm::craRijndael_128);
        db.Close();
    }
    // A database of a newer schema than this program knows.
    const QString newer = folder_.file("newer.kivo");
    NewLocalDatabase(newer);
    {
        TDB db;
        db.Open(newer);
        // Raises only the version number; the rest of the database stays as it was made, so the
        // number alone causes the refusal.
        db.ExecWriteSQL(1, "update DBParams set DBVersion=115", false);
        db.Close();
    }
    // Nothing is created under this name, so opening it has to fail.
    const QString missing = folder_.file("missing.kivo");

    // Each case sets the entries, queues its replies and gives the expected number of boxes and
    // prompts. The history shows how far the attempt got: the first side is opened first, so
    // trouble there leaves the history empty, while trouble on the second side leaves first_ in
    // it.
    const struct {
        const char* name;
        std::function<void()> choose;
        std::function<void()> answer;  // the prompts the case expects, answered
        int messages;                  // message boxes shown
        int prompts;                   // data password prompts shown
        QStringList historyAfter;
    } cases[] = {
        {"first file missing",
         [&] {
             chooseLocal(1, missing);
             chooseLocal(2, second_);
         },
         [] {},
         1,
         0,
         {}},
        {"second file missing",
         [&] {
             chooseLocal(1, first_);
             chooseLocal(2, missing);
         },
         [] {},
         1,
         0,
         {first_}},
        {"same file on both sides",
         [&] {
             chooseLocal(1, first_);
             // The path is spelled differently but leads to the same file, so comparing the two
             // texts would not notice it. The history stays empty, although the first database
             // could have been opened.
             chooseLocal(2, folder_.path() + "/./first.kivo");
         },
         [] {},
         1,
         0,
         {}},
        {"server that does not answer",
         [&] {
             chooseLocal(1, first_);
             // The first database is opened before the server is tried, which is why it is in the
             // history although the attempt fails.
             chooseServer(2, "127.0.0.1/1", "/nowhere/x.kivo", "ANNA", "pw");
         },
         [] {},
         1,
         0,
         {first_}},
        {"wrong data password, prompt cancelled",
         [&] {
             // Cancelling the prompt is the user's own decision, so the attempt ends without an
             // error box: 0 messages and 1 prompt.
             chooseLocal(1, encrypted, "wrong password");
             chooseLocal(2, second_);
         },
         [&] { ui_.cancelPassword(); },
         0,
         1,
         {}},
        {"database newer than the program",
         [&] {
             chooseLocal(1, first_);
             // The file exists and can be opened, but a database refused for its version does not
             // enter the history.
             chooseLocal(2, newer);
         },
         [] {},
         1,
         0,
         {first_}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The history is process-wide and would still hold the files of the previous case, while
        // each case states the whole list it expects.
        Settings().FileHistory.clear();
        summaries_.clear();
        // The scripted interface keeps everything it has shown since the test began, so each case
        // is measured by the difference.
        const int messagesBefore = int(ui_.messages().size());
        const int promptsBefore = int(ui_.passwordPrompts().size());
        c.choose();
        c.answer();
        window_.syncButton()->click();

        EXPECT_EQ(int(ui_.messages().size()) - messagesBefore, c.messages)
            << ui_.messageTexts().join(" / ").toStdString();
        EXPECT_EQ(int(ui_.passwordPrompts().size()) - promptsBefore, c.prompts);
        // Cases without a message must skip this: last() would return the box of an earlier case,
        // or fail on an empty list.
        if (c.messages > 0) {
            EXPECT_EQ(ui_.messages().last().caption, GetLangStr(80));
            EXPECT_FALSE(ui_.messages().last().text.isEmpty());
            EXPECT_EQ(ui_.messages().last().icon, MessageIcon::Error);
        }
        EXPECT_EQ(ui_.unusedAnswers(), 0);
        // Compared with 0 and not with an earlier count, since none of the cases may start a run.
        EXPECT_EQ(status_.shown, 0) << "no run started";
        EXPECT_TRUE(summaries_.empty());
        EXPECT_EQ(Settings().FileHistory, c.historyAfter);
        expectUsable();
    }
    // One prompt over all the cases together, the one for the wrong data password.
    EXPECT_EQ(ui_.passwordPrompts().size(), 1);
    EXPECT_EQ(ui_.passwordPrompts()[0].password, "wrong password") << "the prompt offers what was typed";
    EXPECT_EQ(syncRecords(first_), 0);
    EXPECT_EQ(syncRecords(second_), 0);

    // Still usable: with two good databases the next press runs.
    chooseLocal(1, first_);
    // Both sides are set again, which replaces the entries and passwords left by the last case.
    chooseLocal(2, second_);
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    ASSERT_EQ(summaries_.size(), 1u);
    EXPECT_EQ(summaries_[0].outcome, TSyncOutcome::Finished);
}

TEST_F(MainWindowRunTest, RightDataPasswordOpensAnEncryptedDatabase) {
    const QString encrypted = folder_.file("encrypted.kivo");
    NewLocalDatabase(encrypted);
    {
        TDB db;
        db.Open(encrypted);
        EncipherDatabase(db, "right password", TABSCryptoAlgorithm::craRijndael_128);
        db.Close();
    }
    // Starting with a wrong password forces the prompt, so the test covers the second try and not
    // just a password that fits at once.
    chooseLocal(1, encrypted, "wrong password");
    chooseLocal(2, second_);
    ui_.answerPassword("right password");  // the prompt after the wrong one
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    // One prompt means that the password given there was accepted the first time.
    EXPECT_EQ(ui_.passwordPrompts().size(), 1);
    ASSERT_EQ(summaries_.size(), 1u);
    EXPECT_EQ(summaries_[0].outcome, TSyncOutcome::Finished);
    EXPECT_GT(syncRecords(encrypted) + syncRecords(second_), 0);
}

// Runs with a database on the loopback server.
class MainWindowRunServerTest : public MainWindowRunTest {};

// Two attempts with the remember box ticked, a refused one and a good one, are followed by a run
// with the box cleared. The order matters, because each step checks what the one before left in
// the histories.
TEST_F(MainWindowRunServerTest, DatabaseGoesIntoTheHistoriesWithItsLogin) {
    KIVO_REQUIRE_TEST_SERVER(server);
    const auto serverFolder = server.newFolder();
    const QString descriptor = NewServerDatabase(server, *serverFolder, "team.kivo");
    // The history lists the path on the server without the host, so the path is taken out of the
    // descriptor for the comparison.
    const QString serverFile = DatabaseDescriptor(descriptor).path();
    // The login is typed in lower case below but expected in upper case, so the test also checks
    // that it is converted on the way.
    const QString login = server.login.toUpper();

    chooseLocal(1, first_);
    chooseServer(2, server.host, serverFile, {}, server.password);
    // insert() passes the text through the field's validator as typing does. That is why
    // chooseServer was given an empty login above.
    window_.findChild<QComboBox*>("Login2CB")->lineEdit()->insert(server.login.toLower());
    window_.findChild<QCheckBox*>("NetRemember2CB")->setChecked(true);

    // A wrong password first: refused with a message, nothing remembered.
    window_.findChild<QLineEdit*>("NetPass2Ed")->setText(server.password + "-wrong");
    window_.syncButton()->click();
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(ui_.messages()[0].caption, GetLangStr(80));
    EXPECT_TRUE(summaries_.empty());
    EXPECT_TRUE(Settings().ServerHistory.isEmpty());
    // The remember box was ticked, so an empty list proves that a login is stored only once the
    // database has opened, and a mistyped password is not kept.
    EXPECT_TRUE(Settings().LoginHistory.isEmpty());
    EXPECT_EQ(Settings().FileHistory, QStringList({first_})) << "the first side did open";
    expectUsable();

    window_.findChild<QLineEdit*>("NetPass2Ed")->setText(server.password);
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    ASSERT_EQ(summaries_.size(), 1u) << ui_.messageTexts().join(" / ").toStdString();
    EXPECT_EQ(summaries_[0].outcome, TSyncOutcome::Finished);
    EXPECT_EQ(Settings().ServerHistory, QStringList({server.host}));
    EXPECT_EQ(Settings().FileHistory, QStringList({serverFile, first_}));
    // A remembered entry is the login and the password, each followed by a bar. Login ANNA with
    // password pw would give "ANNA|pw|".
    EXPECT_EQ(Settings().LoginHistory, QStringList({login + "|" + server.password + "|"}));

    // The same login again without remembering: one bare entry replaces the remembered one.
    window_.findChild<QCheckBox*>("NetRemember2CB")->setChecked(false);
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    // The list was not cleared after the previous run, so the second run makes it 2.
    ASSERT_EQ(summaries_.size(), 2u);
    // Just the login is left, without bars or password, so clearing the box also removes the
    // password stored by the run before.
    EXPECT_EQ(Settings().LoginHistory, QStringList({login}));
    EXPECT_TRUE(loginState().DBPassword.isEmpty()) << "the server password does not outlive the attempt";
}

}  // namespace
