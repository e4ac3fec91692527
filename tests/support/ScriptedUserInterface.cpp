/*
 * Stands in for the user by answering boxes and prompts from queues. Each call first records what
 * was asked, then takes the front answer of its queue or falls back to a default. The object
 * registers itself as the current interface, so creating it is enough to redirect the calls.
 */
#include "ScriptedUserInterface.h"

#include <QStringList>

namespace kivo::test {

ScriptedUserInterface::ScriptedUserInterface() {
    setUserInterface(this);
}

ScriptedUserInterface::~ScriptedUserInterface() {
    // A later instance may have taken over; it must stay installed.
    if (&userInterface() == this)
        setUserInterface(nullptr);
}

QStringList ScriptedUserInterface::messageTexts() const {
    QStringList texts;
    for (const Message& m : messages_)
        texts << m.text;
    return texts;
}

MessageResult ScriptedUserInterface::showMessage(const QString& caption, const QString& text, MessageIcon icon,
                                                 MessageButtons buttons) {
    messages_.push_back(Message{caption, text, icon, buttons});
    events_.push_back(Kind::Message);
    // A queued answer is returned as it is, without checking that the box has that button.
    if (!messageAnswers_.empty()) {
        const MessageResult answer = messageAnswers_.front();
        messageAnswers_.pop_front();
        return answer;
    }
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

bool ScriptedUserInterface::inputLogin(const QString& caption, const QString& groupCaption, QString& login,
                                       QString& password, bool& remember) {
    // Recorded before the answer overwrites login and password, so the prefilled values are kept.
    loginPrompts_.push_back(LoginPrompt{caption, groupCaption, login, password});
    events_.push_back(Kind::Login);
    if (loginAnswers_.empty()) {
        ++unplannedPrompts_;
        return false;
    }
    // An empty optional is a cancel the test planned: it is not counted as unplanned, and the
    // caller's variables stay unchanged.
    const std::optional<LoginAnswer> answer = loginAnswers_.front();
    loginAnswers_.pop_front();
    if (!answer)
        return false;
    login = answer->login;
    password = answer->password;
    remember = answer->remember;
    return true;
}

bool ScriptedUserInterface::inputPassword(QString& password, const QString& caption) {
    passwordPrompts_.push_back(PasswordPrompt{caption, password});
    events_.push_back(Kind::Password);
    if (passwordAnswers_.empty()) {
        ++unplannedPrompts_;
        return false;
    }
    const std::optional<QString> answer = passwordAnswers_.front();
    passwordAnswers_.pop_front();
    if (!answer)
        return false;
    password = *answer;
    return true;
}

}  // namespace kivo::test
