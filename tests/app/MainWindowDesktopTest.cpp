// The main window as a desktop window: it resizes with its groups sharing the growth, long paths
// are elided in the middle with the whole path as tooltip, Tab goes through the first group, the
// second and then the run buttons, every button and labelled field has a mnemonic of its own and
// Alt with it reaches the field, Ctrl+Q quits and F1 asks for help; the databases the program was
// started with fill the two sides.
//
// KIVO_WINDOW_GRAB=file.png saves a picture of the window (offscreen) for a person to look at.

#include "MainWindowTestSupport.h"

#include "app/ExternalLinks.h"
#include "app/Mnemonics.h"
#include "app/PathLineEdit.h"
#include "shell/LangTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStackedWidget>

#include <algorithm>
#include <map>
#include <vector>

using namespace kivo;
using namespace kivo::test;

namespace {

class MainWindowDesktopTest : public MainWindowTestBase {
protected:
    void TearDown() override { setUrlOpener({}); }

    // Shows the window as the active one, so that focus and shortcuts work as on a desktop.
    static void showActive(MainWindow& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        QApplication::processEvents();
    }

    // A key pressed on the window, as the keyboard would (shortcuts first).
    static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }

    // The object names of the controls that Tab visits from the one that has focus, once round.
    static QStringList tabRound() {
        QStringList visited;
        QWidget* start = QApplication::focusWidget();
        for (int i = 0; i < 60 && start; ++i) {
            visited << QApplication::focusWidget()->objectName();
            press(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
        }
        return visited;
    }

    static void completeBothSides() {
        Settings().Database[0].LocDBFile = "/data/first.kivo";
        TDatabaseSettings& second = Settings().Database[1];
        second.Server = "dbhost";
        second.NetFile = "/srv/second.kivo";
        second.NetLogin = "ANNA";
        second.NetPass = "secret";
        second.LocDBFile = "/data/second.kivo";
    }
};

TEST_F(MainWindowDesktopTest, TheWindowResizesAndItsGroupsShareTheGrowth) {
    MainWindow window;
    showActive(window);
    EXPECT_LT(window.minimumSize().width(), window.maximumSize().width()) << "the width can change";
    EXPECT_LT(window.minimumSize().height(), window.maximumSize().height()) << "so can the height";
    const int group1 = window.group(1)->width();
    const int group2 = window.group(2)->width();
    const int button = window.syncButton()->width();

    window.resize(window.width() + 400, window.height() + 120);
    QApplication::processEvents();
    EXPECT_NEAR(window.group(1)->width() - group1, 200, 2);
    EXPECT_NEAR(window.group(2)->width() - group2, 200, 2);
    EXPECT_EQ(window.syncButton()->width(), button) << "the buttons keep their width";
    auto* file = control<QComboBox>(&window, "LocFile1CB");
    EXPECT_GT(file->width(), 250) << "the file box takes the group's growth";

    // It cannot be made smaller than its controls need.
    window.resize(100, 50);
    QApplication::processEvents();
    EXPECT_GE(window.width(), window.minimumSizeHint().width());
    EXPECT_GE(window.height(), window.minimumSizeHint().height());

    if (const QString grab = qEnvironmentVariable("KIVO_WINDOW_GRAB"); !grab.isEmpty()) {
        window.resize(window.sizeHint());
        QApplication::processEvents();
        window.grab().save(grab, "PNG");
    }
}

TEST_F(MainWindowDesktopTest, LongPathsAreElidedInTheMiddleWithTheWholePathAsTooltip) {
    const QString path = "/home/anna/Documents/Personal information/archive of the years before/2019/team.kivo";
    Settings().Database[0].LocDBFile = path;
    MainWindow window;
    showActive(window);
    auto* combo = control<QComboBox>(&window, "LocFile1CB");
    auto* field = qobject_cast<PathLineEdit*>(combo->lineEdit());
    ASSERT_NE(field, nullptr);
    window.syncButton()->setFocus();  // the field without focus shows the elided form
    QApplication::processEvents();

    const QString shown = field->shownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("/home/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("team.kivo")) << shown.toStdString();
    EXPECT_EQ(field->toolTip(), path);
    EXPECT_EQ(combo->currentText(), path) << "only the drawing is shortened";
    EXPECT_EQ(window.group(1)->entries().LocDBFile, path);

    // Room enough: the whole path, and no tooltip.
    window.resize(2400, window.height());
    QApplication::processEvents();
    EXPECT_EQ(field->shownText(), path);
    EXPECT_TRUE(field->toolTip().isEmpty());
}

TEST_F(MainWindowDesktopTest, TabGoesThroughBothGroupsThenTheRunButtons) {
    completeBothSides();
    const QStringList buttons = {"SyncBtn", "SyncZap2", "SyncZap1", "PreviewBtn"};
    const struct {
        int firstType;
        int secondType;
        QStringList first;
        QStringList second;
    } cases[] = {
        {0,
         0,
         {"Local1RB", "LocFile1CB", "LocSelFile1Btn", "LocPass1Ed", "LocRemember1CB"},
         {"Local2RB", "LocFile2CB", "LocalSelFile2Btn", "LocPass2Ed", "LocRemember2CB"}},
        {0,
         1,
         {"Local1RB", "LocFile1CB", "LocSelFile1Btn", "LocPass1Ed", "LocRemember1CB"},
         {"Net2RB", "Server2CB", "SelServer2Btn", "NetFile2CB", "Login2CB", "NetPass2Ed", "NetDataPass2Ed",
          "NetRemember2CB"}},
    };
    for (const auto& c : cases) {
        Settings().Database[0].DBType = c.firstType;
        Settings().Database[1].DBType = c.secondType;
        MainWindow window;
        showActive(window);
        ASSERT_TRUE(syncButtonsEnabled(window));
        control<QWidget>(&window, c.first.first().toLatin1().constData())->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(tabRound().join(' ').toStdString(), (c.first + c.second + buttons).join(' ').toStdString())
            << "second side " << c.secondType;
    }
}

TEST_F(MainWindowDesktopTest, EveryButtonAndFieldHasAMnemonicOfItsOwn) {
    // Checks the controls in reach at one time (the menu bar's and those shown): no letter twice.
    // With both server pages shown everything a control's letter must differ from is in reach: a
    // control goes without one only when every letter of its text is another's.
    auto check = [](MainWindow& window, const std::string& what, bool everythingShown) {
        std::map<QChar, QStringList> owners;
        for (const QAction* action : window.menuBar()->actions())
            owners[mnemonicOf(action->text())] << action->text();
        QStringList without;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            const auto* label = qobject_cast<QLabel*>(widget);
            if ((!button && !(label && label->buddy())) || !widget->isVisibleTo(&window))
                continue;
            const QString text = button ? button->text() : label->text();
            if (const QChar letter = mnemonicOf(text); !letter.isNull())
                owners[letter] << widget->objectName();
            else if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }))
                without << text;
        }
        for (const auto& [letter, names] : owners)
            EXPECT_EQ(names.size(), 1) << what << ": '" << QString(letter).toStdString() << "' is "
                                       << names.join(", ").toStdString();
        for (const QString& text : without) {
            for (const QChar c : text) {
                if (everythingShown && c.isLetter()) {
                    EXPECT_TRUE(owners.count(c.toCaseFolded()))
                        << what << ": \"" << text.toStdString() << "\" could have had '" << QString(c).toStdString()
                        << "'";
                }
            }
        }
        return without;
    };
    for (const char* language : {"English", "Deutsch"}) {
        for (int first = 0; first < 2; ++first) {
            for (int second = 0; second < 2; ++second) {
                MainWindow window;
                window.switchLanguage(languageIndex(language));
                window.group(1)->showServerPage(first == 1);
                window.group(2)->showServerPage(second == 1);
                window.show();
                const std::string what =
                    std::string(language) + ", pages " + std::to_string(first) + std::to_string(second);
                // Where letters run out, a check box is the one to go without.
                for (const QString& text : check(window, what, first == 1 && second == 1))
                    EXPECT_EQ(text, withoutMnemonic(GetLangStr(LangText::RememberPassword))) << what;
            }
        }
    }
    EXPECT_EQ(mnemonicOf("&File"), QChar('f'));
    EXPECT_EQ(mnemonicOf("Tom && Jerry"), QChar());
    EXPECT_EQ(mnemonicOf("Save &As"), QChar('a'));
}

