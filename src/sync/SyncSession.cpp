/*
 * Takes one attempt from locking and opening two databases to the finished log. Each open takes
 * the lock before the opener runs, and a failure on either side closes both databases. A run fills
 * the summary and either the log or the preview's item list, and turns an exception into a Failed
 * outcome. Finishing can be repeated: the flag logFinished_ keeps the summary line from being
 * written twice, so the destructor can finish whatever the front end left open.
 */
#include "sync/SyncSession.h"

#include "db/DatabaseIdentity.h"
#include "db/SessionState.h"
#include "shell/ErrorText.h"
#include "shell/Status.h"
#include "sync/Synchronization.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace kivo {

TSyncSession::~TSyncSession() {
    finish();
    // The passwords handed to the opens were needed only until both databases were connected.
    loginState().forgetSecrets();
}

bool TSyncSession::NameOneLocalFile(const DatabaseDescriptor& a, const DatabaseDescriptor& b) {
    return a.isLocal() && b.isLocal() && SameLocalFile(a.text(), b.text());
}

// Equal locations must give equal names, or two runs on one database would not exclude each other.
// The server name is therefore lowered, so that "SRV" and "srv" match, while the path keeps its
// case.
QString TSyncSession::DatabaseLockName(const DatabaseDescriptor& descriptor) {
    QString where;
    if (descriptor.isServer()) {
        where = descriptor.server().toLower() + QLatin1Char(':') + descriptor.path();
    } else {
        // Qt gives an empty canonical path for a file that does not exist, so every missing file
        // would share one lock. The cleaned absolute path keeps them apart.
        const QFileInfo file(descriptor.path());
        where = file.exists() ? file.canonicalFilePath() : QDir::cleanPath(file.absoluteFilePath());
    }
    // SHA-256 gives 64 hex digits, of which 32 are kept: with "database-" the name has 41
    // characters and none of the path's separators.
    const QByteArray digest = QCryptographicHash::hash(where.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("database-") + QString::fromLatin1(digest.left(32));
}

bool TSyncSession::open(TSyncSide side, const DatabaseDescriptor& descriptor, const Opener& opener) {
    QString fileName = descriptor.text();
    bool opened = false;
    try {
        const int i = sideIndex(side);
        // Stored before the comparison below. In a new session the other side's name is still
        // empty when the first side opens, so that side takes its lock; a second side with the
        // same name then takes none, since it would meet the session's own lock.
        lockNames_[i] = DatabaseLockName(descriptor);
        // One database named on both sides is refused by its identity once both are open, not as
        // a run of its own.
        if (lockNames_[i] != lockNames_[1 - i]) {
            try {
                locks_[i] = TRunLock::take(lockNames_[i],
                                           QStringLiteral("a synchronisation of %1").arg(descriptor.loggedName()));
            } catch (const ERunBusy&) {
                // Goes on to the outer handler, which closes both databases before the caller sees
                // the error. It must stand before the EKivoError handler, which lets the run
                // continue.
                throw;
            } catch (const EKivoError& error) {
                // A state folder that cannot be written does not stop a run (nor does it stop
                // its log); the front end says that this run is not kept apart from others.
                if (lockProblem_.isEmpty())
                    lockProblem_ = error.message();
            }
        }
        opened = opener(database(side), fileName);
    } catch (...) {
        closeBoth();
        throw;
    }
    if (!opened) {
        closeBoth();
        return false;
    }
    // Built from fileName and not from `descriptor`, because the opener may have put a restored
    // database's name there.
    opened_[sideIndex(side)] = DatabaseDescriptor(fileName);
    return true;
}

bool TSyncSession::sameDatabase() {
    bool same = true;
    try {
        same = SameDatabase(database(TSyncSide::DB1), database(TSyncSide::DB2));
    } catch (...) {
        closeBoth();
        throw;
    }
    if (same)
        closeBoth();
    return same;
}

TRunLog::Database TSyncSession::loggedDatabase(TSyncSide side) {
    TDatabase& db = database(side);
    return TRunLog::Database{opened(side).loggedName(), db.idDB(), db.Enciphered()};
}

namespace {

// The session's journal, and after it the listener, if any.
class JournalWithListener final : public TSyncJournal {
public:
    JournalWithListener(TSyncJournal& journal, TSyncJournal* listener) : journal_(journal), listener_(listener) {}
    // Only the session's own journal decides this; the listener is not asked.
    bool wantsRows() const override { return journal_.wantsRows(); }
    void record(const TJournalEntry& entry) override {
        journal_.record(entry);
        if (listener_)
            listener_->record(entry);
    }
    void identities(int32_t id1, int32_t id2) override {
        journal_.identities(id1, id2);
        if (listener_)
            listener_->identities(id1, id2);
    }

private:
    TSyncJournal& journal_;
    TSyncJournal* listener_;
};

}  // namespace

TSyncOutcome TSyncSession::run(TSyncDirection direction, const TSyncOptions& options, bool preview,
                               const QString& statusTitle) {
    // What an earlier run of this session left is cleared first, so that counts and preview items
    // do not add up over two runs.
    summary_ = TSyncSummary();
    summary_.direction = direction;
    summary_.preview = preview;
    items_.entries.clear();
    log_.reset();
    logFinished_ = false;
    cancelPressed_ = false;
    TDatabase& db1 = database(TSyncSide::DB1);
    TDatabase& db2 = database(TSyncSide::DB2);
    ShowStatus(statusTitle, 0, /*canCancel=*/true);
    try {
        if (preview) {
            JournalWithListener journal(items_, listener_);
            // A preview leaves log_ empty, which is why finish writes no summary line for it.
            PreviewSynchronization(db1, db2, direction, options, summary_, &journal);
        } else {
            // Made inside the try block, so that a log that cannot be created also ends as a
            // Failed run instead of an exception. The databases must be open here, as their IDs
            // are read for it.
            log_.emplace(loggedDatabase(TSyncSide::DB1), loggedDatabase(TSyncSide::DB2), direction, options, pair_);
            JournalWithListener journal(*log_, listener_);
            Synchronization(db1, db2, direction, options, summary_, &journal);
        }
        cancelPressed_ = StatusCancel();
    } catch (...) {
        summary_.outcome = TSyncOutcome::Failed;
        summary_.preview = preview;
        // A text that the run has already put into the summary wins over the exception's own.
        if (summary_.error.isEmpty())
            summary_.error = currentErrorText();
    }
    HideStatus();
    return summary_.outcome;
}

// The locks go last, so that no other run gets in before both databases are closed and the summary
// line is written.
void TSyncSession::finish() {
    closeBoth();
    if (log_ && !logFinished_) {
        logFinished_ = true;
        log_->finish(summary_);
    }
    for (TRunLock& lock : locks_)
        lock.release();
}

void TSyncSession::logFailure(const DatabaseDescriptor& db1, const DatabaseDescriptor& db2, TSyncDirection direction,
                              const TSyncOptions& options, const QString& reason) {
    // Must come before the summary is replaced: a log still open from an earlier run gets its own
    // summary line, not this failure.
    finish();
    summary_ = TSyncSummary();
    summary_.direction = direction;
    summary_.outcome = TSyncOutcome::Failed;
    summary_.error = reason;
    // The databases may never have been opened, so the log gets ID 0 and "not enciphered" instead
    // of values read from them.
    log_.emplace(TRunLog::Database{db1.loggedName(), 0, false}, TRunLog::Database{db2.loggedName(), 0, false},
                 direction, options, pair_);
    logFinished_ = false;
    finish();
}

// Runs inside exception handlers and from the destructor, hence noexcept. It is also reached for
// databases already closed, for example when the session finishes after sameDatabase returned
// true.
void TSyncSession::closeBoth() noexcept {
    for (TDatabase& db : databases_)
        db.CloseQuietly();
}

}  // namespace kivo
