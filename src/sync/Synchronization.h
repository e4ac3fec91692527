#pragma once
// One synchronisation run between two open databases, kind after kind in a fixed order: users,
// mail, contacts (then collected addresses when mail takes part), note icons and notes,
// categories, tasks, to-dos, password entries (with note icons when notes did not run), links,
// thread parameters, templates, PGP keys. Users always run first (every later copy translates
// access masks through them); links, thread parameters, templates and PGP keys always run.
//
// Same database ID: when both databases carry one ID (a file and its byte copy), their records of
// each other are removed from both and DB1 gets a new ID before anything is compared. When the two
// turn out to be one and the same database reached twice, the run stops with an error.
//
// Cancellation (StatusCancel, the progress display's cancel button or a cancelling signal) is
// polled inside the steps and after each item kind. A cancelled step rolls its own transactions
// back; steps already finished stay committed. An error inside a step rolls back the open write
// transactions of both databases, marks the step failed and leaves this function; finished steps
// stay committed.
//
// `summary` is filled as the run goes (also when it ends by an error). Every object of the run is
// freed on every way out; only the changes and the sync records written stay.
//
// Errors: EKivoError / EDatabaseError. Thread: the caller's thread, which owns both connections.

#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

namespace kivo {

class TDB;
class TDatabase;
struct TUserRights;

// `rights1` and `rights2` are the connected users' rights in db1 and db2 (read when each was
// opened). Returns Finished or Cancelled; errors are thrown (summary.outcome is then Failed).
TSyncOutcome Synchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                             TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary);

// The same for two databases opened with TDatabase::Open, each with its own connected user.
TSyncOutcome Synchronization(TDatabase& db1, TDatabase& db2, TSyncDirection direction, const TSyncOptions& options,
                             TSyncSummary& summary);

}  // namespace kivo
