#pragma once
// The strategy a kind plugs into the merge skeleton (MergeSkeleton.h): how its elements are
// loaded, named, compared, copied, deleted and stored, and where it departs from the common run.
// The skeleton owns the merge rule, the sync records, the order of the writes, cancellation, the
// mass-deletion guard and the run summary; a kind supplies only what differs.
//
// Element pointers handed out by `elements` stay valid until the kind frees them itself: by a
// deletion (deleteElements reports what went), or after the skeleton released them (`released`).
// Adding elements must not move existing ones (lists of unique pointers satisfy this).
//
// Transactions. The skeleton starts and commits write transaction 1 of each database around
// every write it asks for (TOwnTransaction): `deleteElements` and `store` always run inside it and
// never start, commit or roll it back; with `transactions()` Merge or Together the copies run
// inside it too. Code that must write at once during the merge (a contact's reminders, a task
// stored at once) writes in that held transaction: TSyncRun::inMergeTransaction(side) tells it so
// (pass it as InTransaction). Starting the transaction again while it is held is an error, never a
// silent rollback of the merge's earlier work.
//
// Thread: the run's thread.

#include "items/ItemTypes.h"
#include "sync/CopyOutcome.h"
#include "sync/SyncDirection.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kivo {

class TSyncInfo;

// How a step ended.
enum class TStepResult { Done, Cancelled, Refused };

// Which writes of a step share write transaction 1 of each database.
enum class TMergeTransactions {
    // The merge writes nothing itself; the deletions of vanished pairs, the one-way deletions and
    // each side's store commit on their own (most kinds).
    None,
    // The merge (pair decisions and copies) runs inside one transaction per database, committed
    // when the merge is through (contacts, contact groups: reminders are stored inside it).
    Merge,
    // The merge, the one-way deletions and the side's store run in one transaction per database,
    // committed after that side's store: copies and deletions are committed together (tasks).
    Together,
};

// The order in which the DB2 elements are taken.
enum class TDB2Order {
    VariantDefault,  // the list variant from the last to the first, the item variant from the first
    FirstToLast,
    LastToFirst,
};

// What equal IDs of the two sides tell about two elements.
enum class TIdLineage {
    // Nothing: each database numbers its elements itself (users, categories, field definitions).
    None,
    // The same item: IDs are random and a copy keeps its source's ID, so two elements with one ID
    // descend from one item (a copy of it, or a byte copy of its database).
    SameItem,
};

// For deleteElements: whether an element that a deletion would take along (a child of a deleted
// tree parent) must stay, because it still has a live partner or the run leaves it alone.
template <class E>
using TMustStay = std::function<bool(const E&)>;

template <class E>
class TSyncKind {
public:
    virtual ~TSyncKind() = default;

    // ---- Elements ----
    // Loads the elements of both sides (lists with parents sorted so that parents come first). A
    // kind that processes one side element by element loads only what matching needs and the rest
    // in `copy` / `copyToNew`.
    virtual void load() = 0;
    // The elements of one side, in the kind's order.
    virtual std::vector<E*> elements(TSyncSide side) const = 0;
    // An element's ID in its database; 0 while it has none (not yet stored).
    virtual int64_t idOf(const E& element) const = 0;
    virtual double lastChanged(const E& element) const = 0;
    // The read mask that decides whether an element is private (kinds without masks: all bits).
    virtual TAccessMask readAccess(const E&) const { return kAllAccess; }
    // The order of the pass over DB2's elements.
    virtual TDB2Order db2Order() const { return TDB2Order::VariantDefault; }

    // ---- Matching ----
    // The matching test: whether the DB1 element `x1` and the DB2 element `x2` are the same thing.
    // It may consult the records of this kind (parents paired): pairs found earlier in the same
    // pass are in them already.
    virtual bool isEqual(const E& x1, const E& x2) const = 0;
    // A key that equal elements always share (a name, a built-in ID). The search for a partner
    // looks only among elements with the same key; the default puts every element under one key.
    virtual QString matchKey(const E&) const { return {}; }
    // The element's content as the program shows it, which tells apart elements the matching test
    // finds equal (two contacts "John Smith", two tasks "Meeting" at one time): the one with equal
    // content is the partner. Empty when the kind cannot tell (the default).
    virtual QString contentOf(const E&) const { return {}; }
    // What the two sides' IDs tell (see TIdLineage). With SameItem a first pairing takes the
    // element with the same ID before any other, whatever the matching test says (one of the two
    // may have been changed since they parted).
    virtual TIdLineage idLineage() const { return TIdLineage::None; }

    // ---- Copying ----
    // Why `dest` (an element of `to`) may not be overwritten, or nothing when it may: tested before
    // every copy onto an existing element (the read-only destination rule).
    virtual std::optional<TSkipReason> destinationRefusal(const E&, TSyncSide) const { return std::nullopt; }
    // Overwrites `dest` (an element of `to`) with `source` (of the other side). Unchanged when
    // `dest` held the same already.
    virtual TCopyOutcome copy(const E& source, E& dest, TSyncSide to) = 0;
    // Adds a new element to `to` holding a copy of `source`; `created` receives it when written.
    virtual TCopyOutcome copyToNew(const E& source, TSyncSide to, E*& created) = 0;
    // An existing element of `to` that receives the copy of `source` instead of a new element (the
    // global-folders mail account 1 that every database has), or nullptr for a new element. The
    // skeleton copies onto it and records the pair unless that record exists already.
    virtual E* existingTargetFor(const E& /*source*/, TSyncSide /*to*/) { return nullptr; }

