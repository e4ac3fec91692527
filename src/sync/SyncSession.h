#pragma once
// One synchronisation attempt as both front ends make it (the window's sync and preview buttons,
// "kivosync-cli sync"): both databases opened, one database named twice refused, the run log, the
// progress status, the run or its preview, and both databases closed. The front ends keep what
// differs between them: how they ask for a side's credentials and how they show what happened.
//
//  1. `NameOneLocalFile`, before anything is opened: two local descriptors of one file (through
//     any spelling of its path, or links) could only pair items crosswise.
//  2. `open` each side through the front end's opener, which puts that side's login into the
//     login state and calls TDatabase::Open (it may ask, and it reports a refusal itself). A side
//     that does not open, or whose opener throws, closes both databases: nothing was written.
//     Before the opener runs, the database is locked for the session (shell/RunLock.h, under
//     DatabaseLockName): while another run, of this program or the window, works on it, `open`
//     throws ERunBusy at once. A lock that cannot be made at all (a state folder that cannot be
//     written) does not stop the run; `lockProblem` says why. The locks go when the session
//     finishes.
//  3. `sameDatabase`: both connections reach one database (db/DatabaseIdentity.h, which also
//     covers server databases): both are closed and the front end refuses the attempt.
//  4. `run`: a real run first opens its log (sync/RunLog.h, each database named as it was opened,
//     a restored backup by its new database), then the progress status is shown (the given title,
//     no step count, a cancel button), Synchronization or PreviewSynchronization runs and the
//     status is hidden. An error of the run is not passed on: the summary says Failed and holds
//     its text.
//  5. `finish`: both databases are closed and the log gets its summary line (the summary as the
//     front end left it).
//
// Every way out closes both databases: the destructor closes what is still open (and finishes a
// log that was not finished). The passwords of the login state are forgotten when the session
// ends.
//
// A run of a named pair (sync/NamedPairs.h, `setPair`) is named so in its log, and an attempt of
// one that ended before its run is logged too (`logFailure`), so that the outcome of every
// scheduled run is in the run log.
//
// Errors: `open` and `sameDatabase` pass on what the lock, the opener and SameDatabase throw
// (ERunBusy, EKivoError, EDatabaseError) after closing both databases; `run`, `finish` and
// `logFailure` never throw. Thread: the main
// thread (openers may show prompts).

#include "db/DatabaseDescriptor.h"
#include "db/TDatabase.h"
#include "shell/RunLock.h"
#include "sync/RunLog.h"
#include "sync/SyncDirection.h"
#include "sync/SyncJournal.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kivo {

class TSyncSession {
public:
    // Opens `database` from `fileName` the front end's way; true when it is open. `fileName` is
    // replaced by the restored database's name when a backup file was restored.
    using Opener = std::function<bool(TDatabase& database, QString& fileName)>;

    TSyncSession() = default;
    ~TSyncSession();
    TSyncSession(const TSyncSession&) = delete;
    TSyncSession& operator=(const TSyncSession&) = delete;

    // Both name one local file that exists.
    static bool NameOneLocalFile(const DatabaseDescriptor& a, const DatabaseDescriptor& b);
    // The name of the lock of a database: "database-" and a digest of where it is (a local file by
    // its real path, through any spelling or link; a server database by server and path).
    static QString DatabaseLockName(const DatabaseDescriptor& descriptor);

    // The runs are those of the named pair `name` ("" for none).
    void setPair(const QString& name) { pair_ = name; }

    // Opens `side` from `descriptor` with `opener`. False (both databases closed) when it did not
    // open.
    [[nodiscard]] bool open(TSyncSide side, const DatabaseDescriptor& descriptor, const Opener& opener);
    // Why a database could not be locked (the run goes on without the lock), or "".
    const QString& lockProblem() const { return lockProblem_; }
    // The descriptor `side` was opened by: a restored backup's new database.
    const DatabaseDescriptor& opened(TSyncSide side) const { return opened_[sideIndex(side)]; }
    TDatabase& database(TSyncSide side) { return databases_[sideIndex(side)]; }
    // Both open connections reach one database; both are then closed.
    [[nodiscard]] bool sameDatabase();

    // Also tells every entry of the coming runs to `listener` (sync --verbose prints them), after
    // the session's own journal (the log, or the preview's items) has it; nullptr for none. It
    // must outlive the runs and, like every journal, not throw.
    void setListener(TSyncJournal* listener) { listener_ = listener; }

    // Runs (or previews) the synchronisation of the two open databases; how it ended.
    TSyncOutcome run(TSyncDirection direction, const TSyncOptions& options, bool preview, const QString& statusTitle);
    // Closes both databases, finishes the log with the summary and drops the locks.
    void finish();
    // Logs an attempt that ended before its run, with the databases as they were named: a log
    // without writes whose summary says Failed with `reason` (the summary of the session).
    void logFailure(const DatabaseDescriptor& db1, const DatabaseDescriptor& db2, TSyncDirection direction,
                    const TSyncOptions& options, const QString& reason);

    TSyncSummary& summary() { return summary_; }
    const TSyncSummary& summary() const { return summary_; }
    // The cancel button of the status had been pressed when the run ended (also after its last
    // step, too late to stop anything).
    bool cancelPressed() const { return cancelPressed_; }
    // The items of a preview, as the run would write them.
    std::vector<TJournalEntry>& items() { return items_.entries; }
    // The log of a real run; nullptr for a preview and before a run.
    const TRunLog* log() const { return log_ ? &*log_ : nullptr; }

private:
    void closeBoth() noexcept;
    TRunLog::Database loggedDatabase(TSyncSide side);

    std::array<TDatabase, 2> databases_;
    std::array<DatabaseDescriptor, 2> opened_;
    std::array<TRunLock, 2> locks_;
    std::array<QString, 2> lockNames_;
    QString lockProblem_;
    QString pair_;
    TSyncSummary summary_;
    TJournalList items_;
    std::optional<TRunLog> log_;
    bool logFinished_ = false;
    bool cancelPressed_ = false;
    TSyncJournal* listener_ = nullptr;
};

}  // namespace kivo
