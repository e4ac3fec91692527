#pragma once
// Deleting a calendar task with respect to its series (see TTask.h for the series state):
//
//   dtmThisOccurrence     the task alone; when it is a series master with further occurrences,
//                         the earliest remaining occurrence becomes the master (its own parent,
//                         the parent of the others, the owner of the rule row);
//   dtmThisAndFollowing   every task of the task's series that starts at or after its start (the
//                         task alone when it has no series);
//   dtmWholeSeries        every task of the task's series (the task alone when it has none).
//
// To the trash (Status 1, Deleted stamped, no folder path) or for good. Everything happens in
// write transaction 1: the caller's when InTransaction (it is never committed here, so the
// caller's later failure or cancel takes the delete back with everything else), else one started
// and committed here (rolled back when a statement fails).
//
// The list in memory: the deleted tasks stay in it (the caller removes them); when a series is
// handed to a new master, the loaded tasks of that series are re-pointed the same way as the rows
// (new parent; their change times stay).
//
// In a list that guards concurrent edits (TKivoItemList::SetGuardsConcurrentEdits), a task deleted
// alone (not a master handing its series over) goes only while its row still carries the change
// time the task was read with; otherwise nothing is deleted, the task is marked ChangedElsewhere
// and DeleteTask answers false.
//
// Errors: EDatabaseError from the SQL (including the database's refusal of a task the user may not
// change). Thread: the task's TDB thread.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kivo {

class TTask;

enum TDeleteTaskMode : uint8_t {
    dtmThisOccurrence = 0,
    dtmThisAndFollowing = 1,
    dtmWholeSeries = 2,
};

// Nothing for a null task. False when the guard above left the task alone.
bool DeleteTask(TTask* Item, TDeleteTaskMode Mode, bool ToTrash, bool InTransaction);
// dtmWholeSeries when AllOccurrences, else dtmThisOccurrence.
bool DeleteTask(TTask* Item, bool AllOccurrences, bool ToTrash, bool InTransaction);

}  // namespace kivo
