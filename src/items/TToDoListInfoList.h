#pragma once
// TToDoListInfoList: the to-do lists of one database (the containers the to-dos name in their list
// column), read from "ToDoListFullView" in the connected user's order. Deleting a list to the trash
// first trashes its to-dos, whole subtrees, each with its path.
//
// The default list, which new to-dos go to, is the list selected in the to-do view when it
// exists, else the first list. Finding it never writes; only GetDefaultToDoList makes a list, and
// only when the database has none: callers use it only where a to-do is about to be written into
// that database.
//
// Ownership, errors: see TKivoItemList. Thread: the TDB's thread.

#include "items/TTreeInfoList.h"

#include <cstdint>

namespace kivo {

class TToDoListInfoList : public TTreeInfoList {
public:
    TToDoListInfoList(TDB& db, const TUserRights& rights);

protected:
    void TrashContent(const std::vector<int32_t>& idTrees) override;
};

// The default to-do list of `db`, or 0 when the database has no to-do list. Reads only.
[[nodiscard]] int32_t FindDefaultToDoList(TDB& db, const TUserRights& rights);

// The default to-do list of `db`; when the database has no to-do list at all, one is made (named
// with the new-list prefix) and stored, in write transaction 1 (started and committed here unless
// InTransaction).
[[nodiscard]] int32_t GetDefaultToDoList(TDB& db, const TUserRights& rights, bool InTransaction = false);

}  // namespace kivo
