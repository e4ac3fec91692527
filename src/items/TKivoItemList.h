#pragma once
// TKivoItemList: the owning list of one kind's items of one database. A kind derives from it and
// supplies only what differs from the shared behaviour:
//   - AddNew: a new item of the kind's class;
//   - in its constructor, SelectStr (the row filter) and SetRow: the declaration of its items'
//     row (db/RowDeclaration.h), made once per kind with TKivoItem::DeclareRow:
//
//         DeclareRow(itContGroup, "GroupUserDataView",
//                    {{CreatedColumn(), LastChangedColumn(), ItemColumn::Utf8("Subject", &TGroup::FSubject),
//                      TagsColumn(), ParentColumn(itContGroup),
//                      ItemColumn::Int16("GroupIndex", &TGroup::FIndex, &TKivoItem::StoredIndex,
//                                        RowRole::UserData)},
//                     AccessColumns()});
//
//   - Load and LoadFromQuery only when its rows are read differently (the defaults below).
//
// Columns: the kind table (items/ItemTypes.h) names the view written (EditView), the ID column
// and the view read (LoadTable); the declaration gives everything else: the columns read
// (LoadFields, its select list), the record's insert and update, the per-user statements, and how
// each value is read and bound. Items read and write their rows through it (TKivoItem::Row).
//
// Ownership: the list owns its items; Delete, Remove and Clear free them. Pointers to an item
// stay valid until it is removed from the list.
//
// Lookups by ID are hash-indexed (the index is built on the first FindItem and kept current by
// every add, remove, re-key and sort), so the sync engine's lookups over 100,000 items stay
// cheap. When two items share an ID, the one nearer the end of the list wins, as a search from
// the last entry would find it. Lookups by subject scan from the end.
//
// Database: `DB` is the connection the list reads and writes; `Rights` are the connected user's
// rights in that database (both outlive the list). Deletes run in write transaction 1 (started
// and committed here unless InTransaction); a failing statement rolls back what the list started
// and leaves a transaction of the caller to the caller. Thread: the TDB's thread only.

#include "items/ItemTypes.h"
#include "items/TKivoItem.h"

#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kivo {

class TDB;
class TSQL;
struct TUserRights;

// The sort order of SortByLevel: 0 for the same object, else the difference of the levels, else
// the difference of the display indexes.
int CompareItemLevel(const TKivoItem* item1, const TKivoItem* item2);

class TKivoItemList {
public:
    using THandler = std::function<void(TKivoItem&)>;

    // Sets LoadTable from the kind's names; LoadPrivate is on. The kind sets its row (SetRow).
    TKivoItemList(TDB& db, const TUserRights& rights, TItemType itemType);
    virtual ~TKivoItemList();
    TKivoItemList(const TKivoItemList&) = delete;
    TKivoItemList& operator=(const TKivoItemList&) = delete;

    TItemType ItemType() const { return FItemType; }
    TDB& DB() const { return *FDB; }
    const TUserRights& Rights() const { return *FRights; }

