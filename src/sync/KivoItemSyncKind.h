#pragma once
// The part of an item kind's sync strategy that every kind built on TKivoItem shares: its lists
// (one per database, made by makeList, loaded whole, trees sorted so that parents come first),
// IDs, change times and masks, the read-only destination rule, deletion to the trash (children
// with a live partner moved to the top level first), storing, what every copy ends with, and
// what the preview and the run log name (the title, and the item's row kind for its stored row).
//
// The shared end of every copy, in the one order that works: the kind's own content first
// (copyContent), then the NULL columns of the source's content (they arrive as NULL, not as 0 or
// an empty text), then the access mask translated by user name, then the status-read-only flag
// (set earlier, it would make the later setters no-ops), then the creation time, last the source's
// change time (after every setter has stamped), and the source's ID noted in the run's copied IDs.
// A copy that changed nothing reports Unchanged.
//
// A kind derives from it and adds its matching test (isEqual, optionally matchKey) and the copy
// of its own content (copyContent); it may make its lists itself (makeList: contact lists with
// their flags, the tabs of one note) and place rescued children elsewhere (moveOutOfDeletedParent).
//
// Item must derive from TKivoItem and List from TKivoItemList, with AddNew returning an Item;
// the default makeList constructs List from (TDB&, const TUserRights&).
//
// Thread: the run's thread. Errors: EDatabaseError / EKivoError from the lists.

#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TKivoItem.h"
#include "items/TKivoItemList.h"
#include "sync/SyncKind.h"
#include "sync/SyncRun.h"

#include <QStringList>
#include <algorithm>
#include <cassert>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace kivo {

template <class Item, class List>
class TKivoItemSyncKind : public TSyncKind<Item> {
public:
    explicit TKivoItemSyncKind(TSyncRun& run) : run_(run) {}

    List& list(TSyncSide side) const { return *lists_[sideIndex(side)]; }

    // Makes both lists (makeList) unless they exist: a kind whose step works on a list before the
    // merge loads it (the contacts step synchronises the lists' field definitions first).
    void prepareLists() {
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
            if (!lists_[sideIndex(side)]) {
                lists_[sideIndex(side)] = makeList(side);
                // Another user's change committed during the run is never overwritten or deleted.
                lists_[sideIndex(side)]->SetGuardsConcurrentEdits(true);
            }
    }

