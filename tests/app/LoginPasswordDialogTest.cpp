// The login and password dialogs: the enabling rules of their OK buttons, their texts, and the
// values InputLogin / InputPassword hand back.

#include "app/LoginDialog.h"
#include "app/PasswordDialog.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

using namespace kivo;

namespace {

// Drives the two dialogs either built directly, with their widgets read in place, or through
// InputLogin and InputPassword, which return only when their modal dialog has closed. For the
// second way a test queues its actions with whenModal before the call. The queued lambda copies
// what it sees into locals of the test and closes the dialog with OK or Cancel; the expectations
// follow once the call is back. SetUp resets the shared settings and loads the texts again, so one
// test leaves nothing for the next.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings() = TSettings();
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        // Expected texts come from GetLangStr too, so two empty strings would compare equal; a
        // fatal failure here keeps the test body from running without texts.
        ASSERT_FALSE(GetLangStr(10).isEmpty());
    }

    // Runs `act` on the modal dialog as soon as it is shown.
    static void whenModal(std::function<void(QWidget*)> act) {
        // A zero timer fires when an event loop next runs, here the dialog's own, so this must be
        // called before the blocking call. The action is captured by value because this function
        // has returned by then.
        QTimer::singleShot(0, [act] {
            QWidget* modal = QApplication::activeModalWidget();
            // Leaves only the lambda, so the action is never handed a null widget.
            ASSERT_NE(modal, nullptr);
            act(modal);
        });
    }
};

TEST_F(DialogTest, LoginOkStaysDisabledWhileAFieldIsEmpty) {
    LoginDialog dialog;
    struct Case {
        const char* login;
        const char* password;
        bool enabled;
    };
    const Case cases[] = {{"", "", false}, {"ANNA", "", false}, {"", "secret", false}, {"ANNA", "secret", true}};
    for (const Case& c : cases) {
        // One dialog serves all cases. setText emits textChanged but not textEdited, so the rule
        // has to react to changes made by code as well.
        dialog.loginEdit()->setText(c.login);
        dialog.passwordEdit()->setText(c.password);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.enabled) << c.login << "/" << c.password;
    }
    // Typing and deleting run the rule as well.
    dialog.passwordEdit()->clear();
    // The last case left the button enabled, so this sees a real switch back to disabled.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
}

TEST_F(DialogTest, LoginDialogShowsItsTextsAndLimits) {
    LoginDialog dialog;
    // Labels are looked up by object name; findChild returns null when no child has that name.
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1")->text(), GetLangStr(97));
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2")->text(), GetLangStr(91));
    EXPECT_EQ(dialog.rememberBox()->text(), GetLangStr(94));
    EXPECT_EQ(dialog.okButton()->text(), GetLangStr(10));
    EXPECT_EQ(dialog.cancelButton()->text(), GetLangStr(11));
    EXPECT_EQ(dialog.loginEdit()->maxLength(), 40);
    EXPECT_EQ(dialog.passwordEdit()->maxLength(), 40);
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.size(), QSize(289, 185));
    EXPECT_TRUE(dialog.okButton()->isDefault());
}

TEST_F(DialogTest, InputLoginPrefillsAndReturnsTheEntries) {
    QString login = "anna";
    QString password;
    bool remember = true;
    QString groupTitle;
    // These two start as the opposite of what is expected below, so the test fails if the lambda
    // never ran.
    bool rememberTicked = true;
    bool okEnabledAtStart = true;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<LoginDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        groupTitle = dialog->groupBox()->title();
        rememberTicked = dialog->rememberBox()->isChecked();
        okEnabledAtStart = dialog->okButton()->isEnabled();
        EXPECT_EQ(dialog->loginEdit()->text(), "anna");
        dialog->passwordEdit()->setText("pw");
        dialog->rememberBox()->setChecked(true);
        // The password has to be set first: click() on a disabled button does nothing, and the
        // dialog would stay open.
        dialog->okButton()->click();
    });
    ASSERT_TRUE(InputLogin("", GetLangStr(3303), login, password, remember));
    EXPECT_EQ(groupTitle, GetLangStr(3303));
    EXPECT_FALSE(rememberTicked);  // no password given: not remembered
    EXPECT_FALSE(okEnabledAtStart);
    EXPECT_EQ(login, "anna");
    EXPECT_EQ(password, "pw");
    EXPECT_TRUE(remember);
}

TEST_F(DialogTest, InputLoginCancelChangesNothing) {
    QString login = "anna";
    QString password = "old";
    // Passed as false, yet the box is expected ticked; above, true without a password gives an
    // unticked box. The tick follows the password, not this argument.
    bool remember = false;
    bool rememberTicked = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<LoginDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        rememberTicked = dialog->rememberBox()->isChecked();
        dialog->loginEdit()->setText("bob");
        dialog->passwordEdit()->setText("new");
        dialog->cancelButton()->click();
    });
    EXPECT_FALSE(InputLogin("", "Login data", login, password, remember));
    EXPECT_TRUE(rememberTicked);  // a given password shows as remembered
    // All three variables are in and out parameters, and the edits "bob" and "new" must not reach
    // them.
    EXPECT_EQ(login, "anna");
    EXPECT_EQ(password, "old");
    EXPECT_FALSE(remember);
}

TEST_F(DialogTest, PasswordDialogPrefilledEnablesOkAtOnceAndClearingDisablesIt) {
    QString password = "wrong one";
    bool enabledAtStart = false;
    bool enabledAfterClearing = true;
    bool enabledAfterTyping = false;
    QString title;
    bool rememberHidden = false;
    int height = 0;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<PasswordDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        enabledAtStart = dialog->okButton()->isEnabled();
        rememberHidden = dialog->rememberBox()->isHidden() && dialog->rememberTimeBox()->isHidden();
        height = dialog->height();
        dialog->passwordEdit()->clear();
        enabledAfterClearing = dialog->okButton()->isEnabled();
        // Text is needed again before the click below, since OK was just disabled by clearing.
        dialog->passwordEdit()->setText("right one");
        enabledAfterTyping = dialog->okButton()->isEnabled();
        dialog->okButton()->click();
    });
    ASSERT_TRUE(InputPassword(password, "/data/x.kivo"));
    EXPECT_TRUE(enabledAtStart);
    EXPECT_FALSE(enabledAfterClearing);
    EXPECT_TRUE(enabledAfterTyping);
    EXPECT_EQ(title, "/data/x.kivo");
    EXPECT_TRUE(rememberHidden);
    // Without the remember controls the dialog is lower than the 150 of one built directly.
    EXPECT_EQ(height, 90);
    EXPECT_EQ(password, "right one");
}

TEST_F(DialogTest, PasswordDialogStartsDisabledAndCancelKeepsThePassword) {
    PasswordDialog dialog;
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), GetLangStr(90));
    EXPECT_EQ(dialog.passwordLabel()->text(), GetLangStr(91));
    EXPECT_EQ(dialog.passwordEdit()->maxLength(), 100);
    EXPECT_EQ(dialog.rememberTimeBox()->count(), 5);  // the items of text 89
    EXPECT_EQ(dialog.size(), QSize(289, 150));

    // The dialog above is never shown, so the active modal widget is the one InputPassword opens.
    QString password = "kept";
    whenModal([](QWidget* modal) {
        auto* d = qobject_cast<PasswordDialog*>(modal);
        ASSERT_NE(d, nullptr);
        d->passwordEdit()->setText("typed");
        d->cancelButton()->click();
    });
    EXPECT_FALSE(InputPassword(password, "x.kivo"));
    EXPECT_EQ(password, "kept");
}

}  // namespace
