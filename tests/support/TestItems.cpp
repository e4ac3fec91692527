/*
 * Adds an item to the caller's list, gives it full access before its other values, and returns it
 * for the caller to change further and store.
 */
#include "TestItems.h"

namespace kivo::test {

TTask* NewTask(TTaskList& list, const QString& title, double start, double end) {
    TTask* task = list.AddNew();
    task->SetAccess(kAllAccess);
    task->SetTitle(title);
    task->SetStartTime(start);
    task->SetEndTime(end);
    return task;
}

TToDo* NewToDo(TToDoList& list, const QString& title, TToDo* parent) {
    TToDo* toDo = list.AddNew();
    toDo->SetAccess(kAllAccess);
    toDo->SetTitle(title);
    if (parent)
        toDo->SetidParent(parent->idItem());
    return toDo;
}

}  // namespace kivo::test
