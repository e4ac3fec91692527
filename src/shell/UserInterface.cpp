#include "shell/UserInterface.h"

namespace kivo {

namespace {

// Used while nothing else is installed (library code run without a front end): shows nothing,
// declines every question and cancels every prompt, so no open or run goes ahead on a guess.
class SilentUserInterface final : public UserInterface {
public:
    MessageResult showMessage(const QString&, const QString&, MessageIcon, MessageButtons buttons) override {
        switch (buttons) {
            case MessageButtons::Ok:
                return MessageResult::Ok;
            case MessageButtons::OkCancel:
                return MessageResult::Cancel;
            case MessageButtons::YesNo:
                return MessageResult::No;
        }
        return MessageResult::Cancel;
    }
    bool inputLogin(const QString&, const QString&, QString&, QString&, bool&) override { return false; }
    bool inputPassword(QString&, const QString&) override { return false; }
    bool mainWindowVisible() const override { return false; }
};

SilentUserInterface& silent() {
    static SilentUserInterface instance;
    return instance;
}

UserInterface* installed = nullptr;

}  // namespace

UserInterface& userInterface() {
    return installed ? *installed : silent();
}

void setUserInterface(UserInterface* ui) {
    installed = ui;
}

}  // namespace kivo
