/*
 * Checks how texts from language files reach Qt widgets, menus and the languages menu. The fixture
 * writes small .lng files into a temporary folder and loads them with InitLang; the tests then tag
 * widgets with text numbers, call SetLangStr on the form and compare what the widgets show. The
 * last test builds the languages menu from several files instead. Settings and loaded texts are
 * global, so a test has to load its language before it translates.
 */
#include "app/LangWidgets.h"

#include "shell/LangStr.h"
#include "shell/Settings.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

#include <map>

namespace {

class LangWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared by the whole process, so they go back to their defaults before
        // each test; otherwise a test could see what an earlier one left there.
        kivo::Settings() = kivo::TSettings();
        ASSERT_TRUE(QDir().mkpath(folder_.path() + "/Languages"));
    }

    // Writes an [Info] section with name and hexadecimal ID, then one number=text line per entry.
    // It returns void because ASSERT_TRUE can only be used in such functions.
    void writeLanguage(const QString& fileName, const QString& name, const QString& id,
                       const std::map<int, QString>& texts) {
        QString content = "[Info]\nLanguageName=" + name + "\nLanguageID=" + id + "\n[Texts]\n";
        for (const auto& [number, text] : texts)
            content += QString::number(number) + "=" + text + "\n";
        QFile file(folder_.path() + "/Languages/" + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }

    // The ID in the file and the one asked for are the same, 0409, so the file just written is the
    // match.
    void loadEnglish(const std::map<int, QString>& texts) {
        writeLanguage("English.lng", "English", "0409", texts);
        kivo::InitLang(folder_.path(), 0x0409);
    }

    kivo::test::TempFolder folder_;
};

}  // namespace

// Hint texts sit 10000 above their text: 1400 has its hint at 11400, and 5000 at 15000. The table
// leaves out 10094 on purpose, to show what a missing hint does to the check box with tag 94.
TEST_F(LangWidgetsTest, TaggedWidgetsShowTheirTextsAndHints) {
    loadEnglish({{1400, "Options"},
                 {11400, "Choose what to synchronize"},
                 {5000, "Local file"},
                 {15000, "A database file on this computer"},
                 {3303, "Login data"},
                 {13303, "Login hint"},
                 {94, "Remember password"},
                 {5005, "Synchronize"},
                 {15005, "Both ways|at once"},
                 {5003, "Login:"},
                 {3302, "Database file:"},
                 {100, "&File"},
                 {109, "E&xit"},
                 {1472, "Two|lines"},
                 {10109, "never shown"},
                 {5002, "typed over"}});
    QWidget form;
    kivo::setLangTag(&form, 1400);
    auto* radio = new QRadioButton(&form);
    kivo::setLangTag(radio, 5000);
    auto* group = new QGroupBox(&form);
    kivo::setLangTag(group, 3303);
    auto* check = new QCheckBox(group);
    kivo::setLangTag(check, 94);
    auto* button = new QPushButton("unchanged", &form);
    kivo::setLangTag(button, 5005);
    auto* label = new QLabel(&form);
    kivo::setLangTag(label, 5003);
    // There is no text 15003, yet this tooltip must survive: a label's own hint is left alone,
    // whereas the check box loses its tooltip in the same situation.
    label->setToolTip("label hint stays");
    auto* twoLines = new QLabel(&form);
    kivo::setLangTag(twoLines, 1472);
    auto* edit = new QLineEdit(&form);
    // Text 5002 exists, so an edit field that took texts would show "typed over"; the empty text
    // expected below proves that it does not.
    kivo::setLangTag(edit, 5002);
    auto* untagged = new QPushButton("keep", &form);
    untagged->setProperty(kivo::kLangTagProperty, 5005);  // 0 or more: left alone
    auto* menuBar = new QMenuBar(&form);
    QMenu* fileMenu = menuBar->addMenu("x");
    kivo::setLangTag(fileMenu, 100);
    QAction* exitAction = fileMenu->addAction("y");
    // Text 10109 exists as well, to prove that it is not used. The tooltip "Exit" expected below
    // is Qt's own default, made from the action's text without the mnemonic mark.
    kivo::setLangTag(exitAction, 109);

    kivo::SetLangStr(&form);

    EXPECT_EQ(form.windowTitle(), "Options");
    EXPECT_EQ(form.toolTip(), "Choose what to synchronize");
    EXPECT_EQ(radio->text(), "Local file");
    EXPECT_EQ(radio->toolTip(), "A database file on this computer");
    EXPECT_EQ(group->title(), "Login data");
    EXPECT_EQ(group->toolTip(), "Login hint");
    EXPECT_EQ(check->text(), "Remember password");
    EXPECT_EQ(check->toolTip(), "") << "a missing hint text empties the tooltip";
    EXPECT_EQ(button->text(), "Synchronize");
    EXPECT_EQ(button->toolTip(), "Both ways\nat once");
    EXPECT_EQ(label->text(), "Login:");
    EXPECT_EQ(label->toolTip(), "label hint stays");
    EXPECT_EQ(twoLines->text(), "Two\nlines");
    EXPECT_EQ(edit->text(), "typed over");
    EXPECT_EQ(untagged->text(), "keep");
    EXPECT_EQ(fileMenu->title(), "&File");
    EXPECT_EQ(exitAction->text(), "E&xit");
    EXPECT_EQ(exitAction->toolTip(), "Exit") << "actions get no hint text";
}

