#pragma once
// A UserInterface for tests: message boxes and prompts are answered from queues filled by the
// test, and everything shown or asked is recorded in order.
//
// When a queue is empty: a message box answers OK for an OK-only box and Cancel/No otherwise; a
// prompt is cancelled. Such unplanned prompts are counted, so a test can check that nothing it
// did not expect was asked. Installs itself on construction and uninstalls on destruction
// (restoring the silent interface). Main thread only.

#include "shell/UserInterface.h"

#include <QString>
#include <QVector>
#include <deque>
#include <optional>

namespace kivo::test {

class ScriptedUserInterface final : public UserInterface {
public:
    struct Message {
        QString caption;
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
    };
    struct LoginPrompt {
        QString caption;
        QString groupCaption;
        QString login;     // as prefilled
        QString password;  // as prefilled
    };
    struct PasswordPrompt {
        QString caption;
        QString password;  // as prefilled
    };
    struct LoginAnswer {
        QString login;
        QString password;
        bool remember = false;
    };
    // One recorded event, in the order things happened.
    enum class Kind { Message, Login, Password };

    ScriptedUserInterface();
    ~ScriptedUserInterface() override;
    ScriptedUserInterface(const ScriptedUserInterface&) = delete;
    ScriptedUserInterface& operator=(const ScriptedUserInterface&) = delete;

    // Answers, used first in first out.
    void answerMessage(MessageResult result) { messageAnswers_.push_back(result); }
    void answerLogin(const QString& login, const QString& password, bool remember = false) {
        loginAnswers_.push_back(LoginAnswer{login, password, remember});
    }
    void cancelLogin() { loginAnswers_.push_back(std::nullopt); }
    void answerPassword(const QString& password) { passwordAnswers_.push_back(password); }
    void cancelPassword() { passwordAnswers_.push_back(std::nullopt); }
    void setMainWindowVisible(bool visible) { mainWindowVisible_ = visible; }

    // What happened.
    const QVector<Message>& messages() const { return messages_; }
    const QVector<LoginPrompt>& loginPrompts() const { return loginPrompts_; }
    const QVector<PasswordPrompt>& passwordPrompts() const { return passwordPrompts_; }
    const QVector<Kind>& events() const { return events_; }
    // Prompts asked after their queue ran empty.
    int unplannedPrompts() const { return unplannedPrompts_; }
    // Answers the test queued that nobody asked for.
    int unusedAnswers() const { return int(messageAnswers_.size() + loginAnswers_.size() + passwordAnswers_.size()); }
    // The texts of every message shown, in order.
    QStringList messageTexts() const;

    MessageResult showMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override;
    bool inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                    bool& remember) override;
    bool inputPassword(QString& password, const QString& caption) override;
    bool mainWindowVisible() const override { return mainWindowVisible_; }

private:
    std::deque<MessageResult> messageAnswers_;
    std::deque<std::optional<LoginAnswer>> loginAnswers_;
    std::deque<std::optional<QString>> passwordAnswers_;
    QVector<Message> messages_;
    QVector<LoginPrompt> loginPrompts_;
    QVector<PasswordPrompt> passwordPrompts_;
    QVector<Kind> events_;
    int unplannedPrompts_ = 0;
    bool mainWindowVisible_ = true;
};

}  // namespace kivo::test
