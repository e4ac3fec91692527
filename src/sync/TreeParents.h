#pragma once
// The parents of the items a tree kind copies (to-dos, contact groups): a copy names its source's
// parent as the destination knows it.
//
// Translation: a source at the top level goes to the top level; a source parent with a partner
// (by record, or copied in this run) gives that partner; a source parent without a partner gives
// the top level or leaves the destination's parent as it is, as the kind says.
//
// Two passes. Each copy is placed when it is made, and placed again when its side is stored
// (PlaceAgain), when every item copied in this run has its partner: an item moved under an item
// that is new in the same run keeps that parent, whichever of the two was copied first. The
// kind's list then writes its tree parents first.
//
// Cycles: a parent inside the item's own subtree of the destination (the two databases moved
// items under each other) is refused by the item (SetidParent); the item goes to the top level
// instead and is stamped once the run's records are written (Restamp), later than its record, so
// that the next run finds it changed and makes both trees equal. A cycle is never stored.
//
// A parent without a partner: the copy cannot stand where its source stands, so it must not read as
// agreeing with its source. It keeps a change time a little earlier than its source's (the pair's
// record holds the source's): the next run finds the source the later version and places the copy
// again, when the parent may have its partner.
//
// Items are held by pointer from their copy to the end of the step: they belong to the kind's
// lists, which outlive this object, and a copied item is never deleted by the step that copied it.
// Errors: EDatabaseError from Restamp's stores. Thread: the run's thread.

#include "sync/SyncDirection.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kivo {

class TKivoItem;
class TSyncInfoList;

class TTreeParents {
public:
    // What a copy gets whose source parent has no partner in the destination.
    enum class TWithoutPartner {
        TopLevel,         // the top level
        KeepDestination,  // the destination's own parent (a new copy: the top level)
    };

    TTreeParents(const TSyncInfoList& records, TWithoutPartner withoutPartner)
        : records_(records), withoutPartner_(withoutPartner) {}

    // `created` in `to` is the copy of the source item `sourceId`, made in this run.
    void NoteNewCopy(TSyncSide to, int64_t sourceId, int64_t created) { newCopies_[sideIndex(to)][sourceId] = created; }

    // Gives `dest` (of `to`) the translation of `source`'s parent and remembers the copy for the
    // second pass.
    void Place(const TKivoItem& source, TKivoItem& dest, TSyncSide to);
    // The second pass over every copy into `side` (before that side's list is stored).
    void PlaceAgain(TSyncSide side);
    // Stamps and writes (in a transaction of their own) the copies that went to the top level
    // against their source; call it after the step's records are stored.
    void Restamp();

    // The partner in `to` of `source`'s parent: 0 for the top level, nothing when it has none.
    std::optional<int64_t> ParentPartner(const TKivoItem& source, TSyncSide to) const;

private:
    void placeUnderParent(const TKivoItem& source, TKivoItem& dest, TSyncSide to);

    const TSyncInfoList& records_;
    TWithoutPartner withoutPartner_;
    // Items copied to a side in this run: source ID → the copy's ID.
    std::unordered_map<int64_t, int64_t> newCopies_[2];
    // Every copy of this run onto a side (source, destination), for the second pass.
    std::vector<std::pair<const TKivoItem*, TKivoItem*>> copies_[2];
    std::unordered_set<TKivoItem*> withoutParent_;  // copies whose source parent has no partner
    std::unordered_set<TKivoItem*> restamp_;
    std::vector<std::pair<TKivoItem*, TSyncSide>> restampOrder_;
};

}  // namespace kivo
