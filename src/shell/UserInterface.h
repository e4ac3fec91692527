#pragma once
// How the core asks the person at the machine: message boxes and the login and password prompts.
// The core never shows a window itself; the desktop program installs Qt dialogs, the command-line
// program answers from the environment or the terminal, the tests install scripted answers.
//
// Thread: main thread only. The installed object is not owned; it must outlive its installation.

#include <QString>

namespace kivo {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A message box; caption and text are already-translated language strings.
    virtual MessageResult showMessage(const QString& caption, const QString& text, MessageIcon icon,
                                      MessageButtons buttons) = 0;
    // The server login prompt. On true, login, password and remember hold the entries.
    virtual bool inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                            bool& remember) = 0;
    // The data password prompt, prefilled with `password`. On true, password holds the entry.
    virtual bool inputPassword(QString& password, const QString& caption) = 0;
    // Whether the main window is on screen (some connection errors are only shown then).
    virtual bool mainWindowVisible() const = 0;
};

// The installed interface; a silent one that cancels every prompt and answers Cancel/No when none is.
UserInterface& userInterface();
// Installs `ui` (nullptr restores the silent one).
void setUserInterface(UserInterface* ui);

}  // namespace kivo
