// The main window without databases: the enabling rule of the sync buttons, the settings mirrored
// through the controls, the login and server drop-downs, the menus, the options dialog, the about
// box and switching the language while the window is open.

#include "MainWindowTestSupport.h"

#include "app/AboutBox.h"
#include "app/ExternalLinks.h"
#include "app/HelpWindow.h"
#include "app/HistoryComboBox.h"
#include "app/KivoApplication.h"
#include "app/LinkLabel.h"
#include "app/OptionsDialog.h"
#include "shell/FileKeySecretStore.h"
#include "shell/KivoError.h"

#include "support/ScriptedUserInterface.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTimer>

#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

// Adds a recorder for outgoing links to the shared fixture. The base SetUp still runs before each
// test, so settings start at their defaults and the English and German language files are written
// and loaded anew.
class MainWindowTest : public MainWindowTestBase {
protected:
    // The opener installed by a test captures this fixture or the test's own locals by reference.
    // It is replaced by an empty one here, so that a later test cannot call a lambda whose
    // captures are gone.
    void TearDown() override { setUrlOpener({}); }

    // Records the links handed to the desktop instead of opening them.
    void recordOpenedUrls() {
        opened_.clear();
        // Returning true tells the caller that the desktop took the link, so the code under test
        // follows its success path. For the help page that means no window of its own is made.
        setUrlOpener([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
    }

    // The links in the order they were handed over; tests check both the count and the position.
    std::vector<QUrl> opened_;
};

// What a test types into one group.
struct SideInput {
    // Chooses the page: false clicks the local radio button, true the server one. The other fields
    // are typed in either way, also those of the page that is not chosen.
    bool server = false;
    QString localFile;
    QString serverName;
    QString serverFile;
    QString login;
    QString password;
    QString dataPassword;
};

SideInput localInput(const QString& file) {
    SideInput input;
    input.localFile = file;
    return input;
}

// Fills side 1 or 2 by putting the number into the object names, so "NetFile%1CB" with side 2
// finds "NetFile2CB". Every field in SideInput is written, empty ones too, so nothing typed by an
// earlier call remains. A failed ASSERT here leaves only this helper, not the calling test.
void typeInto(QWidget* window, int side, const SideInput& input) {
    // Returns a QByteArray by value, while QLatin1String only points at its bytes. Each use below
    // therefore stays within one full expression: a QLatin1String kept in a variable would dangle
    // once the temporary is destroyed.
    auto name = [side](const char* pattern) { return QString::fromLatin1(pattern).arg(side).toLatin1(); };
    auto* radio = window->findChild<QRadioButton*>(QLatin1String(input.server ? name("Net%1RB") : name("Local%1RB")));
    ASSERT_NE(radio, nullptr);
    // click() goes through the same signals as a user's click. On a radio button that is already
    // chosen it leaves the choice as it is, so repeated calls for the same page are fine.
    radio->click();
    window->findChild<QComboBox*>(QLatin1String(name("LocFile%1CB")))->setEditText(input.localFile);
    window->findChild<QComboBox*>(QLatin1String(name("Server%1CB")))->setEditText(input.serverName);
    window->findChild<QComboBox*>(QLatin1String(name("NetFile%1CB")))->setEditText(input.serverFile);
    window->findChild<QComboBox*>(QLatin1String(name("Login%1CB")))->setEditText(input.login);
    window->findChild<QLineEdit*>(QLatin1String(name("NetPass%1Ed")))->setText(input.password);
    window->findChild<QLineEdit*>(QLatin1String(name("NetDataPass%1Ed")))->setText(input.dataPassword);
}

const SideInput kLocal = localInput("/data/a.kivo");
const SideInput kLocalEmpty{};
// The values follow the declaration order of SideInput. The local file and the data password are
// deliberately empty: this side is complete only as a server side, which the cases below rely on.
const SideInput kServer{true, "", "dbhost", "/srv/b.kivo", "ANNA", "secret", ""};

// Copies the complete server side and empties one field, given as a pointer to member. Each
// incomplete case thus differs from a working one in a single value, and a failure points to that
// field.
SideInput serverWithout(QString SideInput::*field) {
    SideInput input = kServer;
    input.*field = QString();
    return input;
}

TEST_F(MainWindowTest, SyncButtonsAreEnabledExactlyWhenBothSidesAreComplete) {
    // Two decoys: here the chosen server page lacks its server name while the hidden local page
    // holds a file; further down the chosen local page has no file while the hidden server fields
    // are all filled. Both must stay disabled, which shows that only the chosen page counts.
    SideInput serverPageOverLocalFile = kServer;
    serverPageOverLocalFile.localFile = "/data/a.kivo";
    serverPageOverLocalFile.serverName.clear();
    SideInput localPageOverServerFields = kServer;
    localPageOverServerFields.server = false;
    SideInput serverWithDataPassword = kServer;
    serverWithDataPassword.dataPassword = "data";

    const struct {
        const char* name;
        SideInput first;
        SideInput second;
        bool enabled;
    } cases[] = {
        {"two local files", kLocal, kLocal, true},
        {"first local file empty", kLocalEmpty, kLocal, false},
        {"second local file empty", kLocal, kLocalEmpty, false},
        {"local and complete server", kLocal, kServer, true},
        {"server and local", kServer, kLocal, true},
        {"two servers", kServer, kServer, true},
        {"server without password", kLocal, serverWithout(&SideInput::password), false},
        {"server without login", kLocal, serverWithout(&SideInput::login), false},
        {"server without file", kLocal, serverWithout(&SideInput::serverFile), false},
        {"server without server name", serverWithout(&SideInput::serverName), kLocal, false},
        {"server page chosen over a filled local file", serverPageOverLocalFile, kLocal, false},
        {"local page chosen over filled server fields", localPageOverServerFields, kLocal, false},
        {"data password is not needed, but allowed", kLocal, serverWithDataPassword, true},
    };
    // One window serves all the cases, so the buttons must follow changes in both directions. This
    // works because typeInto overwrites both pages of both sides, leaving no case dependent on the
    // one before it.
    MainWindow window;
    EXPECT_FALSE(syncButtonsEnabled(window)) << "disabled at start with empty settings";
    for (const auto& c : cases) {
        typeInto(&window, 1, c.first);
        typeInto(&window, 2, c.second);
        // syncButtonsEnabled also expects the two one-way buttons to agree with the main one, so
        // each case covers all three.
        EXPECT_EQ(syncButtonsEnabled(window), c.enabled) << c.name;
    }
}

TEST_F(MainWindowTest, SwitchingToTheServerPageDisablesUntilTheServerFieldsAreComplete) {
    MainWindow window;
    // Besides the local file this types empty strings into the server fields of side 1. The switch
    // further down therefore lands on an empty server page and must disable the buttons.
    typeInto(&window, 1, kLocal);
    typeInto(&window, 2, kLocal);
    ASSERT_TRUE(syncButtonsEnabled(window));

    control<QRadioButton>(&window, "Net1RB")->click();
    EXPECT_EQ(control<QStackedWidget>(&window, "PageControl1")->currentIndex(), 1);
    EXPECT_FALSE(syncButtonsEnabled(window));
    control<QComboBox>(&window, "Server1CB")->setEditText("dbhost");
    control<QComboBox>(&window, "NetFile1CB")->setEditText("/srv/b.kivo");
    control<QComboBox>(&window, "Login1CB")->setEditText("ANNA");
    // Server, file and login are filled by now, so the password alone holds the buttons back.
    // Setting and then clearing it shows that the rule is evaluated again on every change, not
    // only on a page switch.
    EXPECT_FALSE(syncButtonsEnabled(window)) << "still no password";
    control<QLineEdit>(&window, "NetPass1Ed")->setText("secret");
    EXPECT_TRUE(syncButtonsEnabled(window));
    control<QLineEdit>(&window, "NetPass1Ed")->clear();
    EXPECT_FALSE(syncButtonsEnabled(window)) << "an emptied password disables again";

    // The local file typed at the start was kept while the server page was in front, so going back
    // is enough to enable the buttons without typing anything.
    control<QRadioButton>(&window, "Local1RB")->click();
    EXPECT_EQ(control<QStackedWidget>(&window, "PageControl1")->currentIndex(), 0);
    EXPECT_TRUE(syncButtonsEnabled(window)) << "back on the local page its file counts again";
}

TEST_F(MainWindowTest, LoginsAreTypedInUpperCase) {
    MainWindow window;
    auto* login = control<QComboBox>(&window, "Login2CB");
    // insert() puts the text in at the cursor and validates the result, which is closer to typing
    // than replacing the whole text would be.
    login->lineEdit()->insert("anna.b");
    EXPECT_EQ(login->currentText(), "ANNA.B");
}

TEST_F(MainWindowTest, ControlsShowTheSettingsAndHandThemBack) {
    // Database[0] belongs to the controls numbered 1 and Database[1] to those numbered 2. DBType 0
    // stands for the local page and 1 for the server page, the same numbers as the page index.
    TDatabaseSettings& first = Settings().Database[0];
    first.DBType = 0;
    first.LocDBFile = "/home/anna/first.kivo";
    first.LocPass = "local secret";
    first.LocRememb = true;
    // Belongs to the page that is not shown for this side. It must reach its control all the same,
    // or handing the settings back would lose it.
    first.Server = "old-host";
    TDatabaseSettings& second = Settings().Database[1];
    second.DBType = 1;
    second.Server = "dbhost";
    second.NetFile = "/srv/second.kivo";
    second.NetLogin = "anna";  // an older file may hold it in lower case
    second.NetPass = "server secret";
    second.NetDataPass = "data secret";
    second.NetRememb = true;

    {
        // The inner block bounds the window's life: the settings are compared only after its
        // destruction, when the values from the controls have been handed back.
        MainWindow window;
        EXPECT_TRUE(control<QRadioButton>(&window, "Local1RB")->isChecked());
        EXPECT_EQ(control<QStackedWidget>(&window, "PageControl1")->currentIndex(), 0);
        EXPECT_EQ(control<QComboBox>(&window, "LocFile1CB")->currentText(), "/home/anna/first.kivo");
        EXPECT_EQ(control<QLineEdit>(&window, "LocPass1Ed")->text(), "local secret");
        EXPECT_EQ(control<QLineEdit>(&window, "LocPass1Ed")->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(control<QCheckBox>(&window, "LocRemember1CB")->isChecked());
        EXPECT_EQ(control<QComboBox>(&window, "Server1CB")->currentText(), "old-host");

        EXPECT_TRUE(control<QRadioButton>(&window, "Net2RB")->isChecked());
        EXPECT_EQ(control<QStackedWidget>(&window, "PageControl2")->currentIndex(), 1);
        EXPECT_EQ(control<QComboBox>(&window, "Server2CB")->currentText(), "dbhost");
        EXPECT_EQ(control<QComboBox>(&window, "NetFile2CB")->currentText(), "/srv/second.kivo");
        EXPECT_EQ(control<QComboBox>(&window, "Login2CB")->currentText(), "ANNA");
        EXPECT_EQ(control<QLineEdit>(&window, "NetPass2Ed")->text(), "server secret");
        EXPECT_EQ(control<QLineEdit>(&window, "NetDataPass2Ed")->text(), "data secret");
        EXPECT_TRUE(control<QCheckBox>(&window, "NetRemember2CB")->isChecked());
        EXPECT_TRUE(syncButtonsEnabled(window));

        // The user changes things; closing the window hands them back.
        control<QRadioButton>(&window, "Net1RB")->click();
        control<QComboBox>(&window, "NetFile1CB")->setEditText("/srv/new.kivo");
        control<QCheckBox>(&window, "LocRemember1CB")->setChecked(false);
        control<QLineEdit>(&window, "NetPass2Ed")->setText("changed");
        control<QCheckBox>(&window, "NetRemember2CB")->setChecked(false);
    }
    EXPECT_EQ(Settings().Database[0].DBType, 1);
    EXPECT_EQ(Settings().Database[0].NetFile, "/srv/new.kivo");
    // Side 1 ended on the server page, yet its local file is still there: the values of the hidden
    // page are handed back too.
    EXPECT_EQ(Settings().Database[0].LocDBFile, "/home/anna/first.kivo");
    EXPECT_FALSE(Settings().Database[0].LocRememb);
    // The lower-case "anna" from the settings was shown in upper case and comes back that way,
    // although the test never touched the login.
    EXPECT_EQ(Settings().Database[1].NetLogin, "ANNA");
    EXPECT_EQ(Settings().Database[1].NetPass, "changed");
    EXPECT_FALSE(Settings().Database[1].NetRememb);
}

TEST_F(MainWindowTest, SettingsSurviveTheFileWithOnlyTheRememberedSecrets) {
    TempFolder config;
    // Settings and secret store share one temporary folder, which lives until the end of the test,
    // so the second start below finds what the first one left.
    InitParam(config.path(), std::make_shared<FileKeySecretStore>(config.path()));
    {
        MainWindow window;
        typeInto(&window, 1, localInput("/home/anna/first.kivo"));
        control<QLineEdit>(&window, "LocPass1Ed")->setText("forget me");
        // Only the remember boxes differ in kind between the sides: unchecked for the local
        // password of side 1, checked for the server side. The file name of side 1 must survive
        // even so.
        control<QCheckBox>(&window, "LocRemember1CB")->setChecked(false);
        typeInto(&window, 2, SideInput{true, "", "dbhost", "/srv/second.kivo", "ANNA", "keep me", "keep data"});
        control<QCheckBox>(&window, "NetRemember2CB")->setChecked(true);
    }
    // Has to come after the block. The window hands its values to the settings when it goes, so
    // saving earlier would write the state from before the typing.
    ASSERT_TRUE(SaveParam());

    // Wipes the settings in memory, so whatever the second window shows can only come from the
    // folder. A new store object is made for the same reason: nothing may be carried over inside
    // the first one.
    Settings() = TSettings();
    InitParam(config.path(), std::make_shared<FileKeySecretStore>(config.path()));
    MainWindow window;
    EXPECT_TRUE(control<QRadioButton>(&window, "Local1RB")->isChecked());
    EXPECT_EQ(control<QComboBox>(&window, "LocFile1CB")->currentText(), "/home/anna/first.kivo");
    EXPECT_EQ(control<QLineEdit>(&window, "LocPass1Ed")->text(), "") << "not remembered, so not written";
    EXPECT_FALSE(control<QCheckBox>(&window, "LocRemember1CB")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&window, "Net2RB")->isChecked());
    EXPECT_EQ(control<QComboBox>(&window, "Server2CB")->currentText(), "dbhost");
    EXPECT_EQ(control<QComboBox>(&window, "NetFile2CB")->currentText(), "/srv/second.kivo");
    EXPECT_EQ(control<QComboBox>(&window, "Login2CB")->currentText(), "ANNA");
    EXPECT_EQ(control<QLineEdit>(&window, "NetPass2Ed")->text(), "keep me");
    EXPECT_EQ(control<QLineEdit>(&window, "NetDataPass2Ed")->text(), "keep data");
    EXPECT_TRUE(control<QCheckBox>(&window, "NetRemember2CB")->isChecked());
    EXPECT_TRUE(syncButtonsEnabled(window));
}

TEST_F(MainWindowTest, LoginDropDownOffersServerLoginsAndFillsTheirRememberedPasswords) {
    // An entry reads login, password and data password, separated by "|". The list covers the
    // shapes that matter: all parts, no login, a bare login without separators, only a password,
    // and only a data password.
    Settings().LoginHistory = {"ANNA|secret|data", "||local data", "BOB", "CARL|pw2|", "DORA||only data"};
    MainWindow window;
    control<QRadioButton>(&window, "Net1RB")->click();
    auto* login = control<QComboBox>(&window, "Login1CB");
    auto* password = control<QLineEdit>(&window, "NetPass1Ed");
    auto* dataPassword = control<QLineEdit>(&window, "NetDataPass1Ed");
    auto* remember = control<QCheckBox>(&window, "NetRemember1CB");

    // Opening the drop-down is what fills the list from the history, so it must happen before the
    // items are counted. Closing it at once lets the test go on without a popup in the way.
    login->showPopup();
    login->hidePopup();
    QStringList offered;
    for (int i = 0; i < login->count(); ++i)
        offered << login->itemText(i);
    EXPECT_EQ(offered, QStringList({"ANNA", "BOB", "CARL", "DORA"})) << "the local entry has no login";
    EXPECT_EQ(login->currentText(), "") << "dropping down does not choose anything";

    // The remember box follows the server password alone: "CARL|pw2|" checks it, while "DORA||only
    // data" leaves it unchecked although a data password is filled in. ANNA comes again at the end
    // to show that values cleared by another choice return.
    const struct {
        QString login;
        QString password;
        QString dataPassword;
        bool remember;
    } choices[] = {
        {"ANNA", "secret", "data", true},
        {"BOB", "", "", false},  // remembered without passwords: both cleared, box
                                 // unchecked
        {"CARL", "pw2", "", true},
        {"DORA", "", "only data", false},
        {"ANNA", "secret", "data", true},
    };
    for (const auto& choice : choices) {
        const int index = login->findText(choice.login);
        ASSERT_GE(index, 0);
        login->setCurrentIndex(index);
        // Qt sends activated() only when the user picks an item, not for setCurrentIndex(). The
        // test emits it by hand, since a changed index alone would not stand for a choice.
        emit login->activated(index);
        EXPECT_EQ(login->currentText(), choice.login);
        EXPECT_EQ(password->text(), choice.password) << choice.login.toStdString();
        EXPECT_EQ(dataPassword->text(), choice.dataPassword) << choice.login.toStdString();
        EXPECT_EQ(remember->isChecked(), choice.remember) << choice.login.toStdString();
    }

    // The history changed meanwhile (another run): the next drop-down shows it as it is now.
    Settings().LoginHistory = {"EVE|x|y"};
    login->showPopup();
    login->hidePopup();
    // One item, not five: the four old logins were replaced, not added to. ANNA is no longer in
    // the list but stays in the edit field.
    ASSERT_EQ(login->count(), 1);
    EXPECT_EQ(login->itemText(0), "EVE");
    EXPECT_EQ(login->currentText(), "ANNA") << "refilling keeps what is typed";
}

TEST_F(MainWindowTest, FileButtonPicksAnExistingDatabaseFile) {
    TempFolder folder;
    const QString file = folder.file("picked.kivo");
    {
        // The dialog is expected to accept existing files only, so the file must be there
        // beforehand. The block closes it again before the dialog looks at it.
        QFile touch(file);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    MainWindow window;
    window.show();
    QStringList filters;
    // Starts with a value other than the expected one, so the check below can pass only if the
    // timer really reached the dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // The click further down does not return while the modal dialog is open. A timer of zero fires
    // inside the dialog's own event loop, which is the one place from where the test can fill it
    // in and close it.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        mode = dialog->fileMode();
        dialog->selectFile(file);
        // accept() is a protected slot of QFileDialog and cannot be called directly; invoking it
        // by name goes through the meta-object instead.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    control<QPushButton>(&window, "LocalSelFile2Btn")->click();
    EXPECT_EQ(filters, QStringList({"*.kivo"}));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_EQ(control<QComboBox>(&window, "LocFile2CB")->currentText(), file);
}

TEST_F(MainWindowTest, FileAndServerDropDownsOfferTheirHistories) {
    Settings().FileHistory = {"/data/a.kivo", "/srv/b.kivo"};
    Settings().ServerHistory = {"alpha", "beta"};
    MainWindow window;
    // One field from each kind of page and from each side: local files and files on a server draw
    // on the same history.
    for (const char* name : {"LocFile1CB", "NetFile2CB"}) {
        auto* combo = control<QComboBox>(&window, name);
        combo->showPopup();
        combo->hidePopup();
        ASSERT_EQ(combo->count(), 2) << name;
        EXPECT_EQ(combo->itemText(1), "/srv/b.kivo");
    }
    auto* server = control<QComboBox>(&window, "Server1CB");
    server->showPopup();
    server->hidePopup();
    ASSERT_EQ(server->count(), 2);
    EXPECT_EQ(server->itemText(0), "alpha");
}

TEST_F(MainWindowTest, ServerButtonOffersTheServerHistory) {
    Settings().ServerHistory = {"alpha", "beta & co"};
    MainWindow window;
    window.show();
    control<QRadioButton>(&window, "Net2RB")->click();
    // The menu is checked after the click has returned, so the button must show it without
    // blocking. That is why no timer is needed here, unlike with the modal dialogs.
    control<QPushButton>(&window, "SelServer2Btn")->click();
    QMenu* menu = window.group(2)->serverMenu();
    ASSERT_TRUE(menu->isVisible());
    QStringList offered;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isEnabled())
            offered << action->text();
    // In a menu text a single "&" marks the mnemonic, so "beta & co" has to be doubled to show as
    // written. The loop above leaves out separators and the disabled heading.
    EXPECT_EQ(offered, QStringList({"alpha", "beta && co"}));
    EXPECT_EQ(menu->actions().first()->text(), "Select the database server");
    EXPECT_FALSE(menu->actions().first()->isEnabled());

    // The last action is "beta & co". Choosing it must put the plain name into the field, not the
    // doubled form of the menu text.
    menu->actions().last()->trigger();
    menu->hide();
    EXPECT_EQ(control<QComboBox>(&window, "Server2CB")->currentText(), "beta & co");
}

TEST_F(MainWindowTest, WindowIsTranslatedAndSwitchesLanguageLive) {
    MainWindow window;
    EXPECT_EQ(window.windowTitle(), "Kivo Synchronizer");
    EXPECT_EQ(withoutMnemonic(window.syncButton()->text()), "Synchronize");
    EXPECT_EQ(window.oneWayTo2Button()->text(), ">>");
    EXPECT_EQ(window.oneWayTo1Button()->text(), "<<");
    EXPECT_EQ(withoutMnemonic(control<QRadioButton>(&window, "Local2RB")->text()), "Local file");
    EXPECT_EQ(control<QGroupBox>(&window, "GroupBox4")->title(), "Login data");
    EXPECT_EQ(control<QMenu>(&window, "FileMI")->title(), "&File");
    EXPECT_EQ(control<QAction>(&window, "HelpAboutMI")->text(), "&About...");

    // Choosing "Deutsch" in Tools > Language.
    QMenu* languages = control<QMenu>(&window, "ToolsLangMI");
    QAction* german = nullptr;
    for (QAction* action : languages->actions())
        if (action->text() == "Deutsch")
            german = action;
    ASSERT_NE(german, nullptr);
    german->trigger();
    EXPECT_EQ(CurrentLanguage(), languageIndex("Deutsch"));
    EXPECT_TRUE(german->isChecked());
    EXPECT_EQ(withoutMnemonic(window.syncButton()->text()), "Synchronisieren");
    EXPECT_EQ(withoutMnemonic(control<QRadioButton>(&window, "Local1RB")->text()), "Lokale Datei");
    EXPECT_EQ(withoutMnemonic(control<QRadioButton>(&window, "Net2RB")->text()), "Datenbankserver");
    EXPECT_EQ(control<QMenu>(&window, "FileMI")->title(), "&Datei");
    // The arrows are not in the language files and must stay the same after a switch.
    EXPECT_EQ(window.oneWayTo2Button()->text(), ">>");

    // Going back shows that a switch sets the texts anew from the chosen language and is not a
    // one-time step at the start.
    window.switchLanguage(languageIndex("English"));
    EXPECT_EQ(withoutMnemonic(window.syncButton()->text()), "Synchronize");
    EXPECT_EQ(control<QMenu>(&window, "HelpMI")->title(), "&Help");
}

TEST_F(MainWindowTest, OptionsDialogShowsAndStoresTheRunOptions) {
    // The value is 0x8009. Bit 8 is the tasks box and bit 1 the contacts box, as the result after
    // OK shows: unchecking the contacts removes the 1 and leaves the 8.
    Settings().SyncItems = qint16(0x8000 | 8 | 1);  // tasks, contacts and a bit no box stands for
    Settings().AllowDelete = false;
    Settings().IncludePrivate = true;
    MainWindow window;
    OptionsDialog* dialog = window.optionsDialog();
    // show() returns at once, unlike running the dialog modally, so the test can work the boxes in
    // plain sequence.
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), "Options");
    // The keys are compared as pointers, not as text. That is enough here because the map is only
    // walked through, never searched by name.
    const std::map<const char*, bool> shown = {
        {"SyncTasksCB", true},     {"SyncToDosCB", false}, {"SyncNotesCB", false},   {"SyncContCB", true},
        {"SyncMessagesCB", false}, {"SyncPassCB", false},  {"AllowDeleteCB", false}, {"InclPrivateCB", true}};
    for (const auto& [name, checked] : shown)
        EXPECT_EQ(control<QCheckBox>(dialog, name)->isChecked(), checked) << name;
    EXPECT_EQ(control<QCheckBox>(dialog, "SyncPassCB")->text(), "Passwords");

