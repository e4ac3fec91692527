#pragma once
// The command line's answers to the core's questions. Prompts are answered from environment
// variables, else from what a named pair remembers (`setRemembered`), or, when standard input is
// a terminal, typed (passwords without echo). With none of them, a prompt is cancelled and its
// error (`errors`) says which variable to set, and how to remember the secret for a named pair.
// Messages go to standard error.
//
// Each variable answers once, and so does each remembered value: a prompt that comes again (the
// core asks again after a wrong entry) goes to the terminal, or is cancelled, so a wrong password
// in the environment or the keyring cannot loop.
// Secrets are held only in the strings handed to the caller and are never printed; what was typed
// is wiped once handed over. A cancelling signal (cli/CancelSignals.h) ends a prompt that waits
// for input, as if the input had ended.
//
// Main thread only.

#include "shell/UserInterface.h"

namespace kivo {
struct TLoginState;
}

#include <QString>
#include <QStringList>
#include <functional>

namespace kivo::cli {

// The names of the variables that answer the prompts of one database.
struct PromptVariables {
    QString login;         // e.g. "KIVOSYNC_LOGIN"
    QString password;      // e.g. "KIVOSYNC_PASSWORD"
    QString dataPassword;  // e.g. "KIVOSYNC_DATA_PASSWORD"

    // "KIVOSYNC_LOGIN" + suffix, …: suffix "" for a single database, "1" or "2" for a side.
    static PromptVariables withSuffix(const QString& suffix);
};

// What a named pair gives for one database: the login its file names and the secrets remembered
// for it (sync/PairSecrets.h); empty values give nothing. `remedy` is the command that remembers
// a missing secret ("kivosync-cli pair remember laptop"), for the error without a terminal.
struct RememberedAnswers {
    QString login;
    QString password;
    QString dataPassword;
    QString remedy;
};

class TerminalUserInterface final : public UserInterface {
public:
    // Reads the terminal through `terminal` (tests replace it); by default standard input when it
    // is a terminal.
    struct Terminal {
        std::function<bool()> available;
        // Shows the prompt and reads one line; echo off for secrets. False at end of input.
        std::function<bool(const QString& prompt, bool secret, QString& line)> readLine;
    };

    explicit TerminalUserInterface(PromptVariables variables);
    TerminalUserInterface(PromptVariables variables, Terminal terminal);

    // Switches to another set of variables (the sync command opens side 1, then side 2); each
    // variable of the new set answers once again. What was remembered for the side before is
    // forgotten.
    void setVariables(PromptVariables variables);
    // What a named pair gives for the database of the current variables, after them.
    void setRemembered(RememberedAnswers answers);
    const PromptVariables& variables() const { return variables_; }

    // Answers every yes/no question Yes without asking (sync --yes), saying so on standard error.
    // Nothing else changes: passwords and OK/Cancel requests (make room, try again) are asked as
    // ever, and cancelled without a terminal.
    void setAnswerYes(bool answerYes) { answerYes_ = answerYes; }

    // Puts the login, password and data password found in the variables (or remembered) into
    // `state` (DBLogin, DBPassword, DBDataPassword) before an open, so that nothing is asked when
    // they are right. What neither gives leaves its field alone. Each one counts as used.
    void fillLoginState(TLoginState& state);

    MessageResult showMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override;
    bool inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                    bool& remember) override;
    bool inputPassword(QString& password, const QString& caption) override;
    // Connection errors are always worth telling on the command line.
    bool mainWindowVisible() const override { return true; }

    // The texts of the error messages shown so far, and of the prompts that could not be answered
    // without a terminal, in order (for the reason of a failure and a JSON report).
    const QStringList& errors() const { return errors_; }

    static Terminal standardTerminal();

private:
    // The variable's value when it is set, else the remembered one when there is one; nothing once
    // `used`. `fromMemory` tells which answered.
    bool takeAnswer(const QString& variable, const QString& remembered, bool& used, bool& fromMemory, QString& value);
    // A prompt that cannot be answered: its reason among the errors.
    void unanswered(const QString& problem);
    // ", remember it with 'kivosync-cli pair remember laptop' on a terminal" or "".
    QString rememberHint() const;

    PromptVariables variables_;
    Terminal terminal_;
    RememberedAnswers remembered_;
    bool loginUsed_ = false;
    bool passwordUsed_ = false;
    bool dataPasswordUsed_ = false;
    bool loginRemembered_ = false;
    bool passwordRemembered_ = false;
    bool dataPasswordRemembered_ = false;
    bool answerYes_ = false;
    QStringList errors_;
};

}  // namespace kivo::cli
