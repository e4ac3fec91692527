#include "items/TKivoItemList.h"

#include "items/ItemTime.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "shell/KivoError.h"

#include <QStringList>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kivo {

int CompareItemLevel(const TKivoItem* item1, const TKivoItem* item2) {
    if (item1 == item2)
        return 0;
    const int level1 = item1->Level();
    const int level2 = item2->Level();
    if (level1 != level2)
        return level1 - level2;
    // Widening before the subtraction keeps the sign right for indexes far apart: 2000000000 and
    // -2000000000 differ by 4000000000, more than a 32-bit int holds, and the result is reduced to
    // 1.
    const int64_t difference = int64_t(item1->Index()) - int64_t(item2->Index());
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

namespace {

// The row of a list whose kind set none: nothing to read or write.
const ItemRow& noRow() {
    static const ItemRow row(nullptr, {}, {});
    return row;
}

}  // namespace

TKivoItemList::TKivoItemList(TDB& db, const TUserRights& rights, TItemType itemType)
    : FItemType(itemType), FRow(&noRow()), FDB(&db), FRights(&rights) {
    LoadTable = KindInfo().FullView;
}

TKivoItemList::~TKivoItemList() {
    // Items may call back into the list while they are destroyed; drop them before the index.
    FItems.clear();
}

// ---- The owning list ----

TKivoItem* TKivoItemList::Add(std::unique_ptr<TKivoItem> item) {
    // Taken before the move below empties `item`. The pointer must not be null, since it is
    // written through at once.
    TKivoItem* added = item.get();
    added->FList = this;
    added->FInList = true;
    FItems.push_back(std::move(item));
    // Without an index there is nothing to patch: BuildIndex will read this item from the vector.
    if (FIDs)
        IndexItem(added);
    return added;
}

int TKivoItemList::IndexOf(const TKivoItem* item) const {
    // Compares addresses without reading through `item`, so null or an item of another list simply
    // gives -1.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)].get() == item)
            return i;
    return -1;
}

std::unique_ptr<TKivoItem> TKivoItemList::TakeAt(int index) {
    // A negative index becomes a huge size_t, so at() throws before anything has changed. Moving
    // the pointer out first leaves an empty slot, and the erase then frees nothing.
    std::unique_ptr<TKivoItem> item = std::move(FItems.at(size_t(index)));
    FItems.erase(FItems.begin() + index);
    if (FIDs)
        UnindexItem(item.get());
    item->FInList = false;
    return item;
}

void TKivoItemList::Delete(int index) {
    // The returned pointer is discarded, which frees the item here.
    TakeAt(index);
}

// Goes through the virtual Delete, so an override in a derived list takes part; Extract and
// RemoveIf bypass it.
int TKivoItemList::Remove(TKivoItem* item) {
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

// Items are moved out of FItems while the predicate still runs over the rest, leaving null slots
// behind. `remove` must therefore judge by the item alone and not search or change the list. The
// kept items stay in their order.
int TKivoItemList::RemoveIf(const std::function<bool(const TKivoItem&)>& remove) {
    std::vector<std::unique_ptr<TKivoItem>> kept;
    std::vector<std::unique_ptr<TKivoItem>> removed;
    kept.reserve(FItems.size());
    for (auto& item : FItems)
        (remove(*item) ? removed : kept).push_back(std::move(item));
    FItems = std::move(kept);
    if (!removed.empty())
        DropIndex();  // rebuilt on the next lookup
    // RekeyItem tests this flag, so an ID change during the item's last moments does not touch the
    // index. The items are freed on return.
    for (auto& item : removed)
        item->FInList = false;
    return int(removed.size());
}

std::unique_ptr<TKivoItem> TKivoItemList::Extract(TKivoItem* item) {
    const int index = IndexOf(item);
    return index >= 0 ? TakeAt(index) : nullptr;
}

void TKivoItemList::Clear() {
    // Dropped first so that no index entry outlives the item it points to.
    DropIndex();
    FItems.clear();
}

// ---- ID index ----

void TKivoItemList::IndexItem(TKivoItem* item) {
    // Only for an item just appended: it is the last with its ID.
    auto [entry, inserted] = FIDs->try_emplace(item->FidItem, TIndexEntry{item, 1});
    // With IDs 5, 7, 7 appended in turn, the entry for 7 ends up pointing at the third item with a
    // count of 2.
    if (!inserted) {
        entry->second.item = item;
        ++entry->second.count;
    }
}

// Takes the item out of its ID's count and, if it was the one found by that ID, picks a successor.
// With two items of ID 7, removing the later one lowers the count to 1 and the scan moves the
// entry to the earlier one; removing the earlier one changes the count alone. The scan is thus
// paid for only when IDs are shared.
void TKivoItemList::UnindexItem(TKivoItem* item) {
    auto entry = FIDs->find(item->FidItem);
    if (entry == FIDs->end())
        return;
    if (entry->second.count <= 1) {
        if (entry->second.item == item)
            FIDs->erase(entry);
        return;
    }
    --entry->second.count;
    if (entry->second.item != item)
        return;
    // The removed item was the one found by ID: the next one from the end takes its place.
    for (int i = Count() - 1; i >= 0; --i) {
        TKivoItem* other = FItems[size_t(i)].get();
        if (other != item && other->FidItem == item->FidItem) {
            entry->second.item = other;
            return;
        }
    }
    FIDs->erase(entry);
}

// Must run while the item still carries its old ID, because UnindexItem reads FidItem to find the
// entry to leave. The item stays in the vector meanwhile, which is why the successor scan there
// skips it.
void TKivoItemList::RekeyItem(TKivoItem* item, int64_t newID) {
    if (!FIDs || !item->FInList)
        return;
    UnindexItem(item);
    auto [entry, inserted] = FIDs->try_emplace(newID, TIndexEntry{item, 1});
    if (!inserted) {
        ++entry->second.count;
        // Unlike an appended item, a re-keyed one may stand before others with the new ID. An item
        // at position 0 taking an ID already held at position 2 leaves the entry on position 2.
        if (IndexOf(item) > IndexOf(entry->second.item))
            entry->second.item = item;
    }
}

// Fills a local map and installs it at the end, so an exception on the way leaves no half-built
// index behind.
void TKivoItemList::BuildIndex() const {
    auto index = std::make_unique<std::unordered_map<int64_t, TIndexEntry>>();
    index->reserve(FItems.size());
    for (const auto& item : FItems) {
        auto [entry, inserted] = index->try_emplace(item->FidItem, TIndexEntry{item.get(), 1});
        if (!inserted) {
            entry->second.item = item.get();  // later entries win
            ++entry->second.count;
        }
    }
    FIDs = std::move(index);
}

void TKivoItemList::DropIndex() const {
    FIDs.reset();
}

// ---- Lookups ----

QString TKivoItemList::GetID() const {
    QStringList ids;
    ids.reserve(Count());
    for (const auto& item : FItems)
        ids.append(QString::number(item->FidItem));
    return ids.join(QLatin1Char(','));
}

int TKivoItemList::IndexOfItem(int64_t ID) const {
    // Scans the vector because the index stores pointers, not positions, which shift with each
    // removal.
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)]->FidItem == ID)
            return i;
    return -1;
}