    void load() override {
        prepareLists();
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            auto& slot = lists_[sideIndex(side)];
            slot->LoadAll();
            if (IsTreeKind(slot->ItemType()))
                slot->SortByLevel();
            loadDeletionTimes(side);
        }
    }

    std::vector<Item*> elements(TSyncSide side) const override {
        const List& l = list(side);
        std::vector<Item*> out;
        out.reserve(size_t(l.Count()));
        for (int i = 0; i < l.Count(); ++i)
            out.push_back(static_cast<Item*>(l.Get(i)));
        return out;
    }

    int64_t idOf(const Item& item) const override { return item.idItem(); }
    // All the item's text as the program shows it (its fields, times, place, notes).
    QString contentOf(const Item& item) const override { return item.GetFullText(); }
    // The item's change time, or, for an item taken out of the trash since its last change, the
    // moment it was taken out (its row keeps when it went in; taking it out is later): taking an
    // item out of the trash is a change of it that must win over a deletion made before.
    double lastChanged(const Item& item) const override {
        const auto& restored = restoredAt_[sideIndex(sideOf(item))];
        if (auto it = restored.find(item.idItem()); it != restored.end())
            return std::max(item.LastChanged(), it->second + kOneTick);
        return item.LastChanged();
    }
    TAccessMask readAccess(const Item& item) const override { return item.ReadAccess(); }

    // An item the connected user of its database may not change is left as it is.
    std::optional<TSkipReason> destinationRefusal(const Item& dest, TSyncSide) const override {
        if (dest.ReadOnly())
            return TSkipReason::ReadOnly;
        if (dest.NetworkReadOnly())
            return TSkipReason::NoRight;
        return std::nullopt;
    }

    TCopyOutcome copy(const Item& source, Item& dest, TSyncSide to) override {
        if (auto refusal = destinationRefusal(dest, to))
            return TCopyOutcome::Skipped(*refusal);
        const bool wasModified = dest.Modified();
        dest.SetModified(false);
        copyContent(source, dest, to);
        finishCopy(source, dest, to);
        const bool changed = dest.Modified();
        if (wasModified)
            dest.SetModified(true);
        return changed ? TCopyOutcome::Written() : TCopyOutcome::Unchanged();
    }

    TCopyOutcome copyToNew(const Item& source, TSyncSide to, Item*& created) override {
        const TUserRights& rights = run_.rights(to);
        if (!rights.CurrentFullAccess && rights.CurrentWriteAccessMask == 0)
            return TCopyOutcome::Skipped(TSkipReason::NoRight);
        Item* item = static_cast<Item*>(list(to).AddNew());
        keepSourceID(source, *item, to);
        copyContent(source, *item, to);
        finishCopy(source, *item, to);
        created = item;
        return TCopyOutcome::Written();
    }

    std::optional<TSkipReason> deleteRefusal(TSyncSide side, const Item& item) const override {
        if (item.ChangedElsewhere())
            return TSkipReason::ChangedMeanwhile;
        return destinationRefusal(item, side);
    }
    bool changedElsewhere(const Item& item) const override { return item.ChangedElsewhere(); }

    // Copies keep their source's ID (see keepSourceID): one ID names one item in every database.
    TIdLineage idLineage() const override { return TIdLineage::SameItem; }
    // Items name their parents and containers through their records, which must exist from the
    // first meeting on; the older of the two times keeps the newer side changed for a later run.
    bool recordsUnsettledFirstPairing() const override { return true; }

    // To the trash where the kind has one, in the skeleton's transaction. Descendants that must
    // stay are moved out of the subtree first; the list reports everything that went.
    std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<Item*>& victims,
                                        const TMustStay<Item>& mustStay) override {
        List& l = list(side);
        if (IsTreeKind(l.ItemType()))
            rescueChildren(side, victims, mustStay);
        QStringList ids;
        for (const Item* item : victims)
            ids << QString::number(item->idItem());
        return l.DeleteItems(ids.join(QLatin1Char(',')), true, true);
    }

    // Rows taken out of the trash for this run come out first, then the side's items are stored.
    // Either way a copy's row forgets when it was last in the trash: it holds the other side's
    // version now, with that version's change time.
    void store(TSyncSide side) override {
        const std::vector<int64_t>& restored = restored_[sideIndex(side)];
        const std::vector<int64_t>& overwritten = overwrittenRestored_[sideIndex(side)];
        if (!restored.empty() || !overwritten.empty()) {
            const TItemKindInfo& info = ItemKindInfo(list(side).ItemType());
            StatementHold undelete = run_.db(side).PrepareWriteSQL(
                1,
                QStringLiteral("update %1 set Status=0,Deleted=null where %2=:P0").arg(info.EditView, info.IdColumn));
            for (const std::vector<int64_t>* ids : {&restored, &overwritten})
                for (int64_t id : *ids) {
                    undelete->SetInt64(0, id);
                    undelete->ExecQuery();
                }
        }
        storeItems(side);
    }

    // In a tree, a row whose parent lies in the trash with it went along with the parent.
    bool deletedWithContainer(TSyncSide side, int64_t id) const override {
        const auto& parents = trashParent_[sideIndex(side)];
        const auto it = parents.find(id);
        return it != parents.end() && trashedAt(side, it->second).has_value();
    }

    std::optional<double> trashedAt(TSyncSide side, int64_t id) const override {
        const auto& trash = trashedAt_[sideIndex(side)];
        if (auto it = trash.find(id); it != trash.end())
            return it->second;
        return std::nullopt;
    }

    Item* restoreFromTrash(TSyncSide side, int64_t id) override {
        auto& trash = trashedAt_[sideIndex(side)];
        if (!trash.count(id))
            return nullptr;
        List& l = list(side);
        const TItemKindInfo& info = ItemKindInfo(l.ItemType());
        TSQL* query = run_.db(side).PrepareReadSQL(QStringLiteral("select %1 from %2 where %3=:P0 and Status<>0")
                                                       .arg(l.LoadFields(), l.LoadTable, info.IdColumn));
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        const int before = l.Count();
        l.LoadFromQuery(*query);
        if (l.Count() == before)
            return nullptr;
        trash.erase(id);
        restored_[sideIndex(side)].push_back(id);
        return static_cast<Item*>(l.Get(l.Count() - 1));
    }

    void stampDeletions(TSyncSide side, const std::vector<std::pair<int64_t, double>>& times) override {
        // A kind without a trash deletes its rows for good: there is no "Deleted" column to stamp
        // (the skeleton's notes of deletions keep the moment instead).
        if (!list(side).HasTrash())
            return;
        const TItemKindInfo& info = ItemKindInfo(list(side).ItemType());
        StatementHold stamp = run_.db(side).PrepareWriteSQL(
            1, QStringLiteral("update %1 set Deleted=:P0 where %2=:P1").arg(info.EditView, info.IdColumn));
        for (const auto& [id, at] : times) {
            stamp->SetDateTime(0, at);
            stamp->SetInt64(1, id);
            stamp->ExecQuery();
        }
    }

    // The subject (a task's or to-do's title), else the first line the program shows for it.
    QString titleOf(const Item& item) const override {
        if (!item.Subject().isEmpty())
            return item.Subject();
        return item.GetShortText().section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    // Every item has the row of its table kind, so the run log keeps its stored values.
    std::optional<TItemType> rowKind(const Item& item) const override { return item.TableKind(); }

protected:
    // The list of one side; the default constructs List from the side's database and rights. A
    // kind whose List cannot be made so (a base class of several kinds) must override it.
    virtual std::unique_ptr<List> makeList(TSyncSide side) {
        if constexpr (std::is_constructible_v<List, TDB&, const TUserRights&>) {
            return std::make_unique<List>(run_.db(side), run_.rights(side));
        } else {
            assert(!"makeList must be overridden for this list class");
            return nullptr;
        }
    }
    // Overwrites `dest`'s own content with `source`'s (through the setters), translating
    // references through the run's records.
    virtual void copyContent(const Item& source, Item& dest, TSyncSide to) = 0;
    // Moves `child`, whose parent is about to be deleted, out of the parent's subtree without
    // stamping its change time (so that its own pair decides about it) and writes it inside the
    // skeleton's transaction. The default puts it at the top level.
    virtual void moveOutOfDeletedParent(Item& child) {
        const double changed = child.LastChanged();
        child.SetidParent(0);
        child.SetLastChanged(changed);
        child.Store(true);
    }
    // Whether copies of this kind are noted for the links step (notes, messages, tree containers
    // and attachments are not).
    virtual bool notesCopiedIDs() const { return true; }
    // Writes the side's changed and new items, inside the skeleton's transaction.
    virtual void storeItems(TSyncSide side) { list(side).Store(true); }

    TSyncRun& run() const { return run_; }

private:
    // A copy takes its source's ID where the destination holds no row under it (live or in the
    // trash), so that an item keeps one ID in every database it reaches: databases that meet for
    // the first time, or a byte copy and its original, then know it for the same item, and a
    // deletion in one of them is recognised in the others. Only a connected user who sees every
    // row of the destination's table can know the ID to be free; elsewhere the copy keeps the ID
    // drawn for it.
    void keepSourceID(const Item& source, Item& copy, TSyncSide to) {
        if (!run_.rights(to).CurrentFullAccess || source.idItem() == 0)
            return;
        std::unordered_set<int64_t>& taken = takenIDs(to);
        if (taken.count(source.idItem()) || list(to).FindItem(source.idItem()))
            return;
        copy.TakeFreeID(source.idItem());
        taken.insert(source.idItem());
    }

    TSyncSide sideOf(const Item& item) const {
        return &item.List() == lists_[sideIndex(TSyncSide::DB2)].get() ? TSyncSide::DB2 : TSyncSide::DB1;
    }

    // When the rows of the side's table went to the trash: those in it now, and those taken out of
    // it again (live rows keep the moment in their "Deleted" column).
    void loadDeletionTimes(TSyncSide side) {
        auto& trash = trashedAt_[sideIndex(side)];
        auto& restored = restoredAt_[sideIndex(side)];
        trash.clear();
        restored.clear();
        const List& l = list(side);
        const TItemKindInfo& info = ItemKindInfo(l.ItemType());
        if (!l.HasTrash() || info.EditView.isEmpty() || idLineage() != TIdLineage::SameItem)
            return;
        auto& parents = trashParent_[sideIndex(side)];
        parents.clear();
        const QString parent = info.ParentColumn.isEmpty() ? QStringLiteral("0") : info.ParentColumn;
        TSQL* query =
            run_.db(side).PrepareReadSQL(QStringLiteral("select %1,Status,Deleted,%2 from %3 where Deleted is not null")
                                             .arg(info.IdColumn, parent, info.EditView));
        TSQLCloser closer(query);
        query->ExecQuery();
        for (; !query->Eof(); query->Next()) {
            const int64_t id = query->AsInt64(0);
            if (query->AsInteger(1) != 0) {
                trash[id] = query->AsDateTime(2);
                if (const int64_t idParent = query->AsInt64(3); idParent != 0 && idParent != id)
                    parents[id] = idParent;
            } else {
                restored[id] = query->AsDateTime(2);
            }
        }
    }

    // Every ID the destination's table holds for the connected user (the loaded items and the
    // trash), read on the first copy into that side.
    std::unordered_set<int64_t>& takenIDs(TSyncSide side) {
        auto& taken = takenIDs_[sideIndex(side)];
        if (!taken) {
            taken.emplace();
            const List& l = list(side);
            for (int i = 0; i < l.Count(); ++i)
                taken->insert(l.Get(i)->idItem());
            const TItemKindInfo& info = ItemKindInfo(l.ItemType());
            if (l.HasTrash() && !info.EditView.isEmpty()) {
                TSQL* query = run_.db(side).PrepareReadSQL(
                    QStringLiteral("select %1 from %2 where Status<>0").arg(info.IdColumn, info.EditView));
                TSQLCloser closer(query);
                query->ExecQuery();
                for (; !query->Eof(); query->Next())
                    taken->insert(query->AsInt64(0));
            }
        }
        return *taken;
    }

    void finishCopy(const Item& source, Item& dest, TSyncSide to) {
        const TSyncSide from = otherSide(to);
        dest.CopyNullsFrom(source);
        // After the content: a destination made read-only first would refuse it.
        const TAccessMask readAccess = run_.convertAccess(from, source.ReadAccess());
        dest.SetAccessMasks(readAccess, copyWriteAccess(source, readAccess, to));
        if (dest.Created() != source.Created()) {
            dest.SetCreated(source.Created());
            dest.SetModified(true);
        }
        // Last, after every setter has stamped: the copy carries its source's change time, so the
        // pair counts as unchanged in the next run.
        dest.SetLastChanged(lastChanged(source));
        auto& restored = restoredAt_[sideIndex(to)];
        if (restored.erase(dest.idItem()))
            overwrittenRestored_[sideIndex(to)].push_back(dest.idItem());
        if (notesCopiedIDs())
            run_.copiedIDs(from).push_back(source.idItem());
    }

    // The write mask of a copy whose read mask is `readAccess`: none for a read-only source; else
    // the source's translated by user as its read mask is, and never wider than the copy's read
    // mask (only those who may read it may write it). Where nobody of the source's write mask is a
    // user here, the copy is written by those who may read it (or, for a private copy, by the
    // connected user's mask) rather than made read-only: a read-only flag the source never had
    // would travel back to it.
    TAccessMask copyWriteAccess(const Item& source, TAccessMask readAccess, TSyncSide to) const {
        if (source.StatusReadOnly())
            return 0;
        TAccessMask writeAccess = run_.convertAccess(otherSide(to), source.WriteAccess());
        if (readAccess != 0 && readAccess != kAllAccess)
            writeAccess = writeAccess == kAllAccess ? readAccess : (writeAccess & readAccess);
        if (writeAccess == 0)
            writeAccess = readAccess != 0 ? readAccess : TAccessMask(run_.rights(to).CurrentWriteAccessMask);
        return writeAccess;
    }

    // Walks the subtrees of the victims once (through a parent → children index) and moves every
    // descendant that must stay out of the way; its own subtree goes with it.
    void rescueChildren(TSyncSide side, const std::vector<Item*>& victims, const TMustStay<Item>& mustStay) {
        List& l = list(side);
        std::unordered_map<int64_t, std::vector<Item*>> children;
        for (int i = 0; i < l.Count(); ++i) {
            Item* item = static_cast<Item*>(l.Get(i));
            if (item->idParent() != item->idItem())
                children[item->idParent()].push_back(item);
        }
        std::unordered_set<const Item*> seen(victims.begin(), victims.end());
        std::vector<Item*> pending(victims.begin(), victims.end());
        while (!pending.empty()) {
            Item* parent = pending.back();
            pending.pop_back();
            auto it = children.find(parent->idItem());
            if (it == children.end())
                continue;
            for (Item* child : it->second) {
                if (!seen.insert(child).second)
                    continue;
                if (mustStay(*child))
                    moveOutOfDeletedParent(*child);
                else
                    pending.push_back(child);
            }
        }
    }

    TSyncRun& run_;
    std::unique_ptr<List> lists_[2];
    std::optional<std::unordered_set<int64_t>> takenIDs_[2];
    std::unordered_map<int64_t, double> trashedAt_[2];     // rows in the trash: when they went in
    std::unordered_map<int64_t, int64_t> trashParent_[2];  // rows in the trash: their parents
    std::unordered_map<int64_t, double> restoredAt_[2];    // live rows once in the trash: when they went in
    std::vector<int64_t> restored_[2];                     // taken out of the trash by this run
    std::vector<int64_t> overwrittenRestored_[2];          // once in the trash, overwritten by a copy
    // Later than a time by the database's resolution.
    static constexpr double kOneTick = 1.0 / (86400.0 * 10000.0);
};

}  // namespace kivo
