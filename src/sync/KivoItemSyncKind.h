#pragma once
// The part of an item kind's sync strategy that every kind built on TKivoItem shares: its lists
// (one per database, loaded whole, trees sorted so that parents come first), IDs, change times
// and masks, the read-only destination rule, deletion to the trash, storing, and what every copy
// ends with: the access mask translated by user name, the source's change time, and the source's
// ID noted in the run's copied IDs. A kind derives from it and adds its matching test
// (isEqual, optionally matchKey) and the copy of its own content (copyContent).
//
// Item must derive from TKivoItem and List from TKivoItemList, constructible from
// (TDB&, const TUserRights&), with AddNew returning an Item.
//
// Thread: the run's thread. Errors: EDatabaseError / EKivoError from the lists.

#include "db/SessionState.h"
#include "items/TKivoItem.h"
#include "items/TKivoItemList.h"
#include "sync/SyncKind.h"
#include "sync/SyncRun.h"

#include <QStringList>
#include <memory>

namespace kivo {

template <class Item, class List>
class TKivoItemSyncKind : public TSyncKind<Item> {
public:
    explicit TKivoItemSyncKind(TSyncRun& run) : run_(run) {}

    List& list(TSyncSide side) const { return *lists_[sideIndex(side)]; }

    void load() override {
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            auto& slot = lists_[sideIndex(side)];
            if (!slot)
                slot = std::make_unique<List>(run_.db(side), run_.rights(side));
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
        copyContent(source, dest, to);
        finishCopy(source, dest, to);
        return TCopyOutcome::Written();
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

    // To the trash where the kind has one, in a write transaction of its own.
    void deleteElements(TSyncSide side, const std::vector<Item*>& victims) override {
        QStringList ids;
        for (const Item* item : victims)
            ids << QString::number(item->idItem());
        list(side).DeleteItems(ids.join(QLatin1Char(',')), true, false);
    }

    void store(TSyncSide side) override { list(side).Store(false); }

protected:
    // Overwrites `dest`'s own content with `source`'s (through the setters), translating
    // references through the run's records.
    virtual void copyContent(const Item& source, Item& dest, TSyncSide to) = 0;
    // Whether copies of this kind are noted for the links step (notes, messages, tree containers
    // and attachments are not).
    virtual bool notesCopiedIDs() const { return true; }

    TSyncRun& run() const { return run_; }

private:
    void finishCopy(const Item& source, Item& dest, TSyncSide to) {
        const TSyncSide from = otherSide(to);
        dest.SetAccess(run_.convertAccess(from, source.ReadAccess()));
        // Last, after every setter has stamped: the copy carries its source's change time, so the
        // pair counts as unchanged in the next run.
        dest.SetLastChanged(source.LastChanged());
        if (notesCopiedIDs())
            run_.copiedIDs(from).push_back(source.idItem());
    }

    TSyncRun& run_;
    std::unique_ptr<List> lists_[2];
};

}  // namespace kivo