    // ---- The owning list ----
    int Count() const { return int(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    TKivoItem* Get(int index) const { return FItems.at(size_t(index)).get(); }
    TKivoItem* operator[](int index) const { return Get(index); }
    // Appends an item made for this list; returns it.
    TKivoItem* Add(std::unique_ptr<TKivoItem> item);
    int IndexOf(const TKivoItem* item) const;
    // Removes and frees the item at `index`.
    virtual void Delete(int index);
    // Removes and frees `item`; its former position, or -1 when it is not in the list.
    int Remove(TKivoItem* item);
    // Removes and frees, in one pass, every item for which `remove` answers true; the number removed.
    int RemoveIf(const std::function<bool(const TKivoItem&)>& remove);
    // Removes `item` and hands it to the caller.
    std::unique_ptr<TKivoItem> Extract(TKivoItem* item);
    // Frees every item and the ID index.
    virtual void Clear();

    // A new item of the list's kind, appended.
    virtual TKivoItem* AddNew() = 0;

    // ---- Loading ----
    // Clear, then "select <LoadFields> from <LoadTable>[ where <SelectStr>]" through LoadFromQuery.
    virtual void LoadAll();
    // Loads the items whose IDs the comma-separated text lists. The default clears the list, then
    // runs "select <LoadFields> from <LoadTable> where [<SelectStr> and ]<IdColumn>=:P0" for each
    // ID through LoadFromQuery. A text holding anything but integers is refused (EKivoError).
    virtual void Load(const QString& ID);
    // Adds one item per row of the open query and closes it. The default makes each item with
    // AddNew and lets it read the row, skipping rows whose "ReadAccess" is 0 unless LoadPrivate.
    virtual void LoadFromQuery(TSQL& query);
    // Reads every item's attachment list.
    void LoadAttachments(bool LoadData);
    // Marks every item's attachment names stale.
    void ClearAttNamesLoaded();

    // Writes every item that changed, in one transaction 1 (unless InTransaction).
    virtual void Store(bool InTransaction);

    // ---- Lookups ----
    // The IDs of all items in list order, decimal, joined by "," ("" for an empty list).
    QString GetID() const;
    // Position of the last item with this ID, or -1.
    int IndexOfItem(int64_t ID) const;
    TKivoItem* FindItem(int64_t ID) const;
    // Position of the last item whose subject equals `subject` exactly, or -1.
    int IndexOfItem(const QString& subject) const;
    TKivoItem* FindItem(const QString& subject) const;

    // ---- Deleting ----
    // Deletes `item` from the database and from the list (freeing it): to the trash when ToTrash
    // and the kind has one (Status 1, Deleted stamped now by the item clock, the folder path kept;
    // tree kinds trash the whole subtree, children first, each row with its own path; a read-only
    // child keeps its subtree), else for good (tree kinds also drop the descendants from the list; the
    // database's triggers handle the child rows). A read-only item is left alone. `ASQL` is a
    // statement prepared for the same deletion (the trash or the delete statement of the kind).
    virtual void DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL* ASQL = nullptr);
    // The same by ID; an ID not in the list does nothing.
    virtual void DeleteItem(int64_t idItem, bool ToTrash, bool InTransaction, TSQL* ASQL = nullptr);
    // Deletes the loaded items of a comma-separated ID list with one prepared statement and
    // returns the IDs of every item that left the list (the named ones and what went with them;
    // read-only and unknown ones are missing, and so, in a list that guards concurrent edits, are
    // those whose rows another connection changed since they were read: they keep their
    // subtree, as a read-only child does, and are marked ChangedElsewhere). Nothing for an empty text. A list holding anything
    // but integers is refused with EKivoError before any SQL runs.
    virtual std::vector<int64_t> DeleteItems(const QString& ID, bool ToTrash, bool InTransaction);

    // Parents before children, siblings in display order.
    virtual void SortByLevel();

    // The attachment list for one of this list's items; kinds with attachments override. The
    // base has none.
    virtual std::unique_ptr<TItemAttachments> CreateAttachmentList(TKivoItem& item);

    // The kind keeps deleted rows in a trash (its row filter tests "Status").
    bool HasTrash() const { return SelectStr.contains(QStringLiteral("Status")); }

    // Stores and deletions leave alone the rows another connection changed since this list read
    // them (see TKivoItem). Off by default: a window's list stores what the person edited.
    bool GuardsConcurrentEdits() const { return FGuardsConcurrentEdits; }
    void SetGuardsConcurrentEdits(bool value) { FGuardsConcurrentEdits = value; }

    // ---- Kind settings ----
    THandler OnBeforeChange;
    THandler OnStore;
    THandler OnDelete;
    QString LoadTable;
    QString SelectStr;
    bool LoadPrivate = true;

    // The declaration of the kind's rows (empty until SetRow: nothing is read or stored).
    const ItemRow& Row() const { return *FRow; }
    // The columns read: the row's select list.
    const QString& LoadFields() const { return FRow->SelectList(); }

protected:
    // The names of the list's kind.
    const TItemKindInfo& KindInfo() const { return ItemKindInfo(FItemType); }
    // The declaration of the kind's rows; it outlives the list (a kind's function-local static).
    void SetRow(const ItemRow& row) { FRow = &row; }

private:
    friend class TKivoItem;
    struct TIndexEntry {
        TKivoItem* item;
        int count;  // items sharing the ID
    };
    void IndexItem(TKivoItem* item);
    void UnindexItem(TKivoItem* item);
    void RekeyItem(TKivoItem* item, int64_t newID);
    void BuildIndex() const;
    void DropIndex() const;
    std::unique_ptr<TKivoItem> TakeAt(int index);
    QString TrashSQL() const;
    // The batch behind every deletion: builds the parent → children index once, writes in one
    // transaction 1 (the caller's when InTransaction) and removes the items from the list in one
    // pass after the writes (after the commit when the transaction is its own).
    std::vector<int64_t> DeleteLoadedItems(const std::vector<TKivoItem*>& items, bool ToTrash, bool InTransaction,
                                           TSQL* ASQL);

    TItemType FItemType;
    const ItemRow* FRow;
    TDB* FDB;
    const TUserRights* FRights;
    std::vector<std::unique_ptr<TKivoItem>> FItems;
    mutable std::unique_ptr<std::unordered_map<int64_t, TIndexEntry>> FIDs;
    bool FGuardsConcurrentEdits = false;
};

}  // namespace kivo
