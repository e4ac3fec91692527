#pragma once
// Tree containers sync: the named containers that hold a tree of items (to-do lists; note trees
// and the other containers join through the same routine when their kinds exist) through the item
// variant of the merge, without transactions around the merge.
//
// Containers pair by name (exact). A copy takes the name, the colour, the tags and the shared item
// part of its source (TTreeInfo::Assign), the access mask translated by user name, the status
// read-only flag, the creation time and the change time; it is always written, even when the two
// agreed already. Copies are not noted for the links step. A container deleted on one side is
// deleted on the other to the trash: its content goes to the trash with it (recoverable), not lost.
//
// A first pairing the run's direction cannot settle is still recorded, with the older of the two
// change times: the items of the containers translate their container through these records, and
// a later run in the other direction still finds the newer container changed.
//
// Entry points. The to-dos step calls AutoSyncToDoLists before it loads any to-do; the records
// (kind 11) stay with the run for the to-do copies to translate their list through. A new kind of
// container calls AutoSyncTreeInfos with its own list class (a TTreeInfoList constructed from the
// database and the rights), its records and the summary row it counts in.
//
// Errors: EDatabaseError from the database. Thread: the run's thread.

#include "sync/SyncKind.h"
#include "sync/SyncSummary.h"

#include <functional>
#include <memory>

namespace kivo {

class TDB;
class TSyncInfoList;
class TSyncRun;
class TTreeInfo;
class TTreeInfoList;
struct TUserRights;

// The matching test: the same name.
bool IsEqualTree(const TTreeInfo& t1, const TTreeInfo& t2);

// What a kind of container holds, as far as deleting a container is concerned: a container the
// other side deleted is not deleted where it still holds content that the run keeps (items added
// or changed there since the last run): it is copied back with it instead. Content whose partner
// the other side moved into another container is moved out first, and the rest goes to the trash
// with the container. (A to-do added to a list on one side while the other side deleted the list
// would otherwise go to the trash unseen.)
class TContainerContent {
public:
    virtual ~TContainerContent() = default;
    // Whether the container `id` of `side`, whose partner the other side deleted, holds content
    // added or changed since the last run.
    virtual bool holdsKeptContent(TSyncSide side, int64_t id) = 0;
    // Inside the transaction of the container's deletion, before it: moves the content of
    // container `id` of `side` whose partner lives in another container on the other side into
    // that container's partner here (its own change time kept: the pair then carries the move).
    virtual void moveOutMovedContent(TSyncSide side, int64_t id) = 0;
};

// Makes the (empty) container list of one database.
using TTreeInfoListMaker = std::function<std::unique_ptr<TTreeInfoList>(TDB& db, const TUserRights& rights)>;

// Synchronises the containers that `makeList` reads, with `records`, counting into `counter`.
// Stores both lists and the records.
TStepResult AutoSyncTreeInfos(TSyncRun& run, TSyncCounter counter, const TTreeInfoListMaker& makeList,
                              TSyncInfoList& records, TContainerContent* content = nullptr);

// The to-do lists (records of kind 11), counted as the to-dos' part "todoLists".
TStepResult AutoSyncToDoLists(TSyncRun& run);

}  // namespace kivo
