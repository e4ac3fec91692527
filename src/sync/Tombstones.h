#pragma once
// What a database deleted for good of a kind whose elements leave no trash row behind (to-do
// lists): the element's ID and when it went, kept by the runs that delete such elements so that a
// third database meeting this one later still learns of the deletion instead of bringing the
// element back (it would then go round the partners for ever: deleted in one, copied back from
// another). Kinds with a trash have their trash rows for this.
//
// Kept among the connected user's sync records, under the partner 0 (no database has that ID)
// and the kind's record code: IDLOCALRECORD the element's ID, LASTCHANGED when it was deleted.
// Nothing else reads or writes these rows.
//
// Errors: EDatabaseError. Writes run in the caller's write transaction 1. Thread: the run's thread.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivo {

class TDB;

// Element ID → when it was deleted, for the kind with record code `code`.
std::unordered_map<int64_t, double> LoadTombstones(TDB& db, int code);
// Notes the deletions (inside write transaction 1 of the caller), replacing older notes of the
// same elements.
void WriteTombstones(TDB& db, int code, const std::vector<std::pair<int64_t, double>>& deleted);

}  // namespace kivo