TKivoItem* TKivoItemList::FindItem(int64_t ID) const {
    if (FItems.empty())
        return nullptr;
    if (!FIDs)
        BuildIndex();
    const auto entry = FIDs->find(ID);
    return entry == FIDs->end() ? nullptr : entry->second.item;
}

int TKivoItemList::IndexOfItem(const QString& subject) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (FItems[size_t(i)]->Subject() == subject)
            return i;
    return -1;
}

TKivoItem* TKivoItemList::FindItem(const QString& subject) const {
    const int index = IndexOfItem(subject);
    return index >= 0 ? Get(index) : nullptr;
}

// ---- Loading and storing ----

void TKivoItemList::LoadAll() {
    Clear();
    QString sql = QStringLiteral("select %1 from %2").arg(LoadFields(), LoadTable);
    if (!SelectStr.isEmpty())
        sql += QStringLiteral(" where ") + SelectStr;
    TSQL* query = DB().PrepareReadSQL(sql);
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TKivoItemList::Load(const QString& ID) {
    const std::vector<int64_t> ids = ParseIdList(ID);  // refuses anything but integers before any SQL
    Clear();
    QString sql = QStringLiteral("select %1 from %2 where ").arg(LoadFields(), LoadTable);
    if (!SelectStr.isEmpty())
        sql += SelectStr + QStringLiteral(" and ");
    sql += KindInfo().IdColumn + QStringLiteral("=:P0");
    for (int64_t id : ids) {
        TSQL* query = DB().PrepareReadSQL(sql);
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        LoadFromQuery(*query);
    }
}

void TKivoItemList::LoadFromQuery(TSQL& query) {
    const int readAccess = Row().SelectPositionOf(u"ReadAccess");
    for (; !query.Eof(); query.Next()) {
        if (!LoadPrivate && readAccess >= 0 && query.AsInt64(readAccess) == 0)
            continue;
        AddNew()->LoadFromQuery(query);
    }
    query.Close();
}

void TKivoItemList::LoadAttachments(bool LoadData) {
    for (const auto& item : FItems)
        if (TItemAttachments* attachments = item->Attachments())
            attachments->Load(LoadData);
}

void TKivoItemList::ClearAttNamesLoaded() {
    for (const auto& item : FItems)
        item->FAttNamesLoaded = false;
}

void TKivoItemList::Store(bool InTransaction) {
    if (FItems.empty())
        return;
    // Items are told that a transaction is already open, so the commit is left to this method; an
    // exception from one item skips it for the whole batch.
    TOwnTransaction transaction(DB(), InTransaction);
    for (const auto& item : FItems)
        item->Store(/*InTransaction=*/true);
    transaction.commit();
}

std::unique_ptr<TItemAttachments> TKivoItemList::CreateAttachmentList(TKivoItem&) {
    return nullptr;
}

// ---- Deleting ----

QString TKivoItemList::TrashSQL() const {
    // The moment of the deletion from the item clock, as every change time: a deletion and a change
    // made elsewhere are compared by these times.
    return QStringLiteral("update %1 set Status=1,Path=:P0,Deleted=:P1 where %2=:P2")
        .arg(KindInfo().EditView, KindInfo().IdColumn);
}

void TKivoItemList::DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL* ASQL) {
    // The search comes before any access through `item`, so a pointer that is not in this list is
    // ignored.
    if (!item || IndexOf(item) < 0)
        return;
    DeleteLoadedItems({item}, ToTrash, InTransaction, ASQL);
}

