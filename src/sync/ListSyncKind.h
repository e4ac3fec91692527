#pragma once
// The part of a list kind's sync strategy that every small reference list shares (users,
// categories and field definitions; note icons, templates, PGP keys, thread parameters, mail
// accounts, identities, servers and rules join the same way): one list per database, owned by the
// kind or lent by the run or the calling step, the elements handed to the merge skeleton
// (MergeSkeleton.h, list variant), deleting and reporting what really went, and each side's store.
//
// A kind derives from TListSyncKind<E, List> and supplies, besides what TSyncKind asks of every
// kind (idOf, lastChanged, isEqual, copy, copyToNew, and usually matchKey and titleOf):
//   void removeFromList(TSyncSide side, List& list, const std::vector<int64_t>& ids)
//       deletes the elements with these IDs from the side's database and from its list, inside
//       the transaction the skeleton holds; one it may not delete stays in the list;
//   deleteRefusal, where some elements may never or not now be deleted;
// and overrides where it departs from the defaults:
//   loadList       List::Load(), where the list has one (a list without is taken as loaded);
//   takesPart      every entry of the list is an element (field definitions: the enabled ones);
//   storeList      List::Store(/*InTransaction=*/true).
// After removeFromList an ID still among the side's elements counts as not deleted (refused).
//
// List must offer Count() and Get(int) giving an E* (OwningList does), and Store(bool) unless the
// kind overrides storeList. Element pointers stay valid until the kind
// removes the elements.
//
// Thread: the run's thread. Errors: EDatabaseError / EKivoError from the lists.

#include "sync/SyncKind.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace kivo {

template <class E, class List>
class TListSyncKind : public TSyncKind<E> {
public:
    // Lists the kind owns, one per database (DB1, DB2).
    TListSyncKind(std::unique_ptr<List> list1, std::unique_ptr<List> list2)
        : owned_{std::move(list1), std::move(list2)}, lists_{owned_[0].get(), owned_[1].get()} {}
    // Lists lent to the kind; they outlive it.
    TListSyncKind(List& list1, List& list2) : lists_{&list1, &list2} {}

    List& list(TSyncSide side) const { return *lists_[sideIndex(side)]; }

    void load() override {
        for (TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
            loadList(list(side));
    }

    std::vector<E*> elements(TSyncSide side) const override {
        const List& l = list(side);
        std::vector<E*> out;
        out.reserve(size_t(l.Count()));
        for (int i = 0; i < l.Count(); ++i)
            if (E* element = l.Get(i); takesPart(*element))
                out.push_back(element);
        return out;
    }

    std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<E*>& victims, const TMustStay<E>&) override {
        std::vector<int64_t> ids;
        ids.reserve(victims.size());
        for (const E* element : victims)
            ids.push_back(this->idOf(*element));
        removeFromList(side, list(side), ids);
        std::unordered_set<int64_t> left;
        for (const E* element : elements(side))
            left.insert(this->idOf(*element));
        std::vector<int64_t> removed;
        for (int64_t id : ids)
            if (!left.count(id))
                removed.push_back(id);
        return removed;
    }

    void store(TSyncSide side) override { storeList(side, list(side)); }

protected:
    virtual void loadList(List& l) {
        if constexpr (requires { l.Load(); })
            l.Load();
    }
    virtual bool takesPart(const E&) const { return true; }
    virtual void removeFromList(TSyncSide side, List& l, const std::vector<int64_t>& ids) = 0;
    virtual void storeList(TSyncSide, List& l) { l.Store(/*InTransaction=*/true); }

private:
    std::unique_ptr<List> owned_[2];
    List* lists_[2];
};

}  // namespace kivo
