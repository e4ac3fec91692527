/*
 * Drives a synchronisation of two databases step by step and turns what happens into the summary's
 * states and outcome. The public functions all end in runSynchronization, which resets the
 * summary, settles the two identities, builds the run and hands it to RunDriver. RunDriver walks
 * the planned order, calls each kind's routine and records how it ended. Errors travel upwards:
 * step() marks the row and rethrows, then runSynchronization rolls back, sets the outcome and
 * throws to the caller. A preview takes the same path inside scopes that undo it.
 */
#include "sync/Synchronization.h"

#include "db/DatabaseError.h"
#include "db/DatabaseIdentity.h"
#include "db/LostConnection.h"
#include "db/PreviewScope.h"
#include "db/TDatabase.h"
#include "items/ItemID.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"
#include "shell/Status.h"
#include "sync/PartnerIdentity.h"
#include "sync/SyncJournal.h"
#include "sync/SyncKind.h"
#include "sync/SyncKinds.h"
#include "sync/SyncRun.h"
#include "sync/SyncTypes.h"

namespace kivo {

namespace {

// Called while another exception is being handled, so nothing may escape: it would replace the
// error the caller is about to report. The try sits inside the loop so that a failure on
// transaction 1 still lets transaction 2 be rolled back.
void rollbackOpenTransactions(TDB& db) {
    for (int idTR : {1, 2}) {
        try {
            if (db.InTransaction(idTR))
                db.RollbackTransaction(idTR);
        } catch (...) {
            // A connection that fails here has failed already; the first error is the one reported.
        }
    }
}

// The database whose connection no longer answers, empty when both do.
QString lostDatabase(TDB& db1, TDB& db2) {
    // DB1 is asked first, so when neither connection answers, only DB1 is named.
    for (TDB* db : {&db1, &db2})
        if (!db->Responds())
            return db->DatabaseName();
    return {};
}

// Kinds that the options leave out are marked so, before anything runs.
void markSelection(TSyncSummary& summary, const TSyncOptions& options) {
    for (const SyncKindRow& row : syncKinds())
        summary.kind(row.id).state =
            syncKindSelected(row, options.SyncItems) ? TSyncKindState::Pending : TSyncKindState::NotSelected;
}

class RunDriver {
public:
    RunDriver(TSyncRun& run, TSyncSummary& summary) : run_(run), summary_(summary) {}

    // Runs the step of `row`; false when the run is to end here (cancelled at a cancel point).
    bool step(const SyncKindRow& row) {
        TSyncKindSummary& entry = summary_.kind(row.id);
        if (!row.routine) {
            entry.state = TSyncKindState::NotBuilt;
            return true;
        }
        entry.state = TSyncKindState::Running;
        StatusText(syncKindName(row.id));
        TStepResult result;
        try {
            result = row.routine(run_);
        } catch (const std::exception& e) {
            entry.state = TSyncKindState::Failed;
            entry.note = errorText(e);
            throw;
        }
        bool stop = false;
        switch (result) {
            case TStepResult::Done:
                entry.state = TSyncKindState::Done;
                break;
            // A refusal leaves stop false, so the kinds after it can still run and the outcome can
            // still be Finished.
            case TStepResult::Refused:
                entry.state = TSyncKindState::Refused;
                break;
            case TStepResult::Cancelled:
                entry.state = TSyncKindState::Cancelled;
                cancelled_ = true;
                stop = true;
                break;
        }
        // Without a cancel point the run goes on even when the routine reported Cancelled;
        // cancelled_ is already true by then, so the outcome still becomes Cancelled after the
        // later steps.
        if (!row.cancelPoint)
            return true;
        // Catches a cancel request that the step itself did not report: the row keeps Done or
        // Refused, but the run stops here. After the last step, too, this makes the outcome
        // Cancelled.
        if (!stop && run_.cancelled()) {
            cancelled_ = true;
            stop = true;
        }
        return !stop;
    }

    bool cancelled() const { return cancelled_; }

