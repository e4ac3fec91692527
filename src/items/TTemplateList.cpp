#include "items/TTemplateList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/PerUserRowStore.h"

namespace kivo {

TTemplate* TTemplateList::AddNew() {
    auto entry = std::make_unique<TTemplate>(this);
    entry->SetIndex(Count());
    return Add(std::move(entry));
}

int TTemplateList::IndexOfTemplate(int32_t ID) const {
    return LastIndexWhere([ID](const TTemplate& entry) { return entry.idTemplate() == ID; });
}

int TTemplateList::IndexOfTemplate(const QString& name) const {
    return LastIndexWhere([&name](const TTemplate& entry) { return entry.Name() == name; });
}

TTemplate* TTemplateList::FindTemplate(int32_t ID) const {
    const int index = IndexOfTemplate(ID);
    return index >= 0 ? Get(index) : nullptr;
}

TTemplate* TTemplateList::FindTemplate(const QString& name, bool AllowAdd) {
    if (name.isEmpty())
        return nullptr;
    const int index = IndexOfTemplate(name);
    if (index >= 0)
        return Get(index);
    if (!AllowAdd)
        return nullptr;
    TTemplate* entry = AddNew();
    entry->SetName(name);
    return entry;
}

void TTemplateList::DeleteTemplate(int32_t ID, bool InTransaction) {
    const int index = IndexOfTemplate(ID);
    if (index < 0)
        return;
    DeletePerUserRow(*FDB, TTemplate::DeclaredRow(), ID, InTransaction, Get(index)->DescribeForError());
    Delete(index);
}

void TTemplateList::LoadAll() {
    Clear();
    ReadPerUserRows(*FDB, TTemplate::DeclaredRow(), QStringLiteral("TemplateView"), {}, {},
                    [this](const TSQL& query) { AddNew()->LoadFromQuery(query); });
}

void TTemplateList::Load(TTemplateType templateType) {
    Clear();
    ReadPerUserRows(
        *FDB, TTemplate::DeclaredRow(), QStringLiteral("TemplateView"),
        QStringLiteral("where TemplateType=:P0 order by TemplateIndex"),
        [templateType](TSQL& query) { query.SetInteger(0, templateType); },
        [this](const TSQL& query) { AddNew()->LoadFromQuery(query); });
}

void TTemplateList::Store(bool InTransaction) {
    if (Empty())
        return;
    TOwnTransaction transaction(*FDB, InTransaction);
    for (int i = 0; i < Count(); ++i)
        Get(i)->Store(/*InTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
