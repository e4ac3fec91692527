#pragma once
// The shared state of one synchronisation run, handed to every step: the two databases with the
// rights of their connected users, the direction and options, the run summary, the users of both
// sides (for the access conversion of every copy), the IDs of items copied in this run (for the
// links step), the run-level sync-record lists, and who hears of every write (the journal).
//
// Ownership: the run owns the user lists and the record lists it obtained and a copy of the
// options; the databases, rights, summary and journal belong to the caller and outlive the run.
// Thread: the run's thread only.

#include "items/ItemTypes.h"
#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kivo {

class TDB;
class TSyncInfoList;
class TSyncJournal;
class TUserList;
struct TUserRights;

class TSyncRun {
public:
    TSyncRun(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2, TSyncDirection direction,
             const TSyncOptions& options, TSyncSummary& summary);
    ~TSyncRun();
    TSyncRun(const TSyncRun&) = delete;
    TSyncRun& operator=(const TSyncRun&) = delete;

    TDB& db(TSyncSide side) const { return side == TSyncSide::DB1 ? db1_ : db2_; }
    // The connected user's rights in the database of `side` (the destination's rights decide
    // whether a write into it is allowed).
    const TUserRights& rights(TSyncSide side) const { return side == TSyncSide::DB1 ? rights1_ : rights2_; }
    TSyncDirection direction() const { return direction_; }
    bool mayWrite(TSyncSide side) const { return mayWriteTo(direction_, side); }
    const TSyncOptions& options() const { return options_; }
    bool exportable(TAccessMask readAccess) const;

    TSyncSummary& summary() const { return summary_; }
    TSyncKindSummary& kindSummary(TSyncKindId kind) const { return summary_.kind(kind); }

    // The cancel button of the progress display (or a cancelling signal) was pressed.
    bool cancelled() const;
    // Asks whether a kind (or its part `partName`, when not empty) may delete `count` items of
    // `side`, every one of that side's items that may be deleted. True without asking when the
    // options force deletions.
    bool confirmMassDeletion(TSyncKindId kind, const QString& partName, TSyncSide side, int count) const;
    bool confirmMassDeletion(TSyncKindId kind, TSyncSide side, int count) const {
        return confirmMassDeletion(kind, QString(), side, count);
    }
    // Who hears of every write and skip of the run (the preview's list, the run log); nullptr
    // for nobody.
    TSyncJournal* journal() const { return journal_; }
    void setJournal(TSyncJournal* journal) { journal_ = journal; }
    // The run is a preview: its databases are held in a preview (TDB::StartPreview), rolled back
    // when it ends. A mass deletion is then noted on the kind's row instead of asked about.
    bool preview() const { return preview_; }
    void setPreview(bool on) { preview_ = on; }

    // The moment the run began (from the item clock): the time noted for a deletion whose own
    // moment nobody knows.
    double now() const { return started_; }

    // The merge skeleton holds write transaction 1 of `side`'s database: code that writes at once
    // during the merge (a contact's reminders, a task stored at once) passes this as its
    // InTransaction, so that it writes inside the held transaction instead of starting one.
    bool inMergeTransaction(TSyncSide side) const;

    // Called before the run first writes sync records (inserts, updates or deletes rows of a
    // record list), outside any write transaction: a two-way run leaves the token of this meeting
    // in both databases then (sync/PartnerIdentity.h), so that a run that writes no record writes
    // nothing at all. Once per run.
    void setBeforeRecordWrites(std::function<void()> hook) { beforeRecordWrites_ = std::move(hook); }
    void beforeRecordWrites() {
        if (beforeRecordWrites_) {
            const std::function<void()> hook = std::move(beforeRecordWrites_);
            beforeRecordWrites_ = nullptr;
            hook();
        }
    }

    // The run-level records of kind `code`, obtained on first use (GetSyncInfo) and kept until
    // released or the run ends.
    TSyncInfoList& records(int code);
    void releaseRecords(int code);

    // The users of each side, loaded and synchronised by the users step.
    TUserList& users(TSyncSide side) const { return side == TSyncSide::DB1 ? *users1_ : *users2_; }
    // The access mask of an item of `from` as it reads in the other database.
    TAccessMask convertAccess(TSyncSide from, TAccessMask mask) const;

    // IDs of the items of each side that were copied into the other side during this run.
    std::vector<int64_t>& copiedIDs(TSyncSide from) { return from == TSyncSide::DB1 ? copiedIDs1_ : copiedIDs2_; }
    const std::vector<int64_t>& copiedIDs(TSyncSide from) const {
        return from == TSyncSide::DB1 ? copiedIDs1_ : copiedIDs2_;
    }

private:
    TDB& db1_;
    TDB& db2_;
    const TUserRights& rights1_;
    const TUserRights& rights2_;
    TSyncDirection direction_;
    const TSyncOptions options_;  // a copy: a temporary handed in must not dangle
    TSyncSummary& summary_;
    std::unique_ptr<TUserList> users1_;
    std::unique_ptr<TUserList> users2_;
    std::vector<int64_t> copiedIDs1_;
    std::vector<int64_t> copiedIDs2_;
    std::map<int, std::unique_ptr<TSyncInfoList>> records_;
    TSyncJournal* journal_ = nullptr;
    bool preview_ = false;
    std::function<void()> beforeRecordWrites_;
    double started_;
};

}  // namespace kivo
