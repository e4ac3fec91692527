#pragma once
// Calendar tasks sync, through the item variant of the merge. Tasks pair when their start, end and
// title are equal. Series stay whole across the databases:
//   - every series master comes before the other tasks of its side, so that an occurrence is
//     copied after its master and finds the master's partner (recorded, or copied in this run);
//   - a copied master becomes its own parent in the destination and carries its rule; only a
//     master ever gets a rule row;
//   - an occurrence is re-parented to its master's partner; one whose master has no partner yet is
//     not copied in this run (counted as "no partner", no record), the next run tries again;
//   - a copy that turns a destination master into a single task deletes that series' rule and
//     generated occurrences there (occurrences edited on their own stay).
// Anniversary tasks (generated from a contact's date field) take no part on either side: each
// database makes its own from its contacts.
//
// Categories translate through the run's category records (a built-in category without a record
// to itself, a user category without one to no category); task field values travel by field name.
// Copies, one-way deletions and the store of a side are committed together.
//
// Errors: EDatabaseError from the lists. Thread: the run's thread.

#include "sync/SyncKind.h"

namespace kivo {

class TSyncRun;

// Runs the tasks step with the run's records of kind 9 (and the category records of kind 8).
TStepResult AutoSyncTasks(TSyncRun& run);

}  // namespace kivo
