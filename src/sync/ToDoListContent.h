#pragma once
// The to-dos a to-do list holds, as the to-do lists step asks about them before it deletes a list
// that the other side deleted (see TContainerContent in sync/TreeInfoSync.h).
//
// A to-do the run keeps is one the to-dos step will not delete: private (left alone), new since the
// last run and not deleted later on the other side, or one whose partner went to the trash with
// the list there while the to-do changed since the last run (or after that deletion). A to-do whose partner lives in
// another list on the other side (moved there) is moved into that list's partner here before the deletion.
//
// Reads the lists' to-dos when asked; writes only in moveOutMovedContent, inside the transaction of
// the deletion. Errors: EDatabaseError. Thread: the run's thread.

#include "sync/TreeInfoSync.h"

#include <optional>
#include <unordered_map>

namespace kivo {

class TSyncRun;

class ToDoListContent final : public TContainerContent {
public:
    explicit ToDoListContent(TSyncRun& run) : run_(run) {}
    bool holdsKeptContent(TSyncSide side, int64_t idList) override;
    void moveOutMovedContent(TSyncSide side, int64_t idList) override;

private:
    // The list of the live to-do `idToDo` of `side`, or nothing when it is not live.
    std::optional<int64_t> liveListOf(TSyncSide side, int64_t idToDo);
    // When the to-do `idToDo` of `side` went to the trash, if it lies there (read once per side).
    std::optional<double> trashedAt(TSyncSide side, int64_t idToDo);

    TSyncRun& run_;
    std::optional<std::unordered_map<int64_t, double>> trash_[2];
};

}  // namespace kivo