    // Cancel changes nothing.
    control<QCheckBox>(dialog, "SyncNotesCB")->setChecked(true);
    control<QPushButton>(dialog, "CancelBtn")->click();
    // The value is compared whole, including 0x8000, so Cancel must not write the boxes back even
    // in part.
    EXPECT_EQ(Settings().SyncItems, qint16(0x8000 | 8 | 1));

    // OK: the kinds are written anew from the boxes (the bit no box stands for is dropped).
    dialog->show();
    EXPECT_FALSE(control<QCheckBox>(dialog, "SyncNotesCB")->isChecked()) << "showing reloads the settings";
    control<QCheckBox>(dialog, "SyncNotesCB")->setChecked(true);
    control<QCheckBox>(dialog, "SyncPassCB")->setChecked(true);
    control<QCheckBox>(dialog, "SyncContCB")->setChecked(false);
    control<QCheckBox>(dialog, "AllowDeleteCB")->setChecked(true);
    control<QCheckBox>(dialog, "InclPrivateCB")->setChecked(false);
    control<QPushButton>(dialog, "OKBtn")->click();
    // Tasks stay with 8, contacts lose their 1, and notes and passwords add 4 and 1024: 1036 in
    // all, with 0x8000 gone.
    EXPECT_EQ(Settings().SyncItems, qint16(8 | 4 | 1024));
    EXPECT_TRUE(Settings().AllowDelete);
    EXPECT_FALSE(Settings().IncludePrivate);

