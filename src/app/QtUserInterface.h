#pragma once
// The desktop program's answers to the core's questions: message boxes with translated buttons,
// and the login and password dialogs.
//
// Install with setUserInterface(&ui) once the QApplication and the main window exist. Main
// thread only. The main window is not owned; it may be destroyed first.

#include "shell/UserInterface.h"

#include <QPointer>

class QWidget;

namespace kivo {

class QtUserInterface final : public UserInterface {
public:
    explicit QtUserInterface(QWidget* mainWindow = nullptr);

    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    MessageResult showMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override;
    bool inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                    bool& remember) override;
    bool inputPassword(QString& password, const QString& caption) override;
    bool mainWindowVisible() const override;

private:
    QPointer<QWidget> mainWindow_;
};

}  // namespace kivo