// A label without a buddy shows '&' literally, so "&&" would appear as two characters. In text 1
// the first '&' is doubled and one goes, while the later pair stays; in text 2 the first '&'
// stands before "Name", so nothing changes. With a buddy, Qt itself draws "&&" as one '&', and the
// text must stay as loaded.
TEST_F(LangWidgetsTest, LabelWithoutMnemonicLosesOneAmpersandOfADoubledFirstOne) {
    loadEnglish({{1, "Tom && Jerry && more"}, {2, "&Name && more"}, {3, "Tom && Jerry"}});
    QWidget form;
    auto* plain = new QLabel(&form);
    kivo::setLangTag(plain, 1);
    auto* plainMnemonic = new QLabel(&form);
    kivo::setLangTag(plainMnemonic, 2);
    auto* withBuddy = new QLabel(&form);
    withBuddy->setBuddy(new QLineEdit(&form));
    kivo::setLangTag(withBuddy, 3);

    kivo::SetLangStr(&form);
    EXPECT_EQ(plain->text(), "Tom & Jerry && more") << "only the first pair";
    EXPECT_EQ(plainMnemonic->text(), "&Name && more") << "the first '&' is not doubled";
    EXPECT_EQ(withBuddy->text(), "Tom && Jerry") << "a label with a mnemonic shows '&&' as '&' itself";
}

// Three cases: a list whose selected index still exists after translation, one whose index does
// not, and an editable box, where the text becomes the placeholder.
TEST_F(LangWidgetsTest, ComboBoxesTakeItemsOrPlaceholder) {
    loadEnglish({{120, "Contacts|Notes|Tasks|To-dos"},
                 {121, "One|Two"},
                 {122, "Type a server name"},
                 {10120, "Kinds of items"}});
    QWidget form;
    auto* list = new QComboBox(&form);
    list->addItems({"a", "b", "c"});
    // Index 2 is "c" now and "Tasks" afterwards: the position is kept, not the text. The second
    // box also selects index 2, but its translation has only two items, so it ends at -1.
    list->setCurrentIndex(2);
    kivo::setLangTag(list, 120);
    auto* shorter = new QComboBox(&form);
    shorter->addItems({"a", "b", "c"});
    shorter->setCurrentIndex(2);
    kivo::setLangTag(shorter, 121);
    auto* editable = new QComboBox(&form);
    editable->setEditable(true);
    editable->addItems({"history 1", "history 2"});
    editable->setEditText("typed");
    kivo::setLangTag(editable, 122);

    int changes = 0;
    // Connected after the selection is made, so the count covers SetLangStr alone. It must stay 0:
    // replacing the items must not look like a choice by the user.
    QObject::connect(list, &QComboBox::currentIndexChanged, [&changes] { ++changes; });
    kivo::SetLangStr(&form);

    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0), "Contacts");
    EXPECT_EQ(list->itemText(3), "To-dos");
    EXPECT_EQ(list->currentIndex(), 2) << "the selection is kept";
    EXPECT_EQ(list->currentText(), "Tasks");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list->toolTip(), "Kinds of items");
    EXPECT_EQ(shorter->count(), 2);
    EXPECT_EQ(shorter->currentIndex(), -1) << "the selected index no longer exists";
    EXPECT_EQ(editable->lineEdit()->placeholderText(), "Type a server name");
    EXPECT_EQ(editable->count(), 2) << "an editable combo box keeps its items";
    EXPECT_EQ(editable->currentText(), "typed");

    kivo::SetLangStr(&form);
    EXPECT_EQ(list->count(), 4) << "translating twice does not add items";
    EXPECT_EQ(list->currentIndex(), 2);
}

