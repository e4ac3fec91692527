/*
 * Runs a modal password prompt laid out at fixed pixel positions. The constructor creates the
 * controls and wires the buttons to accept and reject. arrange then derives the layout from two
 * pieces of widget state, the explanation text and whether the remember box is hidden, so the
 * methods that change either call it again. InputPassword configures a dialog on the stack, runs
 * it, and copies the entry back to the caller only when it was accepted.
 */
#include "app/PasswordDialog.h"

#include "app/LangWidgets.h"
#include "shell/LangTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

namespace kivo {

namespace {

constexpr int kClientWidth = 289;
constexpr int kClientHeight = 150;
constexpr int kShortClientHeight = 90;  // without an explanatory text
constexpr int kMaxPasswordLength = 100;

// The property takes a character code; 42 is the asterisk.
const char kPasswordStyle[] = "QLineEdit { lineedit-password-character: 42; }";

// The program's main window, to centre the dialog on; null when there is none on screen.
QWidget* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

}  // namespace

// With CustomizeWindowHint the title bar gets just the parts listed here, a title and a close
// button.
PasswordDialog::PasswordDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName("PasswordDialog");
    setLangTag(this, LangText::PasswordCaption);

    label2_ = new QLabel(this);
    label2_->setObjectName("Label2");
    label2_->setWordWrap(true);

    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    setLangTag(label1_, LangText::PasswordLabel);

    passwordEd_ = new QLineEdit(this);
    passwordEd_->setObjectName("PasswordEd");
    passwordEd_->setMaxLength(kMaxPasswordLength);
    passwordEd_->setEchoMode(QLineEdit::Password);
    passwordEd_->setStyleSheet(kPasswordStyle);
    label1_->setBuddy(passwordEd_);

    remembCB_ = new QCheckBox(this);
    remembCB_->setObjectName("RemembCB");
    setLangTag(remembCB_, LangText::RememberPassword);

    remTimeCB_ = new QComboBox(this);
    remTimeCB_->setObjectName("RemTimeCB");
    setLangTag(remTimeCB_, LangText::RememberPasswordFor);

    okBtn_ = new QPushButton(this);
    okBtn_->setObjectName("OKBtn");
    okBtn_->setDefault(true);
    // The field starts out empty, so OK starts disabled; textChanged enables it later.
    okBtn_->setEnabled(false);
    setLangTag(okBtn_, LangText::Ok);

    cancelBtn_ = new QPushButton(this);
    cancelBtn_->setObjectName("CancelBtn");
    setLangTag(cancelBtn_, LangText::Cancel);

    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    connect(passwordEd_, &QLineEdit::textChanged, this, &PasswordDialog::PasswordEdChange);

    SetLangStr(this);
    arrange();
}

// With an explanation or the remember row the dialog is 150 high and the buttons sit at y 117.
// With neither it is 90 high and they sit at 57.
void PasswordDialog::arrange() {
    const bool explained = !label2_->text().isEmpty();
    // isHidden reports the box's own state. isVisible would be false for every child until the
    // dialog is on screen, and this runs before that.
    const bool remember = !remembCB_->isHidden();
    label2_->setVisible(explained);
    label2_->setGeometry(8, 8, 273, 40);
    label1_->setGeometry(8, explained ? 60 : 20, 82, 17);
    passwordEd_->setGeometry(92, explained ? 56 : 16, 189, 23);
    remembCB_->setGeometry(8, 88, 140, 21);
    remTimeCB_->setGeometry(150, 86, 131, 23);
    const int height = (explained || remember) ? kClientHeight : kShortClientHeight;
    okBtn_->setGeometry(118, height - 33, 78, 25);
    cancelBtn_->setGeometry(203, height - 33, 78, 25);
    setFixedSize(kClientWidth, height);
}

void PasswordDialog::setExplanation(const QString& text) {
    label2_->setText(text);
    arrange();
}

void PasswordDialog::hideRememberControls() {
    remembCB_->hide();
    remTimeCB_->hide();
    arrange();
}

void PasswordDialog::PasswordEdChange() {
    okBtn_->setEnabled(!passwordEd_->text().isEmpty());
}

void PasswordDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

bool InputPassword(QString& password, const QString& caption) {
    QWidget* owner = mainWindow();
    PasswordDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.hideRememberControls();
    dialog.setExplanation(QString());
    dialog.passwordEdit()->setText(password);
    // setText emits no textChanged when the text stays the same, as with an empty password, so the
    // rule is run once by hand.
    dialog.PasswordEdChange();
    // With the prefill selected, typing replaces it and Enter confirms it.
    dialog.passwordEdit()->selectAll();
    dialog.passwordEdit()->setFocus();
    // The size must be final here: at 289 by 90 the corner lies 144 left of and 45 above the
    // owner's centre.
    if (owner)
        dialog.move(owner->geometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    // On any other result `password` keeps the caller's value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = dialog.passwordEdit()->text();
    return true;
}

}  // namespace kivo
