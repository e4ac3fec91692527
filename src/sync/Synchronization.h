#pragma once
// One synchronisation run between two open databases, kind after kind in the fixed order of the
// table of kinds (sync/SyncKinds.h, which also says which options choose which kind): users,
// mail, contacts (then collected addresses when mail takes part), note icons and notes,
// categories, tasks, to-dos, password entries (with note icons when notes did not run), links,
// thread parameters, templates, PGP keys. Users always run first (every later copy translates
// access masks through them); links, thread parameters, templates and PGP keys always run.
//
// Identities first (sync/PartnerIdentity.h): a byte copy or an older state of a database that its
// partner knows under the same ID gets a new ID and meets the partner as a new one, before
// anything is compared. When the two turn out to be one and the same database reached twice, the
// run stops with an error.
//
// Cancellation (StatusCancel, the progress display's cancel button or a cancelling signal) is
// polled inside the steps and after each item kind. A cancelled step rolls its own transactions
// back; steps already finished stay committed. An error inside a step rolls back the open write
// transactions of both databases, marks the step failed and leaves this function; finished steps
// stay committed.
//
// `summary` is filled as the run goes (also when it ends by an error). Every object of the run is
// freed on every way out; only the changes and the sync records written stay. A `journal` hears of
// every write and skip (sync/SyncJournal.h): the run log listens to real runs.
//
// Preview (PreviewSynchronization). A preview is the real run, not a plan of it: the same code
// pairs, decides, mirrors one-way runs and counts, and it really writes, but both connections are
// held in a preview (db/PreviewScope.h, TDB::StartPreview) for the whole of it: every read and
// write of the run happens in one transaction of the engine per database that nothing can commit,
// each commit of the run only releases a savepoint inside it, and the end of the preview (however
// it ends: finished, cancelled, an error, a kill) rolls all of it back. Planning without writing
// was the other way, but later steps depend on what earlier ones wrote (the records of to-do lists
// made in the same run, the IDs of new items, rows stored during a merge), and a plan would have
// to imitate every one of those effects; running the code itself agrees with the real run by
// construction. Reads see the run's own writes: the read transaction is nested in the preview's
// transaction as well, so a step reads what the steps before it wrote, as the real run reads what
// they committed (the steps never read back rows they have written and not yet committed). What a
// preview cannot roll back stays out of it: the mass-deletion guard asks nobody (the kind's row
// notes that the run will ask, and the deletions are shown), and a value drawn from a sequence
// (a new user's number) stays drawn. The database IDs held in memory are put back afterwards (the
// same-ID case gives DB1 a new one during the preview). The summary is marked as a preview.
//
// Errors: EKivoError / EDatabaseError. A connection lost during the run (db/LostConnection.h) ends
// it with an EDatabaseError of the same codes whose message, also the summary's error, says so and
// names the database that no longer answers. Thread: the caller's thread, which owns both
// connections.

#include "sync/SyncDirection.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

namespace kivo {

class TDB;
class TDatabase;
class TSyncJournal;
struct TUserRights;

// `rights1` and `rights2` are the connected users' rights in db1 and db2 (read when each was
// opened). Returns Finished or Cancelled; errors are thrown (summary.outcome is then Failed).
TSyncOutcome Synchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                             TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary,
                             TSyncJournal* journal = nullptr);

// The same for two databases opened with TDatabase::Open, each with its own connected user.
TSyncOutcome Synchronization(TDatabase& db1, TDatabase& db2, TSyncDirection direction, const TSyncOptions& options,
                             TSyncSummary& summary, TSyncJournal* journal = nullptr);

// What the run would do, with nothing of it kept (see Preview above). Neither connection may have
// a write transaction open. Returns and throws as Synchronization; both databases hold afterwards
// what they held before, whatever happened.
TSyncOutcome PreviewSynchronization(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2,
                                    TSyncDirection direction, const TSyncOptions& options, TSyncSummary& summary,
                                    TSyncJournal* journal = nullptr);
TSyncOutcome PreviewSynchronization(TDatabase& db1, TDatabase& db2, TSyncDirection direction,
                                    const TSyncOptions& options, TSyncSummary& summary,
                                    TSyncJournal* journal = nullptr);

}  // namespace kivo
