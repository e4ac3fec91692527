#pragma once
// Lists of contacts that an item names (a group's members, a to-do's assignees), carried from one
// database into the other.
//
// Only contacts known to both sides follow the source: a source contact with a partner (by the
// contact records) is named by that partner; one without a partner is left out. Every contact of
// the destination's list that the source cannot name stays: one without a record, one the
// source's connected user cannot see (another user's private contact, one in the trash), and one
// that is private while private items stay home. So a copy never drops a member or an assignee
// that the other database simply does not show.
//
// Whether a database shows a contact (a live row of its contact view) and its read mask are asked
// only for the destination's contacts that have a partner: one by one while few are asked for,
// then all of that side's contacts at once. Make the object after the contacts of this run are
// stored.
// Errors: EDatabaseError. Thread: the run's thread.

#include "items/ItemTypes.h"
#include "sync/SyncDirection.h"

#include <QStringList>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace kivo {

class TSyncInfoList;
class TSyncRun;

class TContactReferences {
public:
    // Translates through the run's contact records.
    explicit TContactReferences(TSyncRun& run);

    // The list for the destination (otherSide(from)): the source's contacts that the destination
    // can name, then the destination's own (`destIDs`) that the source cannot name.
    QStringList Translate(const QStringList& sourceIDs, const QStringList& destIDs, TSyncSide from);

private:
    // The read mask of contact `id` of `side` when the connected user sees it there; nothing when
    // not (another user's private contact, one in the trash, none).
    std::optional<TAccessMask> visibleContact(TSyncSide side, int64_t id);

    TSyncRun& run_;
    const TSyncInfoList& contacts_;
    // Per side: the contacts asked for one by one, and all contacts once so many were asked.
    std::unordered_map<int64_t, std::optional<TAccessMask>> asked_[2];
    std::optional<std::unordered_map<int64_t, TAccessMask>> visible_[2];
};

}  // namespace kivo
