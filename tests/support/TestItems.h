#pragma once
// Tasks and to-dos for tests, made the way a person makes them in the program and readable by
// everybody (access mask -1), not yet stored.
//
// Errors: what the item model throws. Thread: the list's thread.

#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TToDo.h"
#include "items/TToDoList.h"

#include <QString>

namespace kivo::test {

inline constexpr double kHour = 1.0 / 24;
inline constexpr double kNine = 9 * kHour;  // 9:00 as the fraction of a day

// A new task of `list` titled `title`, from `start` to `end`.
TTask* NewTask(TTaskList& list, const QString& title, double start, double end);
// A new to-do of `list` titled `title`, under `parent` when one is given.
TToDo* NewToDo(TToDoList& list, const QString& title = {}, TToDo* parent = nullptr);

}  // namespace kivo::test
