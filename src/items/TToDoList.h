#pragma once
// TToDoList: the to-dos of one database, from "ToDoFullView" (the to-dos the connected user may
// see, each with its first active reminder), either those in use or those in the trash. The to-dos
// form trees (idParent) inside to-do lists (idList).
//
// Loading never writes: making the list, loading it or reading its default list changes nothing in
// the database. The assignees of the whole list are read with one query, on first use.
//
// BlockRepeat: when set, storing a completed repeating to-do of this list does not create the next
// one (a copy from another database, which holds its own next to-do).
//
// See TBaseTaskList for loading, ownership and errors.

#include "items/TBaseTaskList.h"
#include "items/TToDo.h"

#include <cstdint>

namespace kivo {

class TToDoList : public TBaseTaskList {
public:
    // The to-dos in use ("Status=0"), or with Deleted those in the trash ("Status=1").
    TToDoList(TDB& db, const TUserRights& rights, bool Deleted = false);

    // A new to-do; a calendar task is refused (EKivoError): this list holds to-dos only.
    TBaseTask* AddNew(TItemType kind) override;
    // A new to-do in the default list (or in no list when the database has none: it gets one
    // when it is written), after the others; appended.
    TToDo* AddNew() override;
    TToDo* Get(int index) const;
    TToDo* FindToDo(int64_t ID) const;

    // The list new to-dos go to: the default to-do list, read on first use; 0 when the database
    // has none.
    int32_t DefaultidList() const;
    // The default list for a to-do about to be written: when the database has no to-do list, one
    // is made now (in write transaction 1, started and committed here unless InTransaction) and
    // kept for the list's later to-dos.
    int32_t DefaultidListForWriting(bool InTransaction);

    // Appends one to-do per row; the assignees are read again on first use.
    void LoadFromQuery(TSQL& query) override;
    // Clears, then loads the to-dos that have a rule.
    void LoadRepeat();
    // Reads the rules of every stored to-do of the list that has no rule object yet in one query
    // (TToDo::RepeatInfo does it on first use). Once per load: to-dos loaded later are read by the
    // next call.
    void LoadRules();
    // Reads, with one query, the assignees and their names of every to-do whose assignees have
    // not been read yet (pending changes of the others stay).
    void LoadAssignees();
    bool AssigneesLoaded() const { return FAssigneesLoaded; }

    // Writes every changed to-do, parents first, with the to-do field definitions, in one write
    // transaction 1 (unless InTransaction), reporting "Saving to-dos..." and the progress.
    void Store(bool InTransaction) override;

    bool BlockRepeat = false;

private:
    mutable int32_t FDefaultidList = -1;  // -1: not read yet
    bool FAssigneesLoaded = false;
    bool FRulesRead = false;
};

// Takes to-dos (comma-separated IDs) out of the trash into the list `idList` (0: the default list,
// made when there is none), then moves every live to-do whose list no longer exists into it and
// every live to-do whose parent is gone to the top level, in one write transaction 1.
void UndeleteToDos(TDB& db, const TUserRights& rights, const QString& IDs, int32_t idList);

}  // namespace kivo
