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
#include "items/TKivoItem.h"
#include "items/TKivoItemList.h"
#include "sync/SyncKind.h"
#include "sync/SyncRun.h"

#include <QStringList>
#include <cassert>
#include <memory>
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
            if (!lists_[sideIndex(side)])
                lists_[sideIndex(side)] = makeList(side);
    }

    void load() override {
        prepareLists();
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            auto& slot = lists_[sideIndex(side)];
            slot->LoadAll();
            if (IsTreeKind(slot->ItemType()))
                slot->SortByLevel();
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
    double lastChanged(const Item& item) const override { return item.LastChanged(); }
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
        copyContent(source, *item, to);
        finishCopy(source, *item, to);
        created = item;
        return TCopyOutcome::Written();
    }

    std::optional<TSkipReason> deleteRefusal(TSyncSide side, const Item& item) const override {
        return destinationRefusal(item, side);
    }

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

    void store(TSyncSide side) override { list(side).Store(true); }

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

    TSyncRun& run() const { return run_; }

private:
    void finishCopy(const Item& source, Item& dest, TSyncSide to) {
        const TSyncSide from = otherSide(to);
        dest.CopyNullsFrom(source);
        dest.SetAccess(run_.convertAccess(from, source.ReadAccess()));
        // After the access and the content: a destination made read-only first would refuse them.
        dest.SetStatusReadOnly(source.StatusReadOnly());
        if (dest.Created() != source.Created()) {
            dest.SetCreated(source.Created());
            dest.SetModified(true);
        }
        // Last, after every setter has stamped: the copy carries its source's change time, so the
        // pair counts as unchanged in the next run.
        dest.SetLastChanged(source.LastChanged());
        if (notesCopiedIDs())
            run_.copiedIDs(from).push_back(source.idItem());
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
};

}  // namespace kivo
