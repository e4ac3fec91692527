/*
 * Builds a small fixed-size login prompt and runs it as a modal question. The constructor places
 * the controls, tags them with text numbers and has SetLangStr fill in the texts, while InputLogin
 * supplies the captions and starting values, waits for the answer and copies the entries back.
 * Both edits report to EditChange, which alone decides whether OK can be pressed, so an accepted
 * dialog has a login and a password.
 */
#include "app/LoginDialog.h"

#include "app/LangWidgets.h"
#include "shell/LangTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kivo {

namespace {

constexpr int kClientWidth = 289;
constexpr int kClientHeight = 185;
constexpr int kMaxFieldLength = 40;

// The password fields show "*" for every character.
const char kPasswordStyle[] = "QLineEdit { lineedit-password-character: 42; }";

void centreOnScreen(QWidget* window) {
    // Half the window's size is taken off the centre of the area that task bars leave free: for
    // 289 by 185 that is 144 and 92 pixels, by integer division. Without a primary screen the
    // window stays where it is.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName("LoginDialog");
    setFixedSize(kClientWidth, kClientHeight);

    groupBox1_ = new QGroupBox(this);
    groupBox1_->setObjectName("GroupBox1");
    groupBox1_->setGeometry(8, 8, 273, 134);

    label1_ = new QLabel(groupBox1_);
    label1_->setObjectName("Label1");
    label1_->setGeometry(12, 30, 90, 17);
    setLangTag(label1_, LangText::LoginLabel);

    loginEd_ = new QLineEdit(groupBox1_);
    loginEd_->setObjectName("LoginEd");
    loginEd_->setGeometry(104, 26, 157, 23);
    loginEd_->setMaxLength(kMaxFieldLength);

    label2_ = new QLabel(groupBox1_);
    label2_->setObjectName("Label2");
    label2_->setGeometry(12, 64, 90, 17);
    setLangTag(label2_, LangText::PasswordLabel);

    passwordEd_ = new QLineEdit(groupBox1_);
    passwordEd_->setObjectName("PasswordEd");
    passwordEd_->setGeometry(104, 60, 157, 23);
    passwordEd_->setMaxLength(kMaxFieldLength);
    passwordEd_->setEchoMode(QLineEdit::Password);
    passwordEd_->setStyleSheet(kPasswordStyle);

    remembCB_ = new QCheckBox(groupBox1_);
    remembCB_->setObjectName("RemembCB");
    remembCB_->setGeometry(12, 98, 249, 21);
    setLangTag(remembCB_, LangText::RememberPassword);

    okBtn_ = new QPushButton(this);
    okBtn_->setObjectName("OKBtn");
    okBtn_->setGeometry(118, 152, 78, 25);
    // Enter in a field presses the default button, but has no effect while EditChange keeps it
    // disabled.
    okBtn_->setDefault(true);
    setLangTag(okBtn_, LangText::Ok);

    cancelBtn_ = new QPushButton(this);
    cancelBtn_->setObjectName("CancelBtn");
    cancelBtn_->setGeometry(203, 152, 78, 25);
    setLangTag(cancelBtn_, LangText::Cancel);

    // The buddies are set before SetLangStr, which treats a doubled "&" differently in a label
    // that has none. They also let a label's mnemonic move the focus to its field.
    label1_->setBuddy(loginEd_);
    label2_->setBuddy(passwordEd_);

    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(loginEd_, &QLineEdit::textChanged, this, &LoginDialog::EditChange);
    connect(passwordEd_, &QLineEdit::textChanged, this, &LoginDialog::EditChange);

    // Runs after the controls are created and tagged, since it finds the texts by the tags. The
    // dialog and the group box carry no tag, so their titles are left to InputLogin.
    SetLangStr(this);
    // The fields start empty and have not signalled a change yet, so OK is disabled here by the
    // first run of the rule.
    EditChange();
}

void LoginDialog::EditChange() {
    okBtn_->setEnabled(!loginEd_->text().isEmpty() && !passwordEd_->text().isEmpty());
}

bool InputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                bool& remember) {
    LoginDialog dialog;
    dialog.setWindowTitle(caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption);
    dialog.groupBox()->setTitle(groupCaption);
    dialog.loginEdit()->setText(login);
    dialog.passwordEdit()->setText(password);
    dialog.rememberBox()->setChecked(!password.isEmpty());
    dialog.EditChange();
    // With no login the user starts there; with one given, such as "ANNA", the cursor goes
    // straight to the password.
    if (dialog.loginEdit()->text().isEmpty())
        dialog.loginEdit()->setFocus();
    else
        dialog.passwordEdit()->setFocus();
    centreOnScreen(&dialog);
    // Closing the window counts as a rejection too, and returns before the caller's three
    // variables are written.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    login = dialog.loginEdit()->text();
    password = dialog.passwordEdit()->text();
    remember = dialog.rememberBox()->isChecked();
    return true;
}

}  // namespace kivo
