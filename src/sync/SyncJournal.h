#pragma once
// What a run tells, item by item, to whoever listens: every write it made (an element copied to a
// side as a new one, updated there or deleted from it) and every write it meant to make but did
// not (skipped, with the reason), with the side whose version or deletion was carried and whether
// both sides had changed the pair (a conflict). The preview lists these; the run log writes them
// down with the stored rows.
//
// The merge skeleton reports a write when it counts it, after the commit that made it lasting, so
// the entries of a run agree with its summary; skips and conflicts whose copy found nothing to
// change are reported when they are decided. A kind built on the skeleton is reported without code
// of its own; what it adds is its elements' titles and, for items, their row kind
// (TSyncKind::titleOf, rowKind).
//
// Stored rows: when the journal asks for them (wantsRows) and the run is not a preview, an update
// or deletion of an item carries the item's row as it was stored before the write (read from the
// committed state, before the commit of the write: sync/StoredRow.h) and a digest of the row as
// the write left it (read after that commit), so that a later restore can tell whether the row
// has changed since.
//
// Thread: the run's thread. A journal must not throw from record (the run cannot undo its writes
// because a listener failed); one that cannot keep what it is told says so afterwards.

#include "items/ItemTypes.h"
#include "sync/SyncDirection.h"
#include "sync/SyncSummary.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {

enum class TJournalAction : int {
    Copy,       // a new element written into `side`, a copy of the other side's
    Update,     // an existing element of `side` overwritten with its partner's version
    Delete,     // an element deleted from `side` (to the trash where the kind has one)
    Skip,       // a write into `side` that did not happen (`reason`)
    Unchanged,  // a conflict whose winning version the loser held already: nothing written
};
// "copy", "update", "delete", "skip", "unchanged"
QString journalActionKey(TJournalAction action);

// Why the write was wanted.
enum class TJournalCause : int {
    Changed,       // the pair changed on the other side only
    Conflict,      // both sides changed the pair since the last run; the other side's change won
    FirstPairing,  // two equal elements met for the first time; the newer one won
    New,           // the other side has an element this side lacks
    DeletedThere,  // the partner was deleted on the other side
    NotInSource,   // a one-way run: the source side lacks the element
};
// "changed", "conflict", "firstPairing", "new", "deletedThere", "notInSource"
QString journalCauseKey(TJournalCause cause);

struct TJournalEntry {
    TSyncKindId kind = TSyncKindId::Users;
    QString part;                     // the part's key ("todoLists") when a part of the kind wrote it, else empty
    QString partName;                 // and its display name ("To-do lists")
    TSyncSide side = TSyncSide::DB1;  // the database written (or that a skipped write was meant for)
    TJournalAction action = TJournalAction::Copy;
    TJournalCause cause = TJournalCause::Changed;
    TSkipReason reason = TSkipReason::ReadOnly;  // Skip only
    int64_t id = 0;                              // the element's ID in `side` (a new copy's new ID; 0 if unknown)
    QString title;                               // the title, subject or name the program shows (plain)
    std::optional<TItemType> rowKind;            // the item kind whose table holds the element's row
    QJsonObject before;                          // the stored row before the write (see the top)
    QString afterDigest;                         // digest of the stored row after the write

    // The side whose version (or deletion) the write carries: always the other one.
    TSyncSide from() const { return otherSide(side); }
    bool conflict() const { return cause == TJournalCause::Conflict; }
};

// {"kind": "todos", "part": "todoLists", "side": 1, "action": "update", "cause": "conflict",
//  "conflict": true, "from": 2, "id": "…", "title": …, "reason": "readOnly", "itemType": 4}: "part"
// only for a part, "reason" only for a skip, "itemType" only for items; the ID as decimal text
// (item IDs need all 64 bits). Without `withTitle` the title is left out (the log of an encrypted
// database). Stored rows are not part of it.
QJsonObject JournalEntryToJson(const TJournalEntry& entry, bool withTitle = true);
// One line for a person, e.g.
//   To-dos: update on DB1 "Buy milk" (conflict: both sides changed it; DB2's change wins)
QString JournalEntryText(const TJournalEntry& entry);
// The same from the JSON form (the run log), which may lack the title.
QString JournalEntryText(const QJsonObject& entry);

class TSyncJournal {
public:
    virtual ~TSyncJournal() = default;
    // Whether updates and deletions of items carry their stored rows (the run log); reading them
    // costs a query per written item, so the preview does without.
    virtual bool wantsRows() const { return false; }
    virtual void record(const TJournalEntry& entry) = 0;
    // The two databases' IDs as the run settled them before writing anything (a byte copy or an
    // older state may just have been given a new one): what the run's writes are recorded under.
    virtual void identities(int32_t /*id1*/, int32_t /*id2*/) {}
};

// A journal that keeps every entry in memory, in the order told (the preview's list).
class TJournalList final : public TSyncJournal {
public:
    void record(const TJournalEntry& entry) override { entries.push_back(entry); }
    std::vector<TJournalEntry> entries;
};

}  // namespace kivo
