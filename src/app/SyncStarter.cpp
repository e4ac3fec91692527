#include "app/SyncStarter.h"

#include "app/AppTexts.h"
#include "app/DatabaseSide.h"
#include "db/SessionState.h"
#include "db/TDatabase.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/UserInterface.h"
#include "sync/RunLog.h"
#include "sync/SyncSession.h"

#include <exception>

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

void showError(const QString& text) {
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), text, MessageIcon::Error, MessageButtons::Ok);
}

// Opens one side from `fileName` as its entries describe it. On success the side's histories are
// updated and a database restored from a backup is named in `side` from now on.
bool openSide(TDatabase& database, TDatabaseSettings& side, QString& fileName) {
    TLoginState& login = loginState();
    if (side.DBType == 0) {
        login.DBDataPassword = side.LocPass;
    } else {
        login.DBLogin = side.NetLogin;
        login.DBPassword = side.NetPass;
        login.DBDataPassword = side.NetDataPass;
    }
    const QString asked = fileName;
    if (!database.Open(fileName))
        return false;
    if (side.DBType == 0)
        side.LocDBFile = fileName;
    else if (fileName != asked)
        side.NetFile = DatabaseDescriptor(fileName).path();
    rememberOpenedDatabase(side, Settings());
    return true;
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
    // Synchronising a database with itself could only pair items crosswise: refused before
    // anything is opened (and, once both are open, by their connections).
    if (TSyncSession::NameOneLocalFile(databaseDescriptor(first), databaseDescriptor(second))) {
        showError(appText(LangText::SameDatabase).arg(first.LocDBFile));
        return TSyncOutcome::NotStarted;
    }

    TSyncSession session;
    try {
        const auto opener = [](TDatabaseSettings& side) {
            return [&side](TDatabase& database, QString& fileName) { return openSide(database, side, fileName); };
        };
        if (!session.open(TSyncSide::DB1, databaseDescriptor(first), opener(first)) ||
            !session.open(TSyncSide::DB2, databaseDescriptor(second), opener(second)))
            return TSyncOutcome::NotStarted;
        if (session.sameDatabase()) {
            showError(appText(LangText::SameDatabase).arg(databaseDescriptor(first).text()));
            return TSyncOutcome::NotStarted;
        }
    } catch (const std::exception& error) {
        // Open has closed the database it failed on, the session the other one; nothing was written.
        showError(errorText(error));
        return TSyncOutcome::NotStarted;
    }

    session.run(direction, options, preview, QString());
    TSyncSummary& summary = session.summary();
    const bool failed = summary.outcome == TSyncOutcome::Failed;
    if (!failed)
        summary.outcome = summary.outcome == TSyncOutcome::Cancelled || session.cancelPressed()
                              ? TSyncOutcome::Cancelled
                              : TSyncOutcome::Finished;
    session.finish();
    summary_ = summary;
    items_ = std::move(session.items());
    logRun_ = session.log() ? session.log()->runId() : QString();
    logProblem_ = session.log() ? session.log()->problem() : QString();

    // An error is shown in place of the outcome message; a preview's summary says itself what it
    // is; a run's outcome is told first.
    if (failed)
        showError(summary_.error);
    else if (!preview)
        userInterface().showMessage(
            GetLangStr(LangText::InformationCaption),
            GetLangStr(summary_.outcome == TSyncOutcome::Cancelled ? LangText::SyncCancelled : LangText::SyncFinished),
            MessageIcon::Information, MessageButtons::Ok);
    if (showSummary_)
        showSummary_(summary_);
    return summary_.outcome;
}

}  // namespace kivo
