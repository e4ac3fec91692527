/*
 * Keeps the definitions of one kind in a single list divided at FEnabledCount, with the enabled
 * ones in front. Loading, enabling, disabling and deleting adjust that count together with the
 * entry's place, so lookups among enabled fields simply stop at the border. Initialize relies on
 * the kind's row declaration, its settings and the pure virtual CreateField, so it has to be
 * called from the kind's constructor and not from this base's.
 */
#include "items/TBaseFieldList.h"

#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"

#include <algorithm>

namespace kivo {

TBaseFieldList::TBaseFieldList(TDB& db, const TUserRights& rights) : FDB(&db), FRights(&rights) {}

TBaseFieldList::~TBaseFieldList() = default;

bool TBaseFieldList::CanEdit() const {
    return !FRights->NoEditContField;
}

void TBaseFieldList::Delete(int AIndex) {
    // The index is compared with the border before the entry goes: with 3 enabled of 5, deleting
    // index 1 lowers the count to 2, deleting index 4 leaves it at 3.
    if (AIndex < FEnabledCount)
        --FEnabledCount;
    OwningList::Delete(AIndex);
}

void TBaseFieldList::Clear() {
    OwningList::Clear();
    FEnabledCount = 0;
}

// With 2 enabled entries, enabling index 4 moves it to 2, raises the count to 3 and returns 2.
// Indexes held by the caller may be stale afterwards, so use the returned one.
int TBaseFieldList::EnableAt(int index) {
    TBaseField* field = Get(index);
    if (field->IsEnabled())
        return index;
    field->SetEnabled(1);
    const int position = FEnabledCount;
    Move(index, position);
    ++FEnabledCount;
    return position;
}

int TBaseFieldList::DisableAt(int index) {
    TBaseField* field = Get(index);
    if (!field->IsEnabled())
        return index;
    field->SetEnabled(0);
    // The count drops before the move, so the target is the first disabled place: with 3 enabled
    // entries, disabling index 0 moves it to 2. Index 3 would not exist if no disabled entry
    // followed.
    --FEnabledCount;
    Move(index, FEnabledCount);
    return FEnabledCount;
}

void TBaseFieldList::Initialize() {
    // The finished text stays in LoadSQL and later LoadAll calls reuse it, so changing LoadTable
    // or SelectStr afterwards affects only LoadEnabled, which builds its statement each time.
    if (LoadSQL.isEmpty())
        LoadSQL = QStringLiteral("select %1 from %2%3 order by FieldIndex,DefFieldIndex")
                      .arg(Row().SelectList(), LoadTable,
                           SelectStr.isEmpty() ? QString() : QStringLiteral(" where ") + SelectStr);
    LoadAll();
}

void TBaseFieldList::LoadAll() {
    TSQL* query = FDB->PrepareReadSQL(LoadSQL);
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TBaseFieldList::LoadEnabled() {
    TSQL* query = FDB->PrepareReadSQL(
        QStringLiteral("select %1 from %2 where Enabled>0%3 order by FieldIndex,DefFieldIndex")
            .arg(Row().SelectList(), LoadTable, SelectStr.isEmpty() ? QString() : QStringLiteral(" and ") + SelectStr));
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TBaseFieldList::LoadFromQuery(TSQL& query) {
    Clear();
    for (; !query.Eof(); query.Next()) {
        TBaseField* field = Add(CreateField());
        field->LoadFromQuery(query);
        // Moving each enabled row to the border keeps the query's order within both parts: A
        // enabled, B disabled, C enabled ends as A, C, B with a count of 2.
        if (field->IsEnabled()) {
            Move(Count() - 1, FEnabledCount);
            ++FEnabledCount;
        }
    }
    query.Close();
    if (FidNoteField != 0) {
        TBaseField* note = Add(CreateField());
        // The members are set directly because SetEnabled would stamp the time and mark the field
        // as modified.
        note->FidField = FidNoteField;
        note->FEnabled = 1;
        note->FLastChanged = 0;
        note->FModified = false;
        Move(Count() - 1, FEnabledCount);
        ++FEnabledCount;
    }
}

int32_t TBaseFieldList::NewFieldID() const {
    for (;;) {
        const int32_t id = CreateID(kFirstUserFieldID);
        if (!FindField(id))
            return id;
    }
}

// The entry is appended with FEnabled at -1, behind the border, so FEnabledCount stays correct
// without a change.
TBaseField* TBaseFieldList::NewField() {
    std::unique_ptr<TBaseField> field = CreateField();
    field->FidField = NewFieldID();
    return Add(std::move(field));
}

TBaseField* TBaseFieldList::FindField(int32_t ID) const {
    const int index = IndexOfField(ID, /*EnabledOnly=*/false);
    return index >= 0 ? Get(index) : nullptr;
}

int TBaseFieldList::IndexOfField(int32_t ID, bool EnabledOnly) const {
    for (int i = (EnabledOnly ? FEnabledCount : Count()) - 1; i >= 0; --i)
        if (Get(i)->idField() == ID)
            return i;
    return -1;
}

int TBaseFieldList::IndexOfFieldByName(const QString& Name) const {
    for (int i = 0; i < Count(); ++i)
        if (Get(i)->GetName() == Name)
            return i;
    return -1;
}

int TBaseFieldList::IndexOfField(const QString& Name, TFieldType FieldType, bool EnabledOnly) const {
    const int count = EnabledOnly ? FEnabledCount : Count();
    for (int i = 0; i < count; ++i) {
        const TBaseField* field = Get(i);
        if (field->GetFieldType() == FieldType && field->GetName() == Name)
            return i;
    }
    return -1;
}

QString TBaseFieldList::GetEnabledID() const {
    QStringList ids;
    for (int i = 0; i < FEnabledCount; ++i)
        ids.append(QString::number(Get(i)->idField()));
    return ids.join(QLatin1Char(','));
}

int TBaseFieldList::AddField(const QString& AName, int32_t AID) {
    if (!CanEdit())
        return -1;
    int index = -1;
    if (AID != 0)
        index = IndexOfField(AID, /*EnabledOnly=*/false);
    else if (!AName.isEmpty())
        index = IndexOfFieldByName(AName);
    if (index < 0) {
        TBaseField* field = NewField();
        // A given ID was looked up above among enabled and disabled entries and not found, so
        // taking it over creates no duplicate in the list.
        if (AID != 0)
            field->FidField = AID;
        // The field is already in the list here: added to four others, it gets position 4.
        field->SetIndex(Count() - 1);
        index = Count() - 1;
    }
    // The name is set before EnableAt, which may move the entry and make this index point to
    // another field.
    if (!AName.isEmpty())
        Get(index)->SetName(AName);
    return EnableAt(index);
}

int TBaseFieldList::AddField(const TBaseField& Field) {
    if (!CanEdit())
        return -1;
    int index = Field.IsBuiltIn() ? IndexOfField(Field.idField(), /*EnabledOnly=*/false)
                                  : IndexOfField(Field.GetName(), Field.GetFieldType(), /*EnabledOnly=*/false);
    if (index < 0) {
        TBaseField* field = NewField();
        // A built-in field means the same in every database: it keeps its ID.
        if (Field.IsBuiltIn())
            field->FidField = Field.idField();
        field->SetIndex(Count() - 1);
        index = Count() - 1;
    }
    Get(index)->Assign(Field);
    return EnableAt(index);
}

void TBaseFieldList::DeleteOneField(int32_t idField, bool DeleteInDB, bool InTransaction) {
    int index = IndexOfField(idField, /*EnabledOnly=*/false);
    if (index < 0)
        return;
    // Even a user field that is about to be removed is disabled first; the returned index replaces
    // the old one, which may now belong to another entry.
    index = DisableAt(index);
    if (Get(index)->IsBuiltIn())
        return;
    // The row is deleted before the entry, so if the SQL throws, the definition is still in the
    // list, though already disabled.
    if (DeleteInDB)
        FDB->ExecSQLBatch(1, Row().DeleteSQL(), QString::number(idField), InTransaction);
    Delete(index);
}

void TBaseFieldList::DeleteField(int32_t idField, bool DeleteInDB, bool InTransaction) {
    if (!CanEdit())
        return;
    DeleteOneField(idField, DeleteInDB, InTransaction);
}

// There is no CanEdit check here because each field makes it itself, which lets the user's
// positions be written without the edit right.
void TBaseFieldList::Store(bool InTransaction) {
    TOwnTransaction transaction(*FDB, InTransaction);
    for (const auto& field : Entries())
        if (!IsNoteField(*field))
            field->Store(/*InTransaction=*/true);
    transaction.commit();
}

}  // namespace kivo
