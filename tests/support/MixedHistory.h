#pragma once
// Two databases with a mixed history, the way a person's two copies look after some weeks: a
// first run paired what both held, then each side went on alone. What the next run has to do
// covers every kind built so far and most of what a run can do:
//   - users: one added on each side (one before, one after the first run);
//   - categories: one new on the second side, used by a task made there in the same step;
//   - tasks: changed on one side only (each way), changed on both sides (a conflict each way),
//     deleted on each side, new on each side, a private task, a series;
//   - to-dos: a new to-do list on the first side with to-dos in it (the to-dos name a list the
//     same run copies), a to-do moved under a new one, one deleted with its parent, a conflict,
//     new ones on both sides;
//   - contacts and groups: a contact changed on both sides (the second side's change is the
//     later one), one changed on one side, one deleted, new contacts (one with a birthday and its
//     reminder), a new group with a member.
// Edits carry their own change times, later than the first run's records; the first run happens
// with Synchronization itself.
//
// Errors: whatever the item model or the run throws. Thread: the test's thread.

#include "db/SessionState.h"
#include "db/TDB.h"

#include <QString>

namespace kivo::test {

// The titles (subjects) that the conflicts of the history concern: the first is changed later in
// the second database, the second later in the first.
inline const QString kConflictWonBySecond = QStringLiteral("shared task");
inline const QString kConflictWonByFirst = QStringLiteral("shared to-do");
// The contact both sides changed; the second database's change is the later one. Its phone
// (field 3) reads "from one" in the first database before the run.
inline const QString kContactConflict = QStringLiteral("Ann Lee");

void BuildMixedHistory(TDB& db1, const TUserRights& rights1, TDB& db2, const TUserRights& rights2);

}  // namespace kivo::test