    // Follows the stored values one step further, into the options a run is started with.
    // ForceDelete has no box among those checked here and must come out false.
    const TSyncOptions options = SyncStarter::optionsFromSettings();
    EXPECT_EQ(options.SyncItems.Bits(), 8 | 4 | 1024);
    EXPECT_TRUE(options.AllowDelete);
    EXPECT_FALSE(options.IncludePrivate);
    EXPECT_FALSE(options.ForceDelete);
}

TEST_F(MainWindowTest, OptionsMenuShowsTheDialogModally) {
    MainWindow window;
    window.show();
    bool wasModal = false;
    // The menu action blocks while the dialog is open, so the check and the Cancel click have to
    // run from the dialog's event loop. Without that click trigger() would not return.
    QTimer::singleShot(0, &window, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Compares addresses: the menu must show the very dialog that optionsDialog() returns, not
        // another one of the same kind.
        wasModal = modal == window.optionsDialog();
        if (modal)
            control<QPushButton>(modal, "CancelBtn")->click();
    });
    control<QAction>(&window, "ToolsOptMI")->trigger();
    EXPECT_TRUE(wasModal);
}

TEST_F(MainWindowTest, AboutBoxNamesProgramVersionAndTranslator) {
    // The form depends on the length of the name: up to 15 characters get "Version", from 16 on
    // the shorter "v." is used. "Kivo Synchronizer" has 17 characters, "KivoSync" 8.
    EXPECT_EQ(AboutForm::nameText("Kivo Synchronizer"), "Kivo Synchronizer  v. 7.2");
    EXPECT_EQ(AboutForm::nameText("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP  v. 7.2") << "16 characters";
    EXPECT_EQ(AboutForm::nameText("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO  Version 7.2") << "15 characters";
    EXPECT_EQ(AboutForm::nameText("KivoSync"), "KivoSync  Version 7.2");

    MainWindow window;
    window.show();
    // The texts are copied out while the box is open, because its labels are only looked at from
    // within the timer; the comparison follows after trigger() has returned.
    QString name;
    QString translator;
    QString translatorLink;
    QTimer::singleShot(0, &window, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about)
            return;
        name = control<QLabel>(about, "NameLab")->text();
        translator = control<LinkLabel>(about, "TranslatorLab")->text();
        translatorLink = control<LinkLabel>(about, "TranslatorLab")->link();
        control<QPushButton>(about, "OKBtn")->click();
    });
    control<QAction>(&window, "HelpAboutMI")->trigger();
    EXPECT_EQ(name, "Kivo Synchronizer  v. 7.2");
    // Name and link come from the [Info] section of the English file written by SetUp, the
    // language these tests start with.
    EXPECT_EQ(translator, "Test translator");
    EXPECT_EQ(translatorLink, "https://translator.example.org/");
}

