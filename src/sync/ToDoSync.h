#pragma once
// To-dos sync, through the item variant of the merge. The to-do lists and the to-do field
// definitions are synchronised first, before any to-do of either database is loaded, so that the
// list and field records exist and no value is read against definitions that change afterwards.
//
// To-dos pair when their start, end and title are equal and their lists and parents are paired
// (two to-dos without a list or parent count as paired there). A copy translates:
//   - the list through the to-do list records; a list without a partner keeps the destination's
//     list (a new to-do goes to the destination's default list);
//   - the parent through the to-do records, again after both merge passes so that a to-do moved
//     under a to-do new in this run keeps that parent; a parent that would close a cycle (crossed
//     moves in the two databases) puts the to-do at the top level, stamped, so that the next run
//     makes both trees equal; each side's tree is written parents first;
//   - the category through the category records (built-ins to themselves);
//   - the assignees through the contact records: only contacts known to both sides follow the
//     source; a destination assignee the source cannot name (no record, not visible to the
//     source's connected user, or private while private items stay home) stays;
//   - the field values through the field records (built-in fields to themselves);
//   - the rule, when the source's rule starts on a real day; otherwise the destination's rule is
//     deleted, in the transaction that writes that to-do.
// The synchroniser never creates the next to-do of a completed repeating one: the source database
// holds it already. After a one-way run the to-do view's settings follow the source
// (SyncViewParams, view 3).
//
// Errors: EDatabaseError from the lists. Thread: the run's thread.

#include "sync/SyncKind.h"

namespace kivo {

class TSyncRun;

// Runs the to-dos step with the run's records of kind 10 (to-do lists 11, to-do fields 24,
// categories 8, contacts 3).
TStepResult AutoSyncToDos(TSyncRun& run);

}  // namespace kivo
