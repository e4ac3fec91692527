#pragma once
// The strategy a kind plugs into the merge skeletons (ListSync.h, ItemSync.h): how its elements
// are loaded, named, compared, copied, deleted and stored. The skeletons own the merge rule, the
// sync records, cancellation, the mass-deletion guard and the run summary; a kind supplies only
// what differs.
//
// Element pointers handed out by `elements` must stay valid until `store` (lists that own their
// elements through unique pointers satisfy this; adding elements must not move existing ones).
// Thread: the run's thread.

#include "items/ItemTypes.h"
#include "sync/CopyOutcome.h"
#include "sync/SyncDirection.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

template <class E>
class TSyncKind {
public:
    virtual ~TSyncKind() = default;

    // Loads the elements of both sides (lists with parents sorted so that parents come first).
    virtual void load() = 0;
    // The elements of one side, in the order the merge takes them.
    virtual std::vector<E*> elements(TSyncSide side) const = 0;
    // An element's ID in its database; 0 while it has none (not yet stored).
    virtual int64_t idOf(const E& element) const = 0;
    virtual double lastChanged(const E& element) const = 0;
    // The read mask that decides whether an element is private (kinds without masks: all bits).
    virtual TAccessMask readAccess(const E&) const { return kAllAccess; }

    // The matching test: whether the DB1 element `x1` and the DB2 element `x2` are the same thing.
    virtual bool isEqual(const E& x1, const E& x2) const = 0;
    // A key that equal elements always share (a name, a built-in ID). The search for a partner
    // looks only among elements with the same key; the default puts every element under one key.
    virtual QString matchKey(const E&) const { return {}; }

    // Why `dest` (an element of `to`) may not be overwritten, or nothing when it may: tested before
    // every copy onto an existing element (the read-only destination rule).
    virtual std::optional<TSkipReason> destinationRefusal(const E&, TSyncSide) const { return std::nullopt; }
    // Overwrites `dest` (an element of `to`) with `source` (of the other side).
    virtual TCopyOutcome copy(const E& source, E& dest, TSyncSide to) = 0;
    // Adds a new element to `to` holding a copy of `source`; `created` receives it when written.
    virtual TCopyOutcome copyToNew(const E& source, TSyncSide to, E*& created) = 0;

    // Why `element` of `side` may not be deleted, or nothing when it may.
    virtual std::optional<TSkipReason> deleteRefusal(TSyncSide, const E&) const { return std::nullopt; }
    // Deletes elements of `side` from the database and from the list, at once (each call in a
    // write transaction of its own). Pointers to them are dead afterwards.
    virtual void deleteElements(TSyncSide side, const std::vector<E*>& victims) = 0;

    // Kinds whose merge runs inside one write transaction per database (contacts, groups, tasks).
    virtual bool mergesInTransaction() const { return false; }
    // Writes the side's changed and new elements; a new element has its ID afterwards.
    virtual void store(TSyncSide side) = 0;
    // After the lists and records are stored: the kind's dependent data (attachments, view
    // parameters).
    virtual void afterStore() {}
};

// How a merge step ended.
enum class TStepResult { Done, Cancelled, Refused };

}  // namespace kivo
