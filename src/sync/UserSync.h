#pragma once
// Users sync: the database users of both sides are matched by name (exact) through the list
// variant of the merge, so that every later step can translate access masks by name. The lists
// synchronised are the run's own (TSyncRun::users), which stay loaded for the rest of the run.
//
// Writes into a side (storing users, deleting users) happen only when the connected user of that
// side's database is its administrator; otherwise the copies are counted as skipped ("no right")
// and the pair is not recorded as synchronised. User 1 and the connected user are never deleted,
// and a copy never lowers their rights (counted as skipped, "protected"), so that the
// administrator cannot be locked out of a database by a synchronisation.
// A user is copied as writing or read-only; its bit, read mask and change time stay those of its
// own database.
//
// Errors: EDatabaseError from the database. Thread: the run's thread.

#include "sync/CopyOutcome.h"
#include "sync/SyncKind.h"

namespace kivo {

class TSyncRun;
class TUser;

// Copies what a user carries from one database to another: writing or read-only, name, the edit
// rights, full access, active and full name, through the destination's setters.
void CopyUser(const TUser& source, TUser& dest);

// Whether copying `source` onto `dest` would take a right from `dest`: writing, an edit right,
// full access or being active. Such a copy is never made onto the destination's administrator
// (user 1) or its connected user; it is counted as skipped ("protected") instead.
bool CopyLowersRights(const TUser& source, const TUser& dest);

// Runs the users step with the run's records of kind 19.
TStepResult AutoSyncUsers(TSyncRun& run);

}  // namespace kivo