void TKivoItemList::DeleteItem(int64_t idItem, bool ToTrash, bool InTransaction, TSQL* ASQL) {
    if (TKivoItem* item = FindItem(idItem))
        DeleteLoadedItems({item}, ToTrash, InTransaction, ASQL);
}

std::vector<int64_t> TKivoItemList::DeleteItems(const QString& ID, bool ToTrash, bool InTransaction) {
    const std::vector<int64_t> ids = ParseIdList(ID);  // refuses anything but integers before any SQL
    std::vector<TKivoItem*> items;
    items.reserve(ids.size());
    // An ID named twice puts the same pointer in twice; the batch skips the second because the
    // first is already marked.
    for (int64_t id : ids)
        if (TKivoItem* item = FindItem(id))
            items.push_back(item);
    return DeleteLoadedItems(items, ToTrash, InTransaction, nullptr);
}

std::vector<int64_t> TKivoItemList::DeleteLoadedItems(const std::vector<TKivoItem*>& items, bool ToTrash,
                                                      bool InTransaction, TSQL* ASQL) {
    if (items.empty())
        return {};
    const bool tree = IsTreeKind(FItemType);
    const bool trash = ToTrash && HasTrash();
    // Parent → children, built once for the whole batch.
    std::unordered_map<int64_t, std::vector<TKivoItem*>> children;
    if (tree) {
        for (const auto& entry : FItems) {
            TKivoItem* item = entry.get();
            if (item->idParent() != item->idItem())
                children[item->idParent()].push_back(item);
        }
    }
    const std::vector<TKivoItem*> none;
    auto childrenOf = [&children, &none](const TKivoItem* item) -> const std::vector<TKivoItem*>& {
        auto it = children.find(item->idItem());
        return it == children.end() ? none : it->second;
    };

    // Everything leaves the list at the end, in one pass: an item is marked once, so a cycle in the
    // parents cannot recurse forever and a subtree named twice is deleted once.
    std::unordered_set<const TKivoItem*> removed;
    std::vector<int64_t> removedIDs;
    auto mark = [&](TKivoItem* item) {
        removed.insert(item);
        removedIDs.push_back(item->idItem());
    };

    TOwnTransaction transaction(DB(), InTransaction);
    const double deletedAt = NowDayCount();
    // A row another connection changed since the load stays as it was written there: the
    // statement names the change time the item was read with (its subtree stays with it, as with
    // a read-only child; children already gone to the trash before it stay there).
    const bool guarded = FGuardsConcurrentEdits && !ASQL && !Row().IfUnchangedSQL(RowStatement::Delete).isEmpty();
    const QString trashSql =
        guarded ? TrashSQL() + QStringLiteral(" and LastChanged is not distinct from :P3") : TrashSQL();
    const QString deleteSql = guarded ? Row().IfUnchangedSQL(RowStatement::Delete) : Row().DeleteSQL();
    StatementHold own = ASQL ? StatementHold() : DB().PrepareWriteSQL(1, trash ? trashSql : deleteSql);
    TSQL* statement = ASQL ? ASQL : own.get();
    // Runs the bound statement for `item`; false when the guard found its row changed.
    const auto run = [&](TKivoItem* item, int guardParam) {
        if (guarded && item->KnowsStoredChangeTime())
            item->BindStoredChangeTime(*statement, guardParam);
        else if (guarded)
            statement->SetDateTime(guardParam, item->LastChanged());
        item->ExecuteNamingItem(*statement);
        if (!guarded || statement->RowsAffected() > 0)
            return true;
        item->NoteChangedElsewhere();
        return false;
    };
    for (TKivoItem* root : items) {
        if (removed.count(root) || root->ReadOnly())
            continue;
        if (trash) {
            // Children first (a read-only child keeps its subtree), each row with the path it had;
            // the parents are still in the list while the paths are read.
            struct Frame {
                TKivoItem* item;
                size_t next;
            };
            std::vector<Frame> stack{{root, 0}};
            std::unordered_set<const TKivoItem*> entered{root};
            root->DoDelete();
            while (!stack.empty()) {
                Frame& top = stack.back();
                const std::vector<TKivoItem*>& kids = childrenOf(top.item);
                if (top.next < kids.size()) {
                    TKivoItem* child = kids[top.next++];
                    if (child->ReadOnly() || removed.count(child) || !entered.insert(child).second)
                        continue;
                    child->DoDelete();
                    stack.push_back({child, 0});
                    continue;
                }
                TKivoItem* item = top.item;
                stack.pop_back();
                statement->SetUTF8String(0, item->Path());
                statement->SetDateTime(1, deletedAt);
                statement->SetInt64(2, item->idItem());
                if (run(item, 3))
                    mark(item);
            }
        } else {
            root->DoDelete();
            root->Row().Write(*root, *statement, RowStatement::Delete);
            if (!run(root, root->Row().UnchangedParam(RowStatement::Delete)))
                continue;
            mark(root);
            if (tree) {
                // The database's triggers delete or re-parent the child rows; drop them from memory.
                std::vector<TKivoItem*> pending(childrenOf(root));
                while (!pending.empty()) {
                    TKivoItem* descendant = pending.back();
                    pending.pop_back();
                    if (removed.count(descendant))
                        continue;
                    mark(descendant);
                    const std::vector<TKivoItem*>& more = childrenOf(descendant);
                    pending.insert(pending.end(), more.begin(), more.end());
                }
            }
        }
    }
    transaction.commit();

    // One pass over the list: deleting k of n items costs k + n, not k × n.
    RemoveIf([&removed](const TKivoItem& item) { return removed.count(&item) != 0; });
    return removedIDs;
}

// ---- Order ----

void TKivoItemList::SortByLevel() {
    // Levels are computed once; the comparison is CompareItemLevel's.
    std::unordered_map<const TKivoItem*, int> levels;
    levels.reserve(FItems.size());
    for (const auto& item : FItems)
        levels.emplace(item.get(), item->Level());
    // Items equal in level and index keep their present order. The levels are keyed by item
    // address, which stays the same while the owning pointers are moved about.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&levels](const std::unique_ptr<TKivoItem>& a, const std::unique_ptr<TKivoItem>& b) {
                         const int levelA = levels.at(a.get());
                         const int levelB = levels.at(b.get());
                         if (levelA != levelB)
                             return levelA < levelB;
                         return a->Index() < b->Index();
                     });
    DropIndex();  // which of two equal IDs comes last may have changed
}

}  // namespace kivo
