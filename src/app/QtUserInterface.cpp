/*
 * Answers the core's questions by running modal Qt dialogs and translating their results back into
 * the core's own types. showMessage builds its box on each call, while the login and password
 * questions are forwarded to free functions. The one piece of state is a guarded pointer to the
 * main window, which turns null when that window is destroyed, so each use has to cope with null.
 */
#include "app/QtUserInterface.h"

#include "app/LoginDialog.h"
#include "app/PasswordDialog.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace kivo {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
    }
    // Reached just for a value outside the enumeration.
    return QMessageBox::NoIcon;
}

// The language's button text, or Qt's own when the language has none.
void translateButton(QMessageBox& box, QMessageBox::StandardButton which, const QString& text) {
    // A box returns null for a button it does not have, so the caller can go through all four
    // buttons whatever the set.
    if (QAbstractButton* button = box.button(which); button && !text.isEmpty())
        button->setText(text);
}

}  // namespace

QtUserInterface::QtUserInterface(QWidget* mainWindow) : mainWindow_(mainWindow) {}

MessageResult QtUserInterface::showMessage(const QString& caption, const QString& text, MessageIcon icon,
                                           MessageButtons buttons) {
    QString shown = text;
    // Carriage returns become newlines, so "a\rb" shows on two lines.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // The active window comes first, so a message raised from an open dialog appears over that
    // dialog. With neither window the box has no parent.
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow_.data();
    QMessageBox box(boxIcon(icon), caption, shown, QMessageBox::NoButton, parent);
    switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    // Translation has to follow setStandardButtons, which creates the buttons.
    translateButton(box, QMessageBox::Ok, GetLangStr(LangText::Ok));
    translateButton(box, QMessageBox::Cancel, GetLangStr(LangText::Cancel));
    // One language text holds both captions: part 0 is Yes, part 1 is No.
    translateButton(box, QMessageBox::Yes, GetLangSubStr(LangText::YesNo, 0));
    translateButton(box, QMessageBox::No, GetLangSubStr(LangText::YesNo, 1));
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageResult::Ok;
        case QMessageBox::Yes:
            return MessageResult::Yes;
        case QMessageBox::No:
            return MessageResult::No;
        // A pressed Cancel button has no case of its own and ends here too, giving Cancel for an
        // OkCancel box.
        default:
            // Escape or the close button.
            return buttons == MessageButtons::YesNo ? MessageResult::No
                   : buttons == MessageButtons::Ok  ? MessageResult::Ok
                                                    : MessageResult::Cancel;
    }
}

bool QtUserInterface::inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                                 bool& remember) {
    return InputLogin(caption, groupCaption, login, password, remember);
}

bool QtUserInterface::inputPassword(QString& password, const QString& caption) {
    return InputPassword(password, caption);
}

bool QtUserInterface::mainWindowVisible() const {
    // The null test covers both a window that was never set and one already destroyed.
    return mainWindow_ && mainWindow_->isVisible();
}

}  // namespace kivo
