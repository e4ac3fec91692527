#include "items/TCategoryList.h"

#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <algorithm>
#include <unordered_set>

namespace kivo {

namespace {

constexpr int32_t kFirstUserCategory = 100;

}  // namespace

TCategoryList::TCategoryList(TDB& db, const TUserRights& rights) : FDB(&db), FRights(&rights) {}

TCategoryList::~TCategoryList() = default;

// Read through the pointer at every call, so a change in the rights applies to the next operation.
bool TCategoryList::CanEdit() const {
    return !FRights->NoEditCategory;
}

TCategory* TCategoryList::AddNew() {
    auto category = std::make_unique<TCategory>(this);
    // A random ID that no category of the list has: storing a category whose ID is taken would
    // overwrite the other one's row (the store updates before it inserts).
    int32_t id = CreateID(kFirstUserCategory);
    while (IndexOfCategory(id) >= 0)
        id = CreateID(kFirstUserCategory);
    category->SetidCategory(id);
    if (!Empty())
        category->SetIndex(Get(Count() - 1)->Index() + 1);
    return Add(std::move(category));
}

int TCategoryList::IndexOfCategory(int32_t ID) const {
    return LastIndexWhere([ID](const TCategory& category) { return category.idCategory() == ID; });
}

int TCategoryList::IndexOfCategory(const QString& name) const {
    return LastIndexWhere([&name](const TCategory& category) { return category.Name() == name; });
}

TCategory* TCategoryList::FindCategory(int32_t ID) const {
    return FindLast([ID](const TCategory& category) { return category.idCategory() == ID; });
}

int32_t TCategoryList::FindCategory(const QString& name, bool AllowAdd) {
    if (name.isEmpty() || name == GetLangStr(LangText::NoCategory))
        return 0;
    const int index = IndexOfCategory(name);
    if (index >= 0)
        return Get(index)->idCategory();
    // 0 therefore stands for "no category" as well as for a name that was not found and could not
    // be added.
    if (!AllowAdd || !CanEdit())
        return 0;
    TCategory* category = AddNew();
    category->SetName(name);
    return category->idCategory();
}

void TCategoryList::AddCategory(const TCategory& category) {
    if (!CanEdit() || category.idCategory() == 0 || IndexOfCategory(category.idCategory()) >= 0)
        return;
    // AddNew supplies the position at the end, the next index and a current LastChanged; its
    // random ID is then replaced by the source's. The fields are set directly so that an empty
    // stored name stays empty.
    TCategory* added = AddNew();
    added->FidCategory = category.idCategory();
    added->FName = category.StoredName();  // a built-in category keeps its language name
    added->FColor = category.Color();
    added->FModified = true;
}

void TCategoryList::DeleteCategory(int32_t idCategory, bool InTransaction) {
    if (!CanEdit())
        return;
    FDB->ExecSQLBatch(1, TCategory::DeclaredRow().DeleteSQL(), QString::number(idCategory), InTransaction);
    const int index = IndexOfCategory(idCategory);
    if (index >= 0)
        Delete(index);
}

void TCategoryList::DeleteCategories(const std::vector<int32_t>& ids, bool InTransaction) {
    if (!CanEdit() || ids.empty())
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    StatementHold statement = FDB->PrepareWriteSQL(1, TCategory::DeclaredRow().DeleteSQL());
    for (int32_t id : ids) {
        statement->SetInteger(0, id);
        statement->ExecQuery();
    }
    transaction.commit();
    const std::unordered_set<int32_t> gone(ids.begin(), ids.end());
    RemoveWhere([&gone](const TCategory& category) { return gone.count(category.idCategory()) != 0; });
}

void TCategoryList::Load() {
    Clear();
    TSQL* query = FDB->PrepareReadSQL(
        QStringLiteral("select %1 from Categories order by CategoryIndex").arg(TCategory::DeclaredRow().SelectList()));
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        Add(std::make_unique<TCategory>(this))->LoadFromQuery(*query);
    // Display order without ties from the second category on. Renumbering is not a change of the
    // categories: nothing is stamped or marked for storing.
    for (int i = 2; i < Count(); ++i) {
        TCategory* category = Get(i);
        category->FIndex = std::max(category->FIndex, Get(i - 1)->FIndex + 1);
    }
}

void TCategoryList::Store(bool InTransaction) {
    if (Empty())
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    for (const auto& category : Entries())
        category->Store(/*InTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
