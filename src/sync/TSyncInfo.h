#pragma once
// One sync record in memory: the pairing of an item of the run's first database (DB1, column
// idLocalRecord) with an item of the second (DB2, column idRecord), for one kind and one partner
// database.
//
// In memory idLocalRecord always names the DB1 item and idRecord the DB2 item of the current run,
// whichever database holds the row; the owning TSyncInfoList turns the stored columns round when
// the records are held by DB1 (see TSyncInfoList.h).
//
// Owned by its TSyncInfoList; never created or freed by anyone else. Thread: the run's thread.

#include "db/RowDeclaration.h"
#include "sync/MergeRule.h"
#include "sync/SyncDirection.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace kivo {

class TSyncInfoList;

class TSyncInfo {
public:
    TSyncInfo(const TSyncInfo&) = delete;
    TSyncInfo& operator=(const TSyncInfo&) = delete;

    // The DB2 item. Setting a different value marks the record Changed.
    int64_t idRecord() const { return idRecord_; }
    void SetidRecord(int64_t value);
    // The DB1 item.
    int64_t idLocalRecord() const { return idLocalRecord_; }
    void SetidLocalRecord(int64_t value);
    // The item of one side: DB1 → idLocalRecord, DB2 → idRecord.
    int64_t id(TSyncSide side) const { return side == TSyncSide::DB1 ? idLocalRecord_ : idRecord_; }

    int32_t Hash() const { return hash_; }
    // The record's time (as loaded, or as last stored by this list): the change time both items
    // carried when a run wrote the pair, or, for records of older programs and of kinds whose copies
    // are stamped anew, the moment of that run (see RecordTime).
    double LastChanged() const { return lastChanged_; }
    void SetLastChanged(double value) { lastChanged_ = value; }
    // What the record's time means to the merge rule. Stored rows tell it by their HASH column,
    // which this program writes as kPairTimeHash with a pair's change time and 0 otherwise.
    TRecordTime RecordTime() const { return {lastChanged_, hash_ == kPairTimeHash}; }
    static constexpr int32_t kPairTimeHash = 1;
    const QString& IDStr() const { return idStr_; }

    // Created in memory and not yet inserted.
    bool IsNew() const { return isNew_; }
    // The pair was copied by this run; Store rewrites the row with the current time.
    bool Changed() const { return changed_; }
    void SetChanged(bool value) { changed_ = value; }
    // Store writes the row with the pair's change time `value` (marked so, kPairTimeHash) instead of
    // the current time: the time both items carry after this run's copy, or, for a pair recorded
    // without a copy that settled it, the older of the two times (so that the newer side still
    // counts as changed in a later run that may carry it).
    void PinPairTime(double value) {
        pinnedTime_ = value;
        pinned_ = true;
        changed_ = true;
    }
    bool Pinned() const { return pinned_; }
    // What a copy of this run changes of the record (Changed and the pinned time), to put back
    // when the copy was not written after all.
    struct TWriteState {
        bool changed = false;
        bool pinned = false;
        double pinnedTime = 0;
    };
    TWriteState WriteState() const { return {changed_, pinned_, pinnedTime_}; }
    void RestoreWriteState(const TWriteState& state) {
        changed_ = state.changed;
        pinned_ = state.pinned;
        pinnedTime_ = state.pinnedTime;
    }

    TSyncInfoList* List() const { return list_; }

private:
    friend class TSyncInfoList;
    explicit TSyncInfo(TSyncInfoList* list) : list_(list) {}

    bool isNew_ = false;
    bool changed_ = false;
    bool pinned_ = false;
    double pinnedTime_ = 0;
    int32_t hash_ = 0;
    double lastChanged_ = 0;
    QString idStr_;
    TSyncInfoList* list_;
    int64_t idRecord_ = 0;
    int64_t idLocalRecord_ = 0;

    // The row's key as the database holds it (DB1/DB2 orientation), for updates and deletes even
    // after the IDs were changed in memory.
    int64_t storedRecord_ = 0;
    int64_t storedLocalRecord_ = 0;
    RowNulls nulls_;  // the columns that were NULL when the row was read
    // Position in the list (insertion order) and the chains of the two hash indexes.
    uint64_t seq_ = 0;
    size_t slot_ = 0;  // index in the list's slot vector
    TSyncInfo* nextSameRecord_ = nullptr;
    TSyncInfo* nextSameLocal_ = nullptr;
};

}  // namespace kivo