    // Two equal elements found without a record whose times differ in a way the run's direction
    // may not settle: with true they are recorded anyway, with the older of the two times, so that
    // their dependants pair through the record now and a later run in the other direction still
    // sees the newer side as changed (containers and field definitions, which items name). With
    // false (the default) they stay unrecorded and are compared afresh next time.
    virtual bool recordsUnsettledFirstPairing() const { return false; }
    // Whether a copy carries its source's change time (the default). The records of a pair then
    // hold that time, and each side counts as changed when its time differs from it. A kind whose
    // copies are stamped anew (users) has its records stamped with the moment of the run instead.
    virtual bool copiesKeepChangeTime() const { return true; }

    // ---- Pairs ----
    // Told once for every pair of this step: pairs by record (before anything is written), first
    // pairings and new copies (once their record is added). Notes join their tabs' lists here.
    virtual void paired(E& /*x1*/, E& /*x2*/, TSyncInfo& /*record*/) {}
    // The skeleton is done with `element` (its pair is decided and written, or its copy is made and
    // recorded): a kind that processes a side element by element may drop its content or free it
    // now (messages, attachment data). Elements still to be stored are not released.
    virtual void released(TSyncSide /*side*/, E& /*element*/) {}

    // ---- Deleting ----
    // Why `element` of `side` may not be deleted, or nothing when it may. A refused deletion keeps
    // its record and is counted; the next run tries again.
    virtual std::optional<TSkipReason> deleteRefusal(TSyncSide, const E&) const { return std::nullopt; }
    // Deletes `victims` of `side` from the database and from the list, inside the transaction the
    // skeleton holds. Elements the deletion would take along (children of a tree kind) for which
    // `mustStay` is true are first moved out of the way (to the top level, their change time
    // kept), so that their own pair decides about them. Returns the IDs of every element that
    // really went: victims and what went with them; a victim missing from it was refused. Pointers
    // to the elements that went are dead afterwards.
    virtual std::vector<int64_t> deleteElements(TSyncSide side, const std::vector<E*>& victims,
                                                const TMustStay<E>& mustStay) = 0;
    // One-way runs with "AllowDelete" delete what the source lacks before the merge instead of
    // after it (contact fields: the destination's surplus fields go before contacts compare).
    virtual bool oneWayDeletionsFirst() const { return false; }
    // Inside the transaction of a deletion: the deleted elements of `side` (IDs with times) were
    // deleted on the other side at those moments, which their trash rows keep instead of now (a
    // kind without a trash keeps them in its notes of deletions, and has nothing to stamp).
    virtual void stampDeletions(TSyncSide, const std::vector<std::pair<int64_t, double>>&) {}

    // Whether `element` of `side`, whose partner vanished and which the run would delete, holds
    // what the run keeps (a container with content added or changed since the last run): then the
    // deletion is not carried, the element loses its record and is copied to the other side again,
    // with its content.
    virtual bool survivesDeletion(TSyncSide, const E&) { return false; }
    // Whether the trash row `id` of `side` went to the trash along with its container (its list,
    // its parent) rather than on its own: its partner, changed since the last run, then survives
    // and takes it out of the trash again.
    virtual bool deletedWithContainer(TSyncSide, int64_t) const { return false; }

    // ---- Trash (kinds whose IDs name one item everywhere, TIdLineage::SameItem) ----
    // Whether the kind's deletions leave no trash row behind (to-do lists): the skeleton then notes
    // the deletions it carries itself (sync/Tombstones.h) and reads them back as trashedAt does.
    virtual bool keepsTombstones() const { return false; }
    // When the row `id` of `side` went to the trash, if that side holds it there.
    virtual std::optional<double> trashedAt(TSyncSide, int64_t) const { return std::nullopt; }
    // Takes the row `id` of `side` out of the trash as an element of the step (written live with
    // the side's store), to receive the other side's version; nullptr when it cannot.
    virtual E* restoreFromTrash(TSyncSide, int64_t) { return nullptr; }

    // ---- Storing ----
    // Which writes share a transaction (see TMergeTransactions).
    virtual TMergeTransactions transactions() const { return TMergeTransactions::None; }
    // Writes the side's changed and new elements inside the skeleton's transaction; a new element
    // has its ID afterwards.
    virtual void store(TSyncSide side) = 0;
    // After the side's store: the element was left unwritten because another user changed its row
    // since the load (a store writes only rows still as the run read them). Its copy is then
    // counted as skipped (ChangedMeanwhile) and its record stays as it was, so that the next run
    // compares the two versions again; a deletion refused so is counted the same way.
    virtual bool changedElsewhere(const E&) const { return false; }
    // The lists and records wait for a later fix-up of the kind's step (mail identities wait for
    // the accounts): the skeleton stops after the merge and the caller finishes with
    // TMerge::storeLater().
    virtual bool storesLater() const { return false; }
    // After the lists and records are stored: the kind's dependent data (attachments, view
    // parameters).
    virtual void afterStore() {}

    // ---- Journal (the preview's list and the run log, SyncJournal.h) ----
    // The title, subject or name the program shows for `element`.
    virtual QString titleOf(const E&) const { return {}; }
    // The item kind whose table (items/ItemTypes.h: EditView and IdColumn) holds the element's
    // row, for the stored rows of the run log; nothing for elements that are not items.
    virtual std::optional<TItemType> rowKind(const E&) const { return std::nullopt; }
};

}  // namespace kivo
