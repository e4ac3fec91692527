#pragma once
// Field definitions sync: the custom-field definitions of one item kind (contact fields, contact
// group fields, to-do fields, password-entry fields) through the list variant of the merge, over
// the enabled definitions of both databases.
//
// Built-in definitions (ID 1 to 999) mean the same in every database and pair by ID; user
// definitions pair by name and type, so two same-named fields of different types stay two fields
// and their values are never reinterpreted. A definition missing on one side is added there: a
// built-in one under its own ID with its stored name, a user one under a new ID of at least 1000
// that the destination does not use yet. A definition vanished on one side is deleted on the
// other (a built-in one is only disabled there). Contact lists take part with their address
// heads only: an address travels as a whole (head and four components).
//
// Rights: adding, changing and deleting definitions in a database needs the connected user's
// right to edit field definitions there; without it the write is counted as skipped ("no right")
// and no record is written for a definition the destination did not get, so no value of that
// field is carried either. The next run tries again.
//
// A first pairing the run's direction cannot settle (the newer definition on the side the run may
// not write) is still recorded, with the older of the two change times: the items of the kind
// need the record to carry their values, and a later run in the other direction still finds the
// newer definition changed.
//
// Entry points. The item steps call these before they load any item (item values are indexed by
// the position of their definition): the contacts step with its contact and group field lists
// (which then hold the synchronised definitions), the to-dos step with the to-do field lists, the
// password entries step with the password-entry field lists. Each stores both lists and the
// records before it returns; the run's record lists of the field kinds stay with the run
// (TSyncRun::records), for the item copies to translate field IDs through.
//
// Errors: EDatabaseError from the database. Thread: the run's thread.

#include "sync/SyncKind.h"
#include "sync/SyncSummary.h"

#include <functional>
#include <optional>

namespace kivo {

class TBaseField;
class TBaseFieldList;
class TContactFieldList;
class TPassEntryFieldList;
class TSyncInfoList;
class TSyncRun;
class TTaskFieldList;

// The matching test: the same built-in ID, or two user definitions of the same type and the same
// shown name (exact).
bool IsEqualField(const TBaseField& f1, const TBaseField& f2);

// The destination's ID of field definition `idField` of side `from`: its partner by the field
// records; a built-in definition is the same everywhere; nothing for a user definition without a
// partner (its values are not copied).
std::optional<int32_t> TranslateFieldID(const TSyncInfoList& fields, int32_t idField, TSyncSide from);

// The definition of `source` (stored name, choice values, type; for contact fields also the
// anniversary category and the bottom flag) through the setters, then the source's change time.
void CopyField(const TBaseField& source, TBaseField& dest);

// What one owner of definitions adds to the common sync.
struct TFieldSyncOwner {
    // One-way runs with "AllowDelete" remove the destination's surplus definitions before the
    // merge (contacts: before contacts compare).
    bool oneWayDeletionsFirst = false;
    // Called after every copy of a definition into `to` (a contact field's anniversary category
    // is translated here by the contacts step).
    std::function<void(const TBaseField& source, TBaseField& dest, TSyncSide to)> afterCopy;
};

// Synchronises the enabled definitions of `list1` (DB1) and `list2` (DB2), both loaded, with
// `records`, counting into `counter`. Stores both lists and the records.
TStepResult AutoSyncField(TSyncRun& run, TSyncCounter counter, TBaseFieldList& list1, TBaseFieldList& list2,
                          TSyncInfoList& records, const TFieldSyncOwner& owner = {});

// The to-do field definitions (records of kind 24), counted as the to-dos' part "todoFields".
TStepResult AutoSyncToDoFields(TSyncRun& run, TTaskFieldList& list1, TTaskFieldList& list2);
// The password-entry field definitions (records of kind 20), counted as the password entries' part
// "passEntryFields".
TStepResult AutoSyncPassEntryFields(TSyncRun& run, TPassEntryFieldList& list1, TPassEntryFieldList& list2);
// The contact field definitions (records of kind 1, or 2 for group lists), counted as the
// contacts' part "contactFields" or "groupFields"; one-way deletions come first. `owner` may add
// the contacts step's own copy work (its oneWayDeletionsFirst is always set here).
TStepResult AutoSyncContactField(TSyncRun& run, TContactFieldList& list1, TContactFieldList& list2,
                                 TFieldSyncOwner owner = {});

}  // namespace kivo