    void runAll() {
        for (const SyncRunStep& planned : SyncRunOrder(run_.options().SyncItems)) {
            const bool go = step(syncKindRow(planned.kind));
            // Done before go is looked at, so the records are released after a cancelled step as
            // well; an exception from step() skips this loop.
            for (int code : planned.releasedAfter)
                run_.releaseRecords(code);
            if (!go)
                return;
        }
    }

private:
    TSyncRun& run_;
    TSyncSummary& summary_;
    bool cancelled_ = false;
};

}  // namespace

namespace {

TSyncOutcome runSynchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                                TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary,
                                TSyncJournal* journal, bool preview) {
    // A summary reused from an earlier run must not carry over its counts or states, so it is
    // replaced before direction and preview are set.
    summary = TSyncSummary();
    summary.direction = direction;
    summary.preview = preview;
    if (!isValidDirection(direction)) {
        summary.outcome = TSyncOutcome::Failed;
        summary.error = QStringLiteral("Invalid synchronisation direction %1.").arg(int(direction));
        throw EKivoError(summary.error);
    }
    markSelection(summary, options);
    try {
        const TPartnerIdentityResult identity =
            SettlePartnerIdentity(db1, rights1.CurrentUserID, db2, rights2.CurrentUserID);
        summary.sameDatabaseID = identity.sameID;
        summary.renewedDatabase = identity.renewed;
        // The journal is told only after the identities are settled, because that may have given a
        // database a new ID and idDB() is read here.
        if (journal)
            journal->identities(db1.idDB(), db2.idDB());
        TSyncRun run(db1, rights1, db2, rights2, direction, options, summary);
        run.setJournal(journal);
        run.setPreview(preview);
        if (direction == dirBoth)
            run.setBeforeRecordWrites([&db1, &db2, &rights1, &rights2] {
                RecordPartnerMeeting(db1, rights1.CurrentUserID, db2, rights2.CurrentUserID);
            });
        RunDriver driver(run, summary);
        driver.runAll();
        summary.outcome = driver.cancelled() ? TSyncOutcome::Cancelled : TSyncOutcome::Finished;
    } catch (const std::exception& e) {
        // The run and its driver, local to the try block, are already destroyed here, so the
        // rollback works on the databases alone. It comes before lostDatabase() probes the
        // connections.
        rollbackOpenTransactions(db1);
        rollbackOpenTransactions(db2);
        summary.outcome = TSyncOutcome::Failed;
        if (const auto* lost = dynamic_cast<const EDatabaseError*>(&e); lost && IsLostConnection(*lost)) {
            // Said as what it is, for every caller; the codes stay for those that look at them.
            summary.error = LostConnectionMessage(lostDatabase(db1, db2), errorText(e));
            throw lost->withMessage(summary.error);
        }
        summary.error = errorText(e);
        throw;
    }
    return summary.outcome;
}

// Puts the database IDs held in memory back when a preview ends.
class KeptDatabaseIds {
public:
    KeptDatabaseIds(TDB& db1, TDB& db2) : db1_(db1), db2_(db2), id1_(db1.idDB()), id2_(db2.idDB()) {}
    ~KeptDatabaseIds() {
        db1_.setIdDB(id1_);
        db2_.setIdDB(id2_);
    }
    // A copy would put the IDs back as soon as it was destroyed, possibly while the preview was
    // still running.
    KeptDatabaseIds(const KeptDatabaseIds&) = delete;
    KeptDatabaseIds& operator=(const KeptDatabaseIds&) = delete;

private:
    TDB& db1_;
    TDB& db2_;
    int32_t id1_;
    int32_t id2_;
};

}  // namespace

TSyncOutcome Synchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                             TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary,
                             TSyncJournal* journal) {
    return runSynchronization(db1, rights1, db2, rights2, direction, options, summary, journal, /*preview=*/false);
}

TSyncOutcome Synchronization(TDatabase& db1, TDatabase& db2, TSyncDirection direction, const TSyncOptions& options,
                             TSyncSummary& summary, TSyncJournal* journal) {
    return Synchronization(static_cast<TDB&>(db1), db1.rights(), static_cast<TDB&>(db2), db2.rights(), direction,
                           options, summary, journal);
}

TSyncOutcome PreviewSynchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                                    TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary,
                                    TSyncJournal* journal) {
    // Taken before the run starts, since settling the identities can change the IDs held in
    // memory.
    const KeptDatabaseIds ids(db1, db2);
    // Declared after the IDs: the previews end (roll back) before the IDs are put back.
    const TPreviewScope preview1(db1);
    const TPreviewScope preview2(db2);
    // The result is computed before the scopes' destructors run, and the summary belongs to the
    // caller, so both outlast the rollback.
    return runSynchronization(db1, rights1, db2, rights2, direction, options, summary, journal, /*preview=*/true);
}

TSyncOutcome PreviewSynchronization(TDatabase& db1, TDatabase& db2, TSyncDirection direction,
                                    const TSyncOptions& options, TSyncSummary& summary, TSyncJournal* journal) {
    return PreviewSynchronization(static_cast<TDB&>(db1), db1.rights(), static_cast<TDB&>(db2), db2.rights(), direction,
                                  options, summary, journal);
}

}  // namespace kivo