TEST_F(MainWindowTest, HelpOpensTheLocalHelpPageAndTheSupportMail) {
    recordOpenedUrls();
    MainWindow window;
    EXPECT_EQ(control<QAction>(&window, "HelpContMI")->shortcut(), QKeySequence(Qt::Key_F1));
    control<QAction>(&window, "HelpContMI")->trigger();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(opened_[0].isLocalFile());
    EXPECT_EQ(opened_[0].toLocalFile(), helpPagePath());
    EXPECT_TRUE(QFile::exists(helpPagePath())) << "the help page travels with the program";
    EXPECT_TRUE(window.findChildren<HelpWindow*>().isEmpty()) << "the desktop showed it";

    control<QAction>(&window, "HelpEmailMI")->trigger();
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1].scheme(), "mailto");
    // Only the end is compared, which leaves the address open. The encoded form matters: spaces
    // must be %20 and line breaks %0A, so that subject and body arrive whole in the mail program.
    EXPECT_TRUE(opened_[1].toEncoded().endsWith(
        "?subject=KivoSync%20v.%207.2&body=Dear%20Support,%0A%0AProblem%20description:"))
        << opened_[1].toEncoded().constData();
}

TEST_F(MainWindowTest, WithoutADesktopHandlerTheHelpPageShowsInAWindowOfItsOwn) {
    std::vector<QUrl> handed;
    // The opener returns this variable, captured by reference, so the test can switch from a
    // desktop that refuses to one that accepts without installing another opener.
    bool desktopOpens = false;
    setUrlOpener([&](const QUrl& url) {
        handed.push_back(url);
        return desktopOpens;
    });
    ScriptedUserInterface ui;
    MainWindow window;
    control<QAction>(&window, "HelpContMI")->trigger();
    ASSERT_EQ(handed.size(), 1u) << "the desktop is asked first";
    EXPECT_TRUE(ui.messages().isEmpty()) << "a page that exists is never reported missing";
    // The help window is found as a child of the main window and is still a top-level window, as
    // isWindow() confirms below.
    const QList<HelpWindow*> shown = window.findChildren<HelpWindow*>();
    ASSERT_EQ(shown.size(), 1);
    HelpWindow* help = shown.first();
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->browser()->source().toLocalFile(), helpPagePath());
    EXPECT_TRUE(help->windowTitle().startsWith("Kivo Synchronizer")) << help->windowTitle().toStdString();
    EXPECT_TRUE(help->browser()->toPlainText().contains("Describing the two databases"));

    // Links: web and mail links go to the desktop, files outside the help folder are not followed,
    // a jump within the page stays on it.
    handed.clear();
    // The desktop accepts from here on, so the links that follow test which of them are handed
    // over, not what happens on a refusal.
    desktopOpens = true;
    help->followLink(QUrl("https://kivosync.example.org/faq"));
    help->followLink(QUrl("mailto:support@kivosync.example.org"));
    help->followLink(QUrl::fromLocalFile("/etc/passwd"));
    help->followLink(QUrl("../Languages/English.lng"));
    help->followLink(QUrl("#top"));
    // Five links were followed and two handed over. The absolute path and the relative one leading
    // out of the help folder are dropped, and "#top" is handled in the browser, whose source file
    // stays the same.
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].host(), "kivosync.example.org");
    EXPECT_EQ(handed[1].scheme(), "mailto");
    EXPECT_EQ(help->browser()->source().toLocalFile(), helpPagePath());
    help->close();
}

