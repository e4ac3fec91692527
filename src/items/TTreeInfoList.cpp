/*
 * Loads, numbers and deletes the containers of one kind; what differs between kinds comes in as
 * names, a row declaration and the TrashContent hook. Both loaders select the same fields, but
 * only the full load asks for display order. Deletion opens one transaction, lets the hook move
 * the content, then has the base class delete the container rows inside that transaction.
 */
#include "items/TTreeInfoList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "items/ItemTime.h"

#include <QDate>
#include <algorithm>

namespace kivo {

namespace {

// The time new containers carry: older than anything a user made.
double newContainerTime() {
    return DateToDayCount(QDate(2001, 1, 1));
}

}  // namespace

TTreeInfoList::TTreeInfoList(TDB& db, const TUserRights& rights, TItemType itemType, const TreeInfoNames& names,
                             const ItemRow& row)
    : TKivoItemList(db, rights, itemType), FNames(names) {
    SetRow(row);
}

TTreeInfo* TTreeInfoList::AddNew() {
    int highest = 0;
    int32_t lastIndex = -1;
    for (int i = 0; i < Count(); ++i) {
        const TTreeInfo* tree = Get(i);
        if (tree->Name().startsWith(FNames.NewName)) {
            bool ok = false;
            const int number = tree->Name().mid(FNames.NewName.size()).trimmed().toInt(&ok);
            // A name that has the prefix but no plain number after it is passed over: "List 2" and
            // "List 7b" give 2, so the new one is "List 3". Without a match the number is 1.
            if (ok)
                highest = std::max(highest, number);
        }
    }
    // Takes the position of the last entry, not the highest one, so it counts on the list being in
    // display order, as LoadAll leaves it. An empty list keeps -1, which puts its first container
    // at position 0.
    if (!Empty())
        lastIndex = Get(Count() - 1)->Index();
    auto tree = std::make_unique<TTreeInfo>(*this, ItemType());
    tree->SetName(FNames.NewName + QString::number(highest + 1));
    tree->SetIndex(lastIndex + 1);
    tree->SetCreated(newContainerTime());
    tree->SetLastChanged(newContainerTime());
    return static_cast<TTreeInfo*>(Add(std::move(tree)));
}

void TTreeInfoList::LoadAll() {
    Clear();
    TSQL* query = DB().PrepareReadSQL(
        QStringLiteral("select %1 from %2 order by %3").arg(LoadFields(), LoadTable, FNames.IndexColumn));
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TTreeInfoList::Load(const QString& ID) {
    const QString ids = SqlIdList(ID);  // refuses anything but integers before any SQL
    // Clearing waits until the IDs have been parsed, so a refused text leaves the loaded
    // containers in place.
    Clear();
    TSQL* query = DB().PrepareReadSQL(
        QStringLiteral("select %1 from %2 where %3 in(%4)").arg(LoadFields(), LoadTable, KindInfo().IdColumn, ids));
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TTreeInfoList::TrashContent(const std::vector<int32_t>&) {}

void TTreeInfoList::DeleteItem(TKivoItem* item, bool ToTrash, bool InTransaction, TSQL* ASQL) {
    // Checked before any content moves: a container that is null, read-only or not in this list
    // must not have its content trashed.
    if (!item || IndexOf(item) < 0 || item->ReadOnly())
        return;
    TOwnTransaction transaction(DB(), InTransaction);
    if (ToTrash)
        TrashContent({int32_t(item->idItem())});
    TKivoItemList::DeleteItem(item, /*ToTrash=*/false, /*InTransaction=*/true, ASQL);
    transaction.commit();
}

std::vector<int64_t> TTreeInfoList::DeleteItems(const QString& ID, bool ToTrash, bool InTransaction) {
    std::vector<int32_t> trees;
    for (int64_t id : ParseIdList(ID))
        if (const TKivoItem* tree = FindItem(id); tree && !tree->ReadOnly())
            trees.push_back(int32_t(id));
    if (trees.empty())
        return {};
    TOwnTransaction transaction(DB(), InTransaction);
    if (ToTrash)
        TrashContent(trees);
    std::vector<int64_t> ids(trees.begin(), trees.end());
    std::vector<int64_t> removed =
        TKivoItemList::DeleteItems(FormatIdList(ids), /*ToTrash=*/false, /*InTransaction=*/true);
    transaction.commit();
    return removed;
}

}  // namespace kivo