TEST_F(MainWindowDesktopTest, AltWithAMnemonicReachesItsField) {
    MainWindow window;
    showActive(window);
    window.syncButton()->setFocus();
    auto* label = control<QLabel>(&window, "LocPass2Lab");
    const QChar letter = mnemonicOf(label->text());
    ASSERT_FALSE(letter.isNull()) << label->text().toStdString();
    press(&window, Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(&window, "LocPass2Ed"));
}

TEST_F(MainWindowDesktopTest, CtrlQQuitsAndF1AsksForHelp) {
    std::vector<QUrl> handed;
    setUrlOpener([&](const QUrl& url) {
        handed.push_back(url);
        return true;
    });
    MainWindow window;
    showActive(window);
    press(&window, Qt::Key_F1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].toLocalFile(), helpPagePath());
    press(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowDesktopTest, TheStartDatabasesFillTheTwoSides) {
    TempFolder folder;
    // An existing file with a colon in its name is a local file, not a server.
    const QString oddName = folder.file("notes:2024.kivo");
    {
        QFile touch(oddName);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    Settings().Database[0].NetLogin = "ANNA";
    Settings().Database[0].NetPass = "kept";
    const struct {
        QStringList arguments;
        TDatabaseSettings first;  // what is checked: DBType and the names
        TDatabaseSettings second;
    } cases[] = {
        {{"first.kivo", "dbhost:/srv/second.kivo"},
         [] {
             TDatabaseSettings s;
             s.LocDBFile = QDir::current().absoluteFilePath("first.kivo");
             return s;
         }(),
         [] {
             TDatabaseSettings s;
             s.DBType = 1;
             s.Server = "dbhost";
             s.NetFile = "/srv/second.kivo";
             return s;
         }()},
        {{"dbhost:/srv/only.kivo"},
         [] {
             TDatabaseSettings s;
             s.DBType = 1;
             s.Server = "dbhost";
             s.NetFile = "/srv/only.kivo";
             return s;
         }(),
         TDatabaseSettings()},
        {{oddName, "/data/b.kivo"},
         [&] {
             TDatabaseSettings s;
             s.LocDBFile = oddName;
             return s;
         }(),
         [] {
             TDatabaseSettings s;
             s.LocDBFile = "/data/b.kivo";
             return s;
         }()},
    };
    const TSettings before = Settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        Settings() = before;  // each window hands its sides to the settings when it closes
        MainWindow window;
        window.setStartDatabases(c.arguments);
        const TDatabaseSettings first = window.group(1)->entries();
        const TDatabaseSettings second = window.group(2)->entries();
        EXPECT_EQ(first.DBType, c.first.DBType);
        if (c.first.DBType == 0) {
            EXPECT_EQ(first.LocDBFile, c.first.LocDBFile);
        } else {
            EXPECT_EQ(first.Server, c.first.Server);
            EXPECT_EQ(first.NetFile, c.first.NetFile);
        }
        EXPECT_EQ(first.NetLogin, "ANNA") << "logins stay as they were";
        EXPECT_EQ(first.NetPass, "kept");
        EXPECT_EQ(second.DBType, c.second.DBType);
        EXPECT_EQ(second.LocDBFile, c.second.LocDBFile);
        EXPECT_EQ(second.Server, c.second.Server);
        EXPECT_EQ(second.NetFile, c.second.NetFile);
    }
}

}  // namespace
