/*
 * Loads the pairs of items that two databases have matched, keeps them searchable from either
 * side, and writes new and changed pairs back to the database that holds them. Load turns each row
 * into a record. Each record sits in the slot vector, which owns it and gives the list order, and
 * in two hash chains, one per item ID. Changing an ID goes through the relink methods, because the
 * chains are keyed by it. A record also remembers the IDs its row was stored under, so that Store
 * and Delete can still address that row after an ID has changed. GetSyncInfo decides which of the
 * two databases the list is bound to.
 */
#include "sync/TSyncInfoList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "items/ItemTime.h"
#include "shell/Status.h"
#include "sync/SyncRecordRow.h"

#include <algorithm>

namespace kivo {

namespace {

// Rows come in the order they were last written (the database's own row order changes as deleted
// rows' space is reused), so "the last record of an item" is the one written last, the same in every
// run; rows written at the same moment follow their item IDs. The partner type and device are
// formatted in (both are integers of this program).
const char* const loadSQL =
    "select %1 from SyncInfoView where SyncType=%2 and idDevice=%3 and idDatabase=:P0 "
    "order by LastChanged,idLocalRecord,idRecord";

// A record stored with a pair's change time says so; one stamped with the moment of the run must
// not keep that mark from an earlier store.
int32_t storedHash(const TSyncInfo& info) {
    if (info.Pinned())
        return TSyncInfo::kPairTimeHash;
    // Any other hash passes through unchanged; only the mark itself becomes 0.
    return info.Hash() == TSyncInfo::kPairTimeHash ? 0 : info.Hash();
}

// Above this many freed slots (and more freed than live ones) the slot vector is compacted.
constexpr size_t compactThreshold = 1024;

}  // namespace

// The row's columns; both item columns are part of the key (the primary key holds
// idLocalRecord, and a list may hold the rows in either orientation).
const RowDeclaration<TSyncRecordRow>& SyncRecordRow() {
    using Column = RowColumns<TSyncRecordRow>;
    // Both item columns appear twice: as data with the record's current IDs, and as key with the
    // IDs the row was stored under. That lets an update change a column that is part of the key.
    // The static is built on the first call and shared by all later ones.
    static const RowDeclaration<TSyncRecordRow> row(
        &TSyncRecordRow::nulls, {.Table = QStringLiteral("SyncInfoView")},
        {{Column::Int64("idRecord", &TSyncRecordRow::idRecord), Column::Int32("Hash", &TSyncRecordRow::hash),
          Column::Int64("idLocalRecord", &TSyncRecordRow::idLocalRecord),
          Column::DateTime("LastChanged", &TSyncRecordRow::lastChanged), Column::Ansi("IDStr", &TSyncRecordRow::idStr),
          Column::Int16("SyncType", &TSyncRecordRow::syncType, RowRole::Key).WrittenOnly(),
          Column::Int32("idDevice", &TSyncRecordRow::idDevice, RowRole::Key).WrittenOnly(),
          Column::Int32("idDatabase", &TSyncRecordRow::idDatabase, RowRole::Key).WrittenOnly(),
          Column::Int64("idRecord", &TSyncRecordRow::keyRecord, RowRole::Key).WrittenOnly(),
          Column::Int64("idLocalRecord", &TSyncRecordRow::keyLocalRecord, RowRole::Key).WrittenOnly()}});
    return row;
}

// --- TSyncInfo -------------------------------------------------------------------------------

void TSyncInfo::SetidRecord(int64_t value) {
    // Setting the same ID again returns here, so it neither marks the record for an update nor
    // touches the chains.
    if (value == idRecord_)
        return;
    // The field is not assigned here: relinkRecord must take the record out of its chain under the
    // old ID before it stores the new one.
    list_->relinkRecord(this, value);
    changed_ = true;
}

void TSyncInfo::SetidLocalRecord(int64_t value) {
    if (value == idLocalRecord_)
        return;
    list_->relinkLocal(this, value);
}

// --- TSyncInfoList ---------------------------------------------------------------------------

TSyncInfoList::TSyncInfoList(TDB& db, TSyncType syncType, TSyncSide holder)
    : db_(db), syncType_(syncType), holder_(holder) {}

TSyncInfoList::~TSyncInfoList() = default;

// Example: the DB2 item 7 is paired with the DB1 item 40. A list held by DB2 gives 7 here and 40
// from columnIdLocalRecord; one held by DB1 gives 40 here and 7 there.
int64_t TSyncInfoList::columnIdRecord(int64_t db2Item, int64_t db1Item) const {
    return holder_ == TSyncSide::DB2 ? db2Item : db1Item;
}

int64_t TSyncInfoList::columnIdLocalRecord(int64_t db2Item, int64_t db1Item) const {
    return holder_ == TSyncSide::DB2 ? db1Item : db2Item;
}

// nextSeq_ is not reset: only the relative order of the sequence numbers matters, and they keep
// growing across reloads.
void TSyncInfoList::Clear() {
    slots_.clear();
    byRecord_.clear();
    byLocal_.clear();
    liveCount_ = 0;
}

void TSyncInfoList::Load(int32_t idDevice, int idDatabase) {
    Clear();
    idDevice_ = idDevice;
    idDatabase_ = idDatabase;
    const RowDeclaration<TSyncRecordRow>& declaration = SyncRecordRow();
    // Each arg() fills the lowest marker still left, so the order of the calls must follow %1, %2,
    // %3. The database ID is bound as a parameter below.
    TSQL* sql = db_.PrepareReadSQL(
        QString::fromLatin1(loadSQL).arg(declaration.SelectList()).arg(int(syncType_)).arg(idDevice));
    TSQLCloser closer(sql);
    sql->SetInteger(0, idDatabase);
    sql->ExecQuery();
    for (; !sql->Eof(); sql->Next()) {
        TSyncRecordRow row;
        declaration.Read(row, *sql);
        // Turned round when DB1 holds the rows: its own item is in idRecord there.
        const int64_t db2Item = holder_ == TSyncSide::DB2 ? row.idRecord : row.idLocalRecord;
        const int64_t db1Item = holder_ == TSyncSide::DB2 ? row.idLocalRecord : row.idRecord;
        // Rows arrive in the order of the query and sequence numbers are handed out in that order,
        // so the tail of a chain is the row written last.
        TSyncInfo* info = addWith(db2Item, db1Item);
        info->isNew_ = false;
        // These two stay as the row's key while idRecord_ and idLocalRecord_ may move on; Store
        // renews them after writing.
        info->storedRecord_ = db2Item;
        info->storedLocalRecord_ = db1Item;
        info->hash_ = row.hash;
        info->lastChanged_ = row.lastChanged;
        info->idStr_ = row.idStr;
        info->nulls_ = row.nulls;
        info->changed_ = false;
    }
}

// Copies hash_ as it stands, so Store has to settle the hash before calling this.
TSyncRecordRow TSyncInfoList::rowOf(const TSyncInfo& info, double lastChanged) const {
    TSyncRecordRow row;
    row.syncType = int32_t(syncType_);
    row.idDevice = idDevice_;
    row.idDatabase = idDatabase_;
    row.idRecord = columnIdRecord(info.idRecord_, info.idLocalRecord_);
    row.hash = info.hash_;
    row.idLocalRecord = columnIdLocalRecord(info.idRecord_, info.idLocalRecord_);
    row.lastChanged = lastChanged;
    row.idStr = info.idStr_;
    // The key uses the stored IDs, the data columns above the current ones. With DB2 as holder, a
    // record loaded with DB2 item 7 and then set to 9 gives idRecord 9 and keyRecord 7, so the
    // update finds the row under 7 and writes 9.
    row.keyRecord = columnIdRecord(info.storedRecord_, info.storedLocalRecord_);
    row.keyLocalRecord = columnIdLocalRecord(info.storedRecord_, info.storedLocalRecord_);
    row.nulls = info.nulls_;
    return row;
}

// The record sits in both chains under 0 until its IDs are set. Store drops it if either ID is
// still 0 by then.
TSyncInfo* TSyncInfoList::AddNew() {
    return addWith(0, 0);
}

TSyncInfo* TSyncInfoList::addWith(int64_t idRecord, int64_t idLocalRecord) {
    auto info = std::unique_ptr<TSyncInfo>(new TSyncInfo(this));
    info->isNew_ = true;
    info->seq_ = nextSeq_++;
    info->idRecord_ = idRecord;
    info->idLocalRecord_ = idLocalRecord;
    TSyncInfo* raw = info.get();
    // Taken before the push, the size is the index the record is about to get. Delete relies on it
    // to find the slot.
    raw->slot_ = slots_.size();
    slots_.push_back(std::move(info));
    ++liveCount_;
    // Has to come after the sequence number and both IDs are set: link() sorts by the one and
    // files under the others.
    link(raw);
    return raw;
}

// Touches memory only; the row is inserted by the next Store.
TSyncInfo* TSyncInfoList::Add(int64_t idRecord, int64_t idLocalRecord, int32_t hash, const QString& idStr) {
    TSyncInfo* info = addWith(idRecord, idLocalRecord);
    info->hash_ = hash;
    info->idStr_ = idStr;
    return info;
}

// A null pointer or a record of another list is ignored.
void TSyncInfoList::Delete(TSyncInfo* info, bool inTransaction) {
    if (!info || info->list_ != this)
        return;
    // The row goes first and the record after it: if the database raises an error, the record is
    // still in the list and its chains.
    if (!info->isNew_) {
        TOwnTransaction transaction(db_, inTransaction);
        const RowDeclaration<TSyncRecordRow>& declaration = SyncRecordRow();
        TSyncRecordRow row = rowOf(*info, info->lastChanged_);
        StatementHold sql = db_.PrepareWriteSQL(1, declaration.DeleteSQL());
        declaration.Write(row, *sql, RowStatement::Delete);
        sql->ExecQuery();
        transaction.commit();
    }
    // The chains hold plain pointers, so the record must leave them before its slot frees it.
    unlink(info);
    slots_[info->slot_].reset();
    --liveCount_;
    compact();
}

// Both conditions must hold: 1200 freed slots beside 1500 live records stay, 1200 beside 1000 are
// squeezed out. The records themselves do not move in memory, so pointers to them stay valid.
void TSyncInfoList::compact() {
    const size_t freed = slots_.size() - size_t(liveCount_);
    if (freed < compactThreshold || freed < size_t(liveCount_))
        return;
    std::erase_if(slots_, [](const std::unique_ptr<TSyncInfo>& p) { return !p; });
    // Every slot_ behind a removed gap is now too high, and Delete would free the wrong record
    // without this.
    for (size_t i = 0; i < slots_.size(); ++i)
        slots_[i]->slot_ = i;
}

std::vector<TSyncInfo*> TSyncInfoList::Records() const {
    std::vector<TSyncInfo*> out;
    out.reserve(size_t(liveCount_));
    for (const auto& p : slots_)
        if (p)
            out.push_back(p.get());
    return out;
}

// Chains are kept in list order (by seq_), so the head is the first record and the tail the last.
void TSyncInfoList::link(TSyncInfo* info) {
    // Serves both indexes: `next` names the member that carries the chain in question.
    auto insert = [info](std::unordered_map<int64_t, TSyncInfo*>& index, int64_t key, TSyncInfo* TSyncInfo::*next) {
        auto [it, inserted] = index.try_emplace(key, info);
        if (inserted) {
            info->*next = nullptr;
            return;
        }
        // The cursor points at the link to be rewritten, first the map's own value and then a
        // record's next pointer, so inserting at the head needs no special case. Example: a chain
        // holds sequence numbers 2 and 7; a record with 5 relinked to that ID lands between them,
        // while a newly added one goes to the end.
        TSyncInfo** cursor = &it->second;
        while (*cursor && (*cursor)->seq_ < info->seq_)
            cursor = &((*cursor)->*next);
        info->*next = *cursor;
        *cursor = info;
    };
    insert(byRecord_, info->idRecord_, &TSyncInfo::nextSameRecord_);
    insert(byLocal_, info->idLocalRecord_, &TSyncInfo::nextSameLocal_);
}

void TSyncInfoList::unlink(TSyncInfo* info) {
    auto remove = [info](std::unordered_map<int64_t, TSyncInfo*>& index, int64_t key, TSyncInfo* TSyncInfo::*next) {
        auto it = index.find(key);
        if (it == index.end())
            return;
        TSyncInfo** cursor = &it->second;
        while (*cursor && *cursor != info)
            cursor = &((*cursor)->*next);
        if (*cursor)
            *cursor = info->*next;
        info->*next = nullptr;
        // An ID without records leaves the map, so a found entry has at least one record. FindID
        // and FindSyncInfo dereference the head on that ground.
        if (!it->second)
            index.erase(it);
    };
    remove(byRecord_, info->idRecord_, &TSyncInfo::nextSameRecord_);
    remove(byLocal_, info->idLocalRecord_, &TSyncInfo::nextSameLocal_);
}

// unlink() looks the record up by its current IDs, so the new ID may be set only between the two
// calls. Both chains are redone, and the sequence number brings the record back to its old place
// in the one that did not change.
void TSyncInfoList::relinkRecord(TSyncInfo* info, int64_t newId) {
    unlink(info);
    info->idRecord_ = newId;
    link(info);
}

void TSyncInfoList::relinkLocal(TSyncInfo* info, int64_t newId) {
    unlink(info);
    info->idLocalRecord_ = newId;
    link(info);
}

// Walks to the tail, so among several records of one item the one latest in list order wins.
// FindID takes the head instead, and the two can give different partners for an item with
// duplicates.
TSyncInfo* TSyncInfoList::FindSyncInfo(int64_t id, TSyncSide side) const {
    const auto& index = side == TSyncSide::DB1 ? byLocal_ : byRecord_;
    auto it = index.find(id);
    if (it == index.end())
        return nullptr;
    TSyncInfo* last = it->second;
    TSyncInfo* TSyncInfo::*next = side == TSyncSide::DB1 ? &TSyncInfo::nextSameLocal_ : &TSyncInfo::nextSameRecord_;
    while (last->*next)
        last = last->*next;
    return last;
}

bool TSyncInfoList::FindID(int64_t id, TSyncSide fromSide, int64_t& partner) const {
    const auto& index = fromSide == TSyncSide::DB1 ? byLocal_ : byRecord_;
    auto it = index.find(id);
    if (it == index.end())
        return false;
    partner = it->second->id(otherSide(fromSide));
    return true;
}

// Searches the chain of the DB1 item only, which is enough because a pair is in both indexes.
// Unlike FindID, it checks all records of that item.
bool TSyncInfoList::FindIDs(int64_t id1, int64_t id2) const {
    if (id1 == 0 && id2 == 0)
        return true;
    auto it = byLocal_.find(id1);
    if (it == byLocal_.end())
        return false;
    for (TSyncInfo* info = it->second; info; info = info->nextSameLocal_)
        if (info->idRecord_ == id2)
            return true;
    return false;
}

// A new record still lacking an ID does not count, since Store discards it instead of inserting
// it.
bool TSyncInfoList::HasWrites() const {
    for (const auto& p : slots_)
        if (p && ((p->isNew_ && p->idRecord_ != 0 && p->idLocalRecord_ != 0) || (!p->isNew_ && p->changed_)))
            return true;
    return false;
}

void TSyncInfoList::Store(bool changeStatus, bool inTransaction) {
    // The step advances even when the store then finds nothing to write.
    if (changeStatus)
        StatusNextStep();
    // A record that names no item would read as a deletion in the next run; it is never written.
    for (TSyncInfo* info : Records())
        if (info->isNew_ && (info->idRecord_ == 0 || info->idLocalRecord_ == 0))
            Delete(info, /*inTransaction=*/true);
    // Taken afresh, because the loop above may have freed records that an earlier snapshot would
    // still point to.
    const std::vector<TSyncInfo*> records = Records();
    // Nothing new and nothing changed: no transaction, no commit.
    if (std::none_of(records.begin(), records.end(),
                     [](const TSyncInfo* info) { return info->isNew_ || info->changed_; }))
        return;

    const int count = int(records.size());
    // Both passes visit all records and share one position. With 3 records the first pass reports
    // 0 to 2 and the second 3 to 5, which is the maximum.
    const int progressMax = 2 * count - 1;
    TOwnTransaction transaction(db_, inTransaction);

    const RowDeclaration<TSyncRecordRow>& declaration = SyncRecordRow();
    int position = 0;
    StatementHold insert;
    for (TSyncInfo* info : records) {
        if (info->isNew_) {
            // Prepared at the first new record and reused for the rest; a store with updates only
            // never prepares it.
            if (!insert)
                insert = db_.PrepareWriteSQL(1, declaration.InsertSQL());
            // A pinned record keeps the time it was given; others take the moment their own row is
            // written, so the times within one store can differ.
            const double now = info->pinned_ ? info->pinnedTime_ : NowDayCount();
            info->hash_ = storedHash(*info);
            TSyncRecordRow row = rowOf(*info, now);
            declaration.Write(row, *insert, RowStatement::Insert);
            insert->ExecQuery();
            info->lastChanged_ = now;
            info->storedRecord_ = info->idRecord_;
            info->storedLocalRecord_ = info->idLocalRecord_;
            // Written with its current values: there is nothing left to update.
            info->changed_ = false;
        }
        if (changeStatus)
            StatusProgress(position, progressMax);
        ++position;
    }

    StatementHold update;
    // Records inserted above are skipped here, as their changed_ flag is already cleared.
    for (TSyncInfo* info : records) {
        if (info->changed_) {
            if (!update)
                update = db_.PrepareWriteSQL(1, declaration.UpdateSQL());
            const double now = info->pinned_ ? info->pinnedTime_ : NowDayCount();
            info->hash_ = storedHash(*info);
            TSyncRecordRow row = rowOf(*info, now);
            declaration.Write(row, *update, RowStatement::Update);
            update->ExecQuery();
            info->lastChanged_ = now;
            info->storedRecord_ = info->idRecord_;
            info->storedLocalRecord_ = info->idLocalRecord_;
        }
        if (changeStatus)
            StatusProgress(position, progressMax);
        ++position;
    }
    transaction.commit();
    // Flags are cleared only once the rows are committed: a failed store leaves them set.
    for (TSyncInfo* info : records) {
        info->isNew_ = false;
        info->changed_ = false;
        // The pin counts for one store; a later change is stamped with the current time unless the
        // record is pinned again.
        info->pinned_ = false;
    }
}

// Each database files its rows under the other's ID. With IDs 3 for db1 and 5 for db2 and code 9,
// db1 is searched for device 5 and database 9, then db2 for device 3 and database 9. A single row
// in db1 is enough to settle on it, and db2 is then not read.
std::unique_ptr<TSyncInfoList> GetSyncInfo(int code, TDB& db1, TDB& db2) {
    auto list = std::make_unique<TSyncInfoList>(db1, stKivo, TSyncSide::DB1);
    list->Load(db2.idDB(), code);
    if (!list->IsEmpty())
        return list;
    // Returned even when empty, bound to db2, so pairs added to it are stored there.
    list = std::make_unique<TSyncInfoList>(db2, stKivo, TSyncSide::DB2);
    list->Load(db1.idDB(), code);
    return list;
}

}  // namespace kivo
