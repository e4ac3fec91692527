#include "sync/TreeParents.h"

#include "items/ItemTime.h"
#include "items/TKivoItem.h"
#include "sync/TSyncInfoList.h"

#include <algorithm>

namespace kivo {

namespace {

// How much later than its record a restamped item is at least: more than the database's time
// resolution, so the next run cannot read the two times as one.
constexpr double kStampStep = 1.0 / (24 * 60 * 60 * 1000);  // one millisecond
// How much earlier than its source a copy without its source's parent is: more than the
// database's time resolution.
constexpr double kBehindStep = kStampStep;

}  // namespace

std::optional<int64_t> TTreeParents::ParentPartner(const TKivoItem& source, TSyncSide to) const {
    const int64_t parent = source.idParent();
    if (parent == 0 || parent == -1)
        return 0;
    int64_t partner = 0;
    if (records_.FindID(parent, otherSide(to), partner))
        return partner;
    const auto& copied = newCopies_[sideIndex(to)];
    if (auto it = copied.find(parent); it != copied.end())
        return it->second;
    return std::nullopt;
}

void TTreeParents::Place(const TKivoItem& source, TKivoItem& dest, TSyncSide to) {
    placeUnderParent(source, dest, to);
    copies_[sideIndex(to)].emplace_back(&source, &dest);
}

void TTreeParents::PlaceAgain(TSyncSide side) {
    for (const auto& [source, dest] : copies_[sideIndex(side)]) {
        placeUnderParent(*source, *dest, side);
        if (withoutParent_.count(dest) && !restamp_.count(dest))
            dest->SetLastChanged(source->LastChanged() - kBehindStep);
    }
}

void TTreeParents::placeUnderParent(const TKivoItem& source, TKivoItem& dest, TSyncSide to) {
    const std::optional<int64_t> partner = ParentPartner(source, to);
    if (partner)
        withoutParent_.erase(&dest);
    else
        withoutParent_.insert(&dest);
    if (!partner && withoutPartner_ == TWithoutPartner::KeepDestination)
        return;
    const int64_t parent = partner.value_or(0);
    if (parent == dest.idParent())
        return;
    // Placing the copy is part of the copy: it keeps the change time the copy carries (its
    // source's), or the pair would read as changed here in the next run.
    const double changed = dest.LastChanged();
    dest.SetidParent(parent);
    dest.SetLastChanged(changed);
    if (dest.idParent() != parent) {
        // Refused: the parent lies inside the item's own subtree here (crossed moves). The top
        // level, stamped again after this run's records, lets the next run bring both trees
        // together.
        dest.SetidParent(0);
        if (restamp_.insert(&dest).second)
            restampOrder_.emplace_back(&dest, to);
    }
}

void TTreeParents::Restamp() {
    for (const auto& [item, side] : restampOrder_) {
        double stamp = NowDayCount();
        if (const TSyncInfo* record = records_.FindSyncInfo(item->idItem(), side))
            stamp = std::max(stamp, record->LastChanged() + kStampStep);
        item->MarkChanged();
        item->SetLastChanged(stamp);
        item->Store(/*InTransaction=*/false);
    }
    restampOrder_.clear();
    restamp_.clear();
}

}  // namespace kivo