// The tag is on the page, but its text belongs on the tab, which the QTabWidget holds. The two
// last checks read the tags back: 5001 from a tagged page, and 0 from the tab widget, which has
// none.
TEST_F(LangWidgetsTest, TabPagesGetTheirTabTexts) {
    loadEnglish({{5000, "Local file"}, {5001, "Database server"}});
    QWidget form;
    auto* tabs = new QTabWidget(&form);
    auto* local = new QWidget;
    auto* net = new QWidget;
    tabs->addTab(local, "a");
    tabs->addTab(net, "b");
    kivo::setLangTag(local, 5000);
    kivo::setLangTag(net, 5001);
    kivo::SetLangStr(&form);
    EXPECT_EQ(tabs->tabText(0), "Local file");
    EXPECT_EQ(tabs->tabText(1), "Database server");
    EXPECT_EQ(kivo::langTagNumber(net), 5001);
    EXPECT_EQ(kivo::langTagNumber(tabs), 0);
}

// The menu is sorted by name, while the index given to the callback follows the files: Deutsch
// comes first but has index 1, and the two English files have 0 and 2. The names alone could not
// tell those two apart.
TEST_F(LangWidgetsTest, LanguagesMenuHasOneExclusiveRadioItemPerLanguage) {
    writeLanguage("1.lng", "English", "0409", {});
    writeLanguage("2.lng", "Deutsch", "07", {});
    writeLanguage("3.lng", "English", "0809", {});
    writeLanguage("4.lng", "Rock & Roll", "0C09", {});
    // No file has the ID 0407; the one with 07 is chosen, which is why Deutsch is the checked item
    // below.
    kivo::InitLang(folder_.path(), 0x0407);

    QWidget window;
    QMenu menu(&window);
    menu.addAction("old item");
    std::vector<int> chosen;
    kivo::CreateLanguagesMenu(&menu, &window, [&chosen](int index) { chosen.push_back(index); });
    // Called a second time on purpose. Leftovers of the first call would show as extra actions, a
    // second action group or two callback calls for one click.
    kivo::CreateLanguagesMenu(&menu, &window, [&chosen](int index) { chosen.push_back(index); });

    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4) << "old items are removed; both English files are listed";
    EXPECT_EQ(actions[0]->text(), "Deutsch");
    EXPECT_EQ(actions[1]->text(), "English");
    EXPECT_EQ(actions[2]->text(), "English");
    // The '&' in the name is doubled so that the menu shows it instead of taking it for a
    // mnemonic.
    EXPECT_EQ(actions[3]->text(), "Rock && Roll");
    EXPECT_EQ(actions[1]->data().toInt(), 0);
    EXPECT_EQ(actions[2]->data().toInt(), 2);
    // Here the tag property holds the language's index, 1 for Deutsch, and not a text number set
    // by setLangTag().
    EXPECT_EQ(actions[0]->property(kivo::kLangTagProperty).toInt(), 1);
    for (QAction* action : actions) {
        EXPECT_TRUE(action->isCheckable());
        ASSERT_NE(action->actionGroup(), nullptr);
        EXPECT_TRUE(action->actionGroup()->isExclusive());
        EXPECT_EQ(action->actionGroup(), actions[0]->actionGroup());
    }
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ(menu.findChildren<QActionGroup*>().size(), 1);

    // Index 2 is the file with 0809, so the second English entry reports its own file and not the
    // first one of that name. The group then moves the check mark away from Deutsch.
    actions[2]->trigger();
    EXPECT_EQ(chosen, std::vector<int>({2})) << "one call per click, with the language's index";
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[0]->isChecked());
}
