#pragma once
// TTreeInfoList: the containers of one kind of tree (to-do lists, note trees) of one database, in
// the connected user's display order. A kind gives its names once: the view it reads, the
// per-user view and the names of the per-user selected-item and position columns, and the prefix
// of new containers' names.
//
// Deleting a container deletes its row; the database's triggers delete its live content and its
// per-user rows. Deleting to the trash first moves the content to the trash (whole subtrees, each
// item with its folder path), in the same transaction, through the content kind's list
// (TrashContent), then deletes the container's row.
//
// Ownership, lookups and errors: see TKivoItemList. Thread: the TDB's thread.

#include "items/TKivoItemList.h"
#include "items/TTreeInfo.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kivo {

// The names a kind of container is read and written with.
struct TreeInfoNames {
    QString UserDataView;    // "ToDoListUserDataView"
    QString SelectedColumn;  // "SelectedToDo"
    QString IndexColumn;     // "ListIndex"
    QString NewName;         // prefix of a new container's name, with its trailing blank
};

class TTreeInfoList : public TKivoItemList {
public:
    // `row`: the kind's declaration (TTreeInfo::DeclareTreeRow), which outlives the list.
    TTreeInfoList(TDB& db, const TUserRights& rights, TItemType itemType, const TreeInfoNames& names,
                  const ItemRow& row);

    TTreeInfo* Get(int index) const { return static_cast<TTreeInfo*>(TKivoItemList::Get(index)); }
    TTreeInfo* FindTree(int64_t ID) const { return static_cast<TTreeInfo*>(FindItem(ID)); }

    // A new container named NewName followed by the number after the highest one such names
    // carry ("List 1", "List 4" → "List 5"), placed after the last one, Created and LastChanged
    // 1 January 2001 (older than anything another database holds, so that a first
    // synchronisation prefers the other side's container of the same name); appended.
    TTreeInfo* AddNew() override;

    // Clears, then loads every container in display order.
    void LoadAll() override;
    // Clears, then loads the containers with these IDs (a comma-separated list; anything but
    // integers is refused with EKivoError before any SQL runs).
    void Load(const QString& ID) override;

    using TKivoItemList::DeleteItem;
    void DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL* ASQL = nullptr) override;
    std::vector<int64_t> DeleteItems(const QString& ID, bool ToTrash, bool InTransaction) override;

protected:
    // Moves the live content of these containers to the trash, inside write transaction 1 of the
    // caller. The base has no content.
    virtual void TrashContent(const std::vector<int32_t>& idTrees);

private:
    TreeInfoNames FNames;
};

}  // namespace kivo
