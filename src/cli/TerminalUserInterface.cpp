/*
 * Answers prompts for a login, password or data password from an environment variable, a
 * remembered value or the terminal, in that order. One used flag per kind of answer is shared by
 * fillLoginState and the input methods, so a value already given before an open is not offered
 * again when the core then asks. setVariables clears what was remembered, so setRemembered has to
 * follow it. The terminal is reached through two replaceable functions; the standard ones poll
 * standard input, so that a signal can end the wait.
 */
#include "cli/TerminalUserInterface.h"

#include "cli/CancelSignals.h"
#include "db/SessionState.h"
#include "shell/SecretWipe.h"
#include "shell/Status.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <string>

namespace kivo::cli {

namespace {

// One buffered stream serves the whole process. Text is sure to be visible only after a flush, so
// prompts and messages end with Qt::flush; the title in inputLogin goes out with the prompt after
// it.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Switches the terminal's echo off, discarding what was typed ahead, and back on however the read
// ends.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            // Only the copy is changed, so saved_ keeps the exact settings to put back.
            termios quiet = saved_;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // active_ stays false when standard input is no terminal or the switch fails; the
            // destructor then leaves the settings alone.
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        // TCSANOW: an answer typed ahead for the next question is kept.
        if (active_)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// Reads one line from standard input without buffering past it (a line typed ahead for the next
// question stays for it), polling so that a cancelling signal ends the wait. False at the end of
// input before a line, or when a signal cancelled the read.
bool readStandardInputLine(std::string& line) {
    line.clear();
    for (;;) {
        // Tested at the start of each round. The poll below waits at most 100 ms, and both a
        // timeout and an interrupted call come back here, so a signal is noticed within about a
        // tenth of a second even when nothing is typed.
        if (CancelSignals::received())
            return false;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input or a read error. Characters already read still count as a line: "abc"
        // without a newline gives true, while no characters at all gives false.
        if (got <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line.push_back(c);
    }
}

QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

PromptVariables PromptVariables::withSuffix(const QString& suffix) {
    return PromptVariables{"KIVOSYNC_LOGIN" + suffix, "KIVOSYNC_PASSWORD" + suffix, "KIVOSYNC_DATA_PASSWORD" + suffix};
}

TerminalUserInterface::Terminal TerminalUserInterface::standardTerminal() {
    Terminal terminal;
    terminal.available = [] { return isatty(STDIN_FILENO) == 1; };
    terminal.readLine = [](const QString& prompt, bool secret, QString& line) {
        std::string input;
        bool ok = false;
        {
            // Echo goes off before the prompt shows, so that whatever is typed once the prompt is
            // visible is read, never flushed away by the switch.
            std::unique_ptr<EchoOff> echo = secret ? std::make_unique<EchoOff>() : nullptr;
            err() << prompt << Qt::flush;
            ok = readStandardInputLine(input);
        }
        if (secret || !ok)
            err() << "\n" << Qt::flush;  // the typed Enter was not echoed, or none came
        // A prompt ended by a signal cancels the work it belongs to at once, not at the next
        // progress report: the question's answer does not decide anything any more.
        if (!ok && CancelSignals::take())
            CancelBtnClick();
        // The line is filled in even when the read failed, for example with the two characters
        // typed before a signal came, so callers must look at the result before using it.
        line = QString::fromLocal8Bit(input);
        wipe(input);
        return ok;
    };
    return terminal;
}

TerminalUserInterface::TerminalUserInterface(PromptVariables variables)
    : TerminalUserInterface(std::move(variables), standardTerminal()) {}

TerminalUserInterface::TerminalUserInterface(PromptVariables variables, Terminal terminal)
    : variables_(std::move(variables)), terminal_(std::move(terminal)) {}

void TerminalUserInterface::setVariables(PromptVariables variables) {
    variables_ = std::move(variables);
    setRemembered({});
}

// The old secrets are wiped before the assignment replaces the strings that hold them. Resetting
// the used flags lets the environment variables answer once more as well, since a variable and its
// remembered value share one flag.
void TerminalUserInterface::setRemembered(RememberedAnswers answers) {
    wipe(remembered_.password);
    wipe(remembered_.dataPassword);
    remembered_ = std::move(answers);
    loginUsed_ = passwordUsed_ = dataPasswordUsed_ = false;
    loginRemembered_ = passwordRemembered_ = dataPasswordRemembered_ = false;
}

// Taking the answers here means that a later inputLogin or inputPassword finds them used. With a
// wrong password in the variable, the open fails, the core asks, and the prompt goes straight to
// the terminal instead of giving the same password again.
void TerminalUserInterface::fillLoginState(TLoginState& state) {
    QString value;
    if (takeAnswer(variables_.login, remembered_.login, loginUsed_, loginRemembered_, value))
        state.DBLogin = value;
    if (takeAnswer(variables_.password, remembered_.password, passwordUsed_, passwordRemembered_, value))
        state.DBPassword = value;
    if (takeAnswer(variables_.dataPassword, remembered_.dataPassword, dataPasswordUsed_, dataPasswordRemembered_,
                   value))
        state.DBDataPassword = value;
    wipe(value);
}

// When it returns false, neither `value` nor `fromMemory` is touched, so `fromMemory` still tells
// where the earlier, refused answer came from; the error texts of the input methods depend on
// that.
bool TerminalUserInterface::takeAnswer(const QString& variable, const QString& remembered, bool& used, bool& fromMemory,
                                       QString& value) {
    if (used)
        return false;
    // A variable that is set but empty still answers, with an empty string, and the remembered
    // value is then passed over.
    if (!variable.isEmpty() && qEnvironmentVariableIsSet(variable.toLocal8Bit().constData())) {
        value = qEnvironmentVariable(variable.toLocal8Bit().constData());
        fromMemory = false;
    } else if (!remembered.isEmpty()) {
        value = remembered;
        fromMemory = true;
    } else {
        return false;
    }
    used = true;
    return true;
}

// Nothing is printed here; the text reaches the user only through whoever reads errors().
void TerminalUserInterface::unanswered(const QString& problem) {
    errors_ << problem;
}

// Starts with a comma because it is inserted directly after the variable name in the error text.
QString TerminalUserInterface::rememberHint() const {
    return remembered_.remedy.isEmpty()
               ? QString()
               : QStringLiteral(", remember it with '%1' on a terminal").arg(remembered_.remedy);
}

MessageResult TerminalUserInterface::showMessage(const QString& caption, const QString& text, MessageIcon icon,
                                                 MessageButtons buttons) {
    err() << "kivosync-cli: " << (caption.isEmpty() ? QString() : caption + ": ") << oneLine(text) << "\n" << Qt::flush;
    // Recorded before the early returns below, so an error with only an OK button is kept too.
    if (icon == MessageIcon::Error)
        errors_ << text;
    if (buttons == MessageButtons::Ok)
        return MessageResult::Ok;
    const bool yesNo = buttons == MessageButtons::YesNo;
    if (yesNo && answerYes_) {
        err() << "kivosync-cli: answered yes (--yes)\n" << Qt::flush;
        return MessageResult::Yes;
    }
    // Without a terminal, or when the read fails, the answer is the declining one: No or Cancel.
    QString answer;
    if (!terminal_.available || !terminal_.available() ||
        !terminal_.readLine(yesNo ? "[y/n] " : "[o]k / [c]ancel: ", /*secret=*/false, answer))
        return yesNo ? MessageResult::No : MessageResult::Cancel;
    // Only the first letter counts, in either case: " Yes" gives Yes, and an empty line gives No.
    // For OK/Cancel, "OK" gives Ok and "yes" gives Cancel.
    answer = answer.trimmed().toLower();
    if (yesNo)
        return answer.startsWith('y') ? MessageResult::Yes : MessageResult::No;
    return answer.startsWith('o') ? MessageResult::Ok : MessageResult::Cancel;
}

bool TerminalUserInterface::inputLogin(const QString& caption, const QString& groupCaption, QString& login,
                                       QString& password, bool& remember) {
    QString fromLogin;
    QString fromPassword;
    // The login is taken first but does not complete the prompt by itself. With only the login
    // variable set, the login question below is skipped and just the password is asked for.
    const bool haveLogin = takeAnswer(variables_.login, remembered_.login, loginUsed_, loginRemembered_, fromLogin);
    if (takeAnswer(variables_.password, remembered_.password, passwordUsed_, passwordRemembered_, fromPassword)) {
        if (haveLogin)
            login = fromLogin;
        password = fromPassword;
        wipe(fromPassword);
        remember = false;
        return true;
    }
    if (!terminal_.available || !terminal_.available()) {
        // The two flags choose the reason: a remembered password was refused, one from the
        // variables was refused, or none was ever there.
        if (passwordUsed_ && passwordRemembered_)
            unanswered(QStringLiteral("the remembered server password was not accepted, and there is no terminal "
                                      "to ask (remember another with '%1' on a terminal)")
                           .arg(remembered_.remedy));
        else if (passwordUsed_)
            unanswered(QStringLiteral("the server login from %1 / %2 was not accepted, and there is no terminal to "
                                      "ask")
                           .arg(variables_.login, variables_.password));
        else
            unanswered(QStringLiteral("a server password is needed; set %1 (and %2)%3, or run on a terminal")
                           .arg(variables_.password, variables_.login, rememberHint()));
        return false;
    }
    const QString title = caption.isEmpty() ? oneLine(groupCaption) : caption;
    if (!title.isEmpty())
        err() << title << "\n";
    // The caller's login is the default shown in brackets; an empty line keeps it.
    QString typedLogin = haveLogin ? fromLogin : login;
    if (!haveLogin) {
        QString line;
        const QString prompt = login.isEmpty() ? QString("Login: ") : QString("Login [%1]: ").arg(login);
        if (!terminal_.readLine(prompt, /*secret=*/false, line))
            return false;
        if (!line.trimmed().isEmpty())
            typedLogin = line.trimmed();
    }
    QString typedPassword;
    if (!terminal_.readLine("Password: ", /*secret=*/true, typedPassword))
        return false;
    // An empty login or password counts as cancelling. The caller's strings are assigned only
    // after this test, so a cancelled prompt leaves them as they were.
    if (typedLogin.isEmpty() || typedPassword.isEmpty())
        return false;
    login = typedLogin;
    password = typedPassword;
    wipe(typedPassword);
    remember = false;
    return true;
}

// Follows the same path as inputLogin for a single secret: the variable, the remembered value,
// then the terminal. An empty typed line cancels, and `password` is changed only on success.
bool TerminalUserInterface::inputPassword(QString& password, const QString& caption) {
    QString fromVariable;
    if (takeAnswer(variables_.dataPassword, remembered_.dataPassword, dataPasswordUsed_, dataPasswordRemembered_,
                   fromVariable)) {
        password = fromVariable;
        wipe(fromVariable);
        return true;
    }
    if (!terminal_.available || !terminal_.available()) {
        // `caption` names the database here. Passing both values to one arg() call fills the
        // places in a single pass, so a "%2" inside the caption is not taken for a place.
        if (dataPasswordUsed_ && dataPasswordRemembered_)
            unanswered(QStringLiteral("the remembered data password does not open %1, and there is no terminal to "
                                      "ask (remember another with '%2' on a terminal)")
                           .arg(caption, remembered_.remedy));
        else if (dataPasswordUsed_)
            unanswered(QStringLiteral("the data password from %1 does not open %2, and there is no terminal to ask")
                           .arg(variables_.dataPassword, caption));
        else
            unanswered(QStringLiteral("%1 is encrypted; set %2 to its data password%3, or run on a terminal")
                           .arg(caption, variables_.dataPassword, rememberHint()));
        return false;
    }
    QString typed;
    if (!terminal_.readLine(QString("Data password for %1: ").arg(caption), /*secret=*/true, typed) || typed.isEmpty())
        return false;
    password = typed;
    wipe(typed);
    return true;
}

}  // namespace kivo::cli