TEST_F(MainWindowTest, OnlyWebAndMailLinksAreHandedToTheDesktop) {
    recordOpenedUrls();
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://translator.example.org/", true},
        {"http://example.org/page", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"/usr/bin/xterm", false},
        {"mailto:", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        opened_.clear();
        LinkLabel label;
        label.setLink("link", c.url);
        // The label is never shown, so it gets a size by hand; the mouse events at (5, 5) then lie
        // inside its 100 by 20 area.
        label.resize(100, 20);
        // The last button argument is the state after the event: the left button is down after the
        // press and no button is down after the release. sendEvent() delivers both at once,
        // without an event loop.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&label, &press);
        QApplication::sendEvent(&label, &release);
        EXPECT_EQ(opened_.size(), c.opened ? 1u : 0u) << c.url;
        // The same rule, asked directly and not through a label. It comes after the count above
        // because an accepted link is recorded here as well.
        EXPECT_EQ(openExternalUrl(QUrl(c.url)), c.opened) << c.url;
    }
}

TEST_F(MainWindowTest, ErrorsEscapingAnEventHandlerAreShownNotFatal) {
    ScriptedUserInterface ui;
    // Without an exception the handler's result passes through unchanged, and false is an ordinary
    // answer, not an error: no message may appear for it.
    EXPECT_TRUE(deliverGuarded([] { return true; }));
    EXPECT_FALSE(deliverGuarded([] { return false; }));
    EXPECT_TRUE(ui.messages().isEmpty());

    // The return type has to be written out: a lambda that only throws would otherwise return
    // void. After an exception the event counts as not handled, hence false.
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw EKivoError("The database went away."); }));
    // An exception from outside the program's own class takes the same path, and its what() text
    // becomes the message.
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::runtime_error("out of range"); }));
    ASSERT_EQ(ui.messages().size(), 2);
    EXPECT_EQ(ui.messages()[0].caption, "Error");
    EXPECT_EQ(ui.messages()[0].text, "The database went away.");
    EXPECT_EQ(ui.messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages()[1].text, "out of range");
}

}  // namespace
