/*
 * Holds what the command-line program's commands share: reporting an outcome as an exit status,
 * reading server credentials and opening a database. Messages for people go to stderr and the JSON
 * object to stdout, so a script can read one without the other. openDatabase fills the
 * process-wide login state, lets the database code ask its questions through the terminal's
 * interface, and clears the secrets again whether the open returns or throws. The two helper
 * classes before it put a recording interface in between when the caller wants to learn which
 * passwords worked.
 */
#include "cli/CliCommand.h"

#include "cli/TerminalScope.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/ProgramVersion.h"
#include "shell/SecretWipe.h"
#include "shell/Settings.h"
#include "shell/UserInterface.h"
#include "sync/PairSecrets.h"

#include <QJsonDocument>
#include <QTextStream>
#include <optional>

namespace kivo::cli {

// The schema version keeps its minor number in the low four bits and the major above them: 0x21
// would print as 2.1.
QString versionText() {
    return QString("kivosync-cli %1 (database schema %2.%3)")
        .arg(QLatin1String(ProgramVersion))
        .arg(kCurrentDBVersion >> 4)
        .arg(kCurrentDBVersion & 0xF);
}

int usageError(const QString& command, const QString& problem, bool json) {
    const QString prefix = command.isEmpty() ? QString("kivosync-cli") : "kivosync-cli " + command;
    const QString help = command.isEmpty() ? QString("kivosync-cli --help") : "kivosync-cli " + command + " --help";
    QTextStream(stderr) << prefix << ": " << problem << " (see '" << help << "')\n";
    if (json)
        printJson({{"outcome", "failed"}, {"error", problem}});
    return exitUsage;
}

void prepareRuntime() {
    // Messages of the database code (wrong password, refused user, bad file, ...) are language
    // texts; date formats, work days and the run's defaults come from the window's settings.
    InitLang();
    ReadParam();
}

void printJson(const QJsonObject& object) {
    QTextStream out(stdout);
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << "\n";
}

int failed(const QString& reason, bool json) {
    QTextStream(stderr) << "kivosync-cli: " << reason << "\n";
    if (json)
        printJson({{"outcome", "failed"}, {"error", reason}});
    return exitFailed;
}

int cancelled(bool json) {
    QTextStream(stderr) << "kivosync-cli: cancelled\n";
    if (json)
        printJson({{"outcome", "cancelled"}});
    return exitCancelled;
}

// A local database needs no credentials: the call succeeds with both strings cleared, so nothing
// from an earlier call remains. The password is taken exactly as set, because its case and spaces
// may matter.
bool serverCredentials(const DatabaseDescriptor& descriptor, QString& login, QString& password, QString& reason) {
    login.clear();
    password.clear();
    if (descriptor.isLocal())
        return true;
    login = qEnvironmentVariable("KIVOSYNC_LOGIN").trimmed().toUpper();
    password = qEnvironmentVariable("KIVOSYNC_PASSWORD");
    if (login.isEmpty()) {
        reason = "a database on a server needs KIVOSYNC_LOGIN and KIVOSYNC_PASSWORD";
        return false;
    }
    return true;
}

namespace {

// Passes every question on to the terminal's interface and keeps the last data password it gave,
// so that the one that opened a database can be remembered.
class DataPasswordRecorder final : public UserInterface {
public:
    explicit DataPasswordRecorder(UserInterface& inner) : inner_(inner) {}
    ~DataPasswordRecorder() override { wipe(last_); }
    DataPasswordRecorder(const DataPasswordRecorder&) = delete;
    DataPasswordRecorder& operator=(const DataPasswordRecorder&) = delete;

    MessageResult showMessage(const QString& caption, const QString& text, MessageIcon icon,
                              MessageButtons buttons) override {
        return inner_.showMessage(caption, text, icon, buttons);
    }
    bool inputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password,
                    bool& remember) override {
        return inner_.inputLogin(caption, groupCaption, login, password, remember);
    }
    bool inputPassword(QString& password, const QString& caption) override {
        const bool given = inner_.inputPassword(password, caption);
        // A dismissed prompt keeps the earlier answer. After a wrong first try the next answer
        // replaces it, so the last one is the one that opened the database.
        if (given)
            last_ = password;
        return given;
    }
    bool mainWindowVisible() const override { return inner_.mainWindowVisible(); }

    // The last data password given, if any.
    const QString& last() const { return last_; }

private:
    UserInterface& inner_;
    QString last_;
};

// Installs a user interface for a scope, and the one before it again when the scope ends.
class InterfaceScope {
public:
    // A null `installed` changes nothing here, yet the destructor sets `previous` all the same, so
    // `previous` must be the interface already in place.
    InterfaceScope(UserInterface* installed, UserInterface& previous) : previous_(previous) {
        if (installed)
            setUserInterface(installed);
    }
    ~InterfaceScope() { setUserInterface(&previous_); }
    InterfaceScope(const InterfaceScope&) = delete;
    InterfaceScope& operator=(const InterfaceScope&) = delete;

private:
    UserInterface& previous_;
};

}  // namespace

bool openDatabase(TDatabase& db, QString& fileName, const QString& label, const PromptVariables& variables,
                  TerminalScope& terminal, QString& reason, const RememberedAnswers* remembered,
                  TPairSideSecrets* opening) {
    // Open may change fileName, as when a backup is restored; the messages keep the name the
    // caller gave.
    const QString descriptor = fileName;
    TerminalUserInterface& ui = terminal.ui();
    ui.setVariables(variables);
    if (remembered)
        ui.setRemembered(*remembered);
    TLoginState& state = loginState();
    // Cleared before filling, so that the login and passwords of a database opened earlier are not
    // offered to this one.
    state.DBLogin.clear();
    state.forgetSecrets();
    ui.fillLoginState(state);
    // Kept because an offered data password may open the database without a prompt, and the
    // recorder would then have seen nothing.
    QString offeredDataPassword = opening ? state.DBDataPassword : QString();
    // Marks where this open's errors begin: with 2 before and 3 after, only the third goes into
    // the reason.
    const qsizetype errorsBefore = ui.errors().size();
    terminal.show(QString("Opening %1 %2").arg(label, descriptor));
    bool opened = false;
    {
        std::optional<DataPasswordRecorder> recorder;
        if (opening)
            recorder.emplace(ui);
        // Declared after the recorder and so destroyed before it: the terminal's interface is back
        // in place before the recorder is gone.
        const InterfaceScope scope(recorder ? &*recorder : nullptr, ui);
        try {
            opened = db.Open(fileName);
        } catch (...) {
            state.forgetSecrets();
            wipe(offeredDataPassword);
            terminal.hide();
            reason = QString("%1 (%2): %3").arg(label, descriptor, currentErrorText());
            return false;
        }
        if (opened && opening) {
            // Has to be read before forgetSecrets below clears the login state.
            opening->password = DatabaseDescriptor(fileName).isServer() ? state.CurrentPassword : QString();
            // An answer typed at a prompt wins over the offered password. A database that is not
            // enciphered gets an empty one, even if one was offered, so no needless password is
            // remembered.
            opening->dataPassword =
                db.Enciphered() ? (recorder->last().isEmpty() ? offeredDataPassword : recorder->last()) : QString();
        }
    }
    state.forgetSecrets();
    wipe(offeredDataPassword);
    ui.setRemembered({});
    terminal.hide();
    if (!opened) {
        const QStringList shown = ui.errors().mid(errorsBefore);
        reason = QString("%1 (%2) could not be opened").arg(label, descriptor);
        if (!shown.isEmpty())
            reason += ": " + shown.join(' ');
    }
    return opened;
}

}  // namespace kivo::cli
