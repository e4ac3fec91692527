/*
 * Wraps Qt's event delivery so that an exception from a handler is caught before it can pass into
 * Qt's event loop, then shown and answered with false.
 */
#include "app/KivoApplication.h"

#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/UserInterface.h"

#include <exception>

namespace kivo {

bool deliverGuarded(const std::function<bool()>& deliver) {
    QString message;
    try {
        return deliver();
    } catch (...) {
        // Fetched here because the exception is current only inside the handler.
        message = currentErrorText();
    }
    // Shown after the handler has ended, so the exception is already released while the message is
    // up.
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), message, MessageIcon::Error, MessageButtons::Ok);
    return false;
}

KivoApplication::KivoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KivoApplication::notify(QObject* receiver, QEvent* event) {
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

}  // namespace kivo
