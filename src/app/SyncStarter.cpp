#include "app/SyncStarter.h"

#include "app/AppTexts.h"
#include "app/DatabaseSide.h"
#include "db/DatabaseIdentity.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"
#include "shell/UserInterface.h"
#include "sync/RunLog.h"
#include "sync/Synchronization.h"

#include <QFileInfo>
#include <exception>
#include <optional>

namespace kivo {

namespace {

// Marks the attempt as going on for as long as it lasts, however it ends.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

// The passwords handed to the opens are needed only until both databases are connected; they do
// not stay in the process after the attempt.
class LoginSecretsWiper {
public:
    LoginSecretsWiper() = default;
    ~LoginSecretsWiper() { loginState().forgetSecrets(); }
    LoginSecretsWiper(const LoginSecretsWiper&) = delete;
    LoginSecretsWiper& operator=(const LoginSecretsWiper&) = delete;
};

void showError(const QString& text) {
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), text, MessageIcon::Error, MessageButtons::Ok);
}

void closeQuietly(TDatabase& database) {
    try {
        database.Close();
    } catch (const std::exception&) {
        // The connection is gone either way; the run's own outcome is what the user needs to see.
    }
}

// Opens one side as its entries describe it. On success the side's histories are updated and a
// database restored from a backup is named in `side` from now on.
bool openSide(TDatabase& database, TDatabaseSettings& side) {
    TLoginState& login = loginState();
    if (side.DBType == 0) {
        login.DBDataPassword = side.LocPass;
        QString fileName = side.LocDBFile;
        if (!database.Open(fileName))
            return false;
        side.LocDBFile = fileName;
    } else {
        login.DBLogin = side.NetLogin;
        login.DBPassword = side.NetPass;
        login.DBDataPassword = side.NetDataPass;
        const QString descriptor = databaseDescriptor(side);
        QString fileName = descriptor;
        if (!database.Open(fileName))
            return false;
        if (fileName != descriptor)
            side.NetFile = TDB::ExtractDBFileName(fileName);
    }
    rememberOpenedDatabase(side, Settings());
    return true;
}

// Both sides name one local file (perhaps by two spellings of its path, or links). Synchronising a
// database with itself could only pair items crosswise, so the attempt stops before anything is
// opened; once both are open the connections are compared again (SameDatabase), which also covers
// server databases.
bool sameLocalFile(const TDatabaseSettings& first, const TDatabaseSettings& second) {
    return first.DBType == 0 && second.DBType == 0 && SameLocalFile(first.LocDBFile, second.LocDBFile);
}

QString sideName(const TDatabaseSettings& side) {
    return side.DBType == 0 ? side.LocDBFile : databaseDescriptor(side);
}

// How the run log names a side: a local file by its absolute path, a server database by host and
// path (never a login or password).
TRunLog::Database loggedDatabase(TDatabase& database, const TDatabaseSettings& side) {
    const QString name = side.DBType == 0 ? QFileInfo(side.LocDBFile).absoluteFilePath() : databaseDescriptor(side);
    return TRunLog::Database{name, database.idDB(), database.Enciphered()};
}

}  // namespace

SyncStarter::SyncStarter(SummaryViewer showSummary) : showSummary_(std::move(showSummary)) {}

TSyncOptions SyncStarter::optionsFromSettings() {
    return SyncOptionsFromSettings(Settings());
}

TSyncOutcome SyncStarter::start(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                                const TSyncOptions& options) {
    return attempt(first, second, direction, options, /*preview=*/false);
}

TSyncOutcome SyncStarter::preview(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                                  const TSyncOptions& options) {
    return attempt(first, second, direction, options, /*preview=*/true);
}

TSyncOutcome SyncStarter::attempt(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                                  const TSyncOptions& options, bool preview) {
    if (running_ || !isValidDirection(direction))
        return TSyncOutcome::NotStarted;
    const RunningFlag runningFlag(running_);
    const LoginSecretsWiper wiper;
    if (sameLocalFile(first, second)) {
        showError(appText(LangText::SameDatabase).arg(first.LocDBFile));
        return TSyncOutcome::NotStarted;
    }

    TDatabase db1;
    TDatabase db2;
    try {
        if (!openSide(db1, first))
            return TSyncOutcome::NotStarted;
        if (!openSide(db2, second)) {
            closeQuietly(db1);
            return TSyncOutcome::NotStarted;
        }
        if (SameDatabase(db1, db2)) {
            closeQuietly(db1);
            closeQuietly(db2);
            showError(appText(LangText::SameDatabase).arg(sideName(first)));
            return TSyncOutcome::NotStarted;
        }
    } catch (const std::exception& error) {
        // Open has closed the database it failed on; nothing was written.
        closeQuietly(db1);
        closeQuietly(db2);
        showError(errorText(error));
        return TSyncOutcome::NotStarted;
    }

    summary_ = TSyncSummary();
    summary_.direction = direction;
    summary_.preview = preview;
    items_.clear();
    logRun_.clear();
    logProblem_.clear();
    TJournalList items;
    std::optional<TRunLog> log;
    // The log's summary line and what the viewer learns of the log, however the run ended.
    const auto finishLog = [&] {
        if (!log)
            return;
        log->finish(summary_);
        logRun_ = log->runId();
        logProblem_ = log->problem();
    };
    ShowStatus(QString(), 0, /*canCancel=*/true);
    bool cancelled = false;
    try {
        TSyncOutcome outcome;
        if (preview) {
            outcome =
                PreviewSynchronization(db1, db1.rights(), db2, db2.rights(), direction, options, summary_, &items);
        } else {
            log.emplace(loggedDatabase(db1, first), loggedDatabase(db2, second), direction, options);
            outcome = Synchronization(db1, db1.rights(), db2, db2.rights(), direction, options, summary_, &*log);
        }
        cancelled = outcome == TSyncOutcome::Cancelled || StatusCancel();
        HideStatus();
    } catch (const std::exception& error) {
        HideStatus();
        closeQuietly(db1);
        closeQuietly(db2);
        summary_.outcome = TSyncOutcome::Failed;
        summary_.preview = preview;
        if (summary_.error.isEmpty())
            summary_.error = errorText(error);
        finishLog();
        items_ = std::move(items.entries);
        showError(errorText(error));
        if (showSummary_)
            showSummary_(summary_);
        return TSyncOutcome::Failed;
    }
    summary_.outcome = cancelled ? TSyncOutcome::Cancelled : TSyncOutcome::Finished;
    finishLog();
    items_ = std::move(items.entries);

    // A preview's summary says itself what it is; a run's outcome is told first.
    if (!preview)
        userInterface().showMessage(GetLangStr(LangText::InformationCaption),
                                    GetLangStr(cancelled ? LangText::SyncCancelled : LangText::SyncFinished),
                                    MessageIcon::Information, MessageButtons::Ok);
    closeQuietly(db1);
    closeQuietly(db2);
    if (showSummary_)
        showSummary_(summary_);
    return summary_.outcome;
}

}  // namespace kivo
