#include "cli/CliCommand.h"

#include "cli/TerminalScope.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/ProgramVersion.h"
#include "shell/Settings.h"

#include <QJsonDocument>
#include <QTextStream>

namespace kivo::cli {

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

bool openDatabase(TDatabase& db, QString& fileName, const QString& label, const PromptVariables& variables,
                  TerminalScope& terminal, QString& reason) {
    const QString descriptor = fileName;
    TerminalUserInterface& ui = terminal.ui();
    ui.setVariables(variables);
    TLoginState& state = loginState();
    state.DBLogin.clear();
    state.forgetSecrets();
    ui.fillLoginState(state);
    const qsizetype errorsBefore = ui.errors().size();
    terminal.show(QString("Opening %1 %2").arg(label, descriptor));
    bool opened = false;
    try {
        opened = db.Open(fileName);
    } catch (...) {
        state.forgetSecrets();
        terminal.hide();
        reason = QString("%1 (%2): %3").arg(label, descriptor, currentErrorText());
        return false;
    }
    state.forgetSecrets();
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
