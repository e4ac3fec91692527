#pragma once
// The sync records of one kind between one pair of databases, as held in one of them (table
// "SyncInfo", read and written through "SyncInfoView", which shows the connected user's rows).
//
// Orientation. The database that holds a row keeps its own item in IDRECORD and the partner's
// item (the database named by IDDEVICE) in IDLOCALRECORD; a first run stores the rows in DB2, so
// there IDRECORD is the DB2 item. When the rows are held by DB1 (the databases were named in the
// other order), the list turns the two columns round on load, store and delete. In memory,
// idLocalRecord is therefore always the DB1 item and idRecord the DB2 item of the current run.
//
// Lookups go through two hash indexes (by the DB1 item and by the DB2 item), so finding a record
// costs the same for ten records or a hundred thousand. Records keep the order they were loaded
// or added in; "last" and "first" below refer to that order.
//
// Ownership: the list owns its records; Delete and Clear free them. A TSyncInfo pointer stays
// valid until its record is deleted or the list is cleared or reloaded.
// Errors: EDatabaseError from the database; a transaction the list started itself is rolled back
// before the error leaves. Thread: the run's thread.

#include "sync/SyncDirection.h"
#include "sync/SyncTypes.h"
#include "sync/TSyncInfo.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kivo {

class TDB;
struct TSyncRecordRow;

class TSyncInfoList {
public:
    // An empty list bound to `db`, which is the run's database `holder`.
    TSyncInfoList(TDB& db, TSyncType syncType, TSyncSide holder);
    ~TSyncInfoList();
    TSyncInfoList(const TSyncInfoList&) = delete;
    TSyncInfoList& operator=(const TSyncInfoList&) = delete;

    TDB& DB() const { return db_; }
    TSyncType SyncType() const { return syncType_; }
    TSyncSide Holder() const { return holder_; }
    int32_t idDevice() const { return idDevice_; }
    int idDatabase() const { return idDatabase_; }

    // Clears, keeps both values and reads the rows of this partner and kind, in the order they were
    // last written (rows of one moment by their item IDs); none is new or changed.
    void Load(int32_t idDevice, int idDatabase);
    // A new, empty record (IsNew) appended to the list.
    TSyncInfo* AddNew();
    // A new record pairing the DB2 item `idRecord` with the DB1 item `idLocalRecord`.
    TSyncInfo* Add(int64_t idRecord, int64_t idLocalRecord, int32_t hash = 0, const QString& idStr = {});
    // Deletes the row at once (in a write transaction of its own unless `inTransaction`), then
    // removes and frees the record. A record never stored is only removed.
    void Delete(TSyncInfo* info, bool inTransaction = false);
    // Frees every record in memory; the database is not touched.
    void Clear();

    int Count() const { return liveCount_; }
    bool IsEmpty() const { return liveCount_ == 0; }
    // The records in list order (a snapshot: deleting the record being visited while walking it is
    // safe; deleting others makes their pointers in the snapshot dangle).
    std::vector<TSyncInfo*> Records() const;

    // The last record whose item on `side` is `id`, or nullptr.
    TSyncInfo* FindSyncInfo(int64_t id, TSyncSide side) const;
    // Translates an item ID of `fromSide` into its partner on the other side: the first record
    // whose `fromSide` item is `id` gives `partner` its other item. Looks only at that column.
    bool FindID(int64_t id, TSyncSide fromSide, int64_t& partner) const;
    // True when both are 0, or when some record pairs the DB1 item `id1` with the DB2 item `id2`.
    bool FindIDs(int64_t id1, int64_t id2) const;

    // Whether Store has anything to write.
    bool HasWrites() const;
    // Inserts the new records and rewrites the changed ones, stamping them with the current time
    // (a pinned record with its pinned time), in one write transaction unless `inTransaction`. With `changeStatus`,
    // advances the progress step first and reports progress per record. Records with an ID of 0 are never written.
    void Store(bool changeStatus, bool inTransaction);

private:
    friend class TSyncInfo;
    // A new record of this list holding both items, linked once (AddNew links it under 0 first).
    TSyncInfo* addWith(int64_t idRecord, int64_t idLocalRecord);
    void link(TSyncInfo* info);
    void unlink(TSyncInfo* info);
    void relinkRecord(TSyncInfo* info, int64_t newId);
    void relinkLocal(TSyncInfo* info, int64_t newId);
    void compact();
    // The record's row as the holding database stores it, stamped `lastChanged`.
    TSyncRecordRow rowOf(const TSyncInfo& info, double lastChanged) const;
    // Column values of a record as the holding database stores them.
    int64_t columnIdRecord(int64_t dbRecord, int64_t dbLocal) const;
    int64_t columnIdLocalRecord(int64_t dbRecord, int64_t dbLocal) const;

    TDB& db_;
    TSyncType syncType_;
    TSyncSide holder_;
    int32_t idDevice_ = 0;
    int idDatabase_ = 0;

    std::vector<std::unique_ptr<TSyncInfo>> slots_;  // list order; deleted records leave a null slot
    int liveCount_ = 0;
    uint64_t nextSeq_ = 0;
    // Heads of the chains of records with the same DB2 item / DB1 item, chains in list order.
    std::unordered_map<int64_t, TSyncInfo*> byRecord_;
    std::unordered_map<int64_t, TSyncInfo*> byLocal_;
};

// The records of kind `code` between the run's databases: those held by DB1 (under DB2's database
// ID) when it holds any, else those held by DB2 (under DB1's ID), possibly none. New pairs are
// therefore stored in DB2 when neither side held records of that kind.
std::unique_ptr<TSyncInfoList> GetSyncInfo(int code, TDB& db1, TDB& db2);

}  // namespace kivo
