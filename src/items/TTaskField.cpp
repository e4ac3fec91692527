/*
 * Loads and describes custom-field definitions for one item kind. The list fixes the kind at
 * construction and filters its query by it, and each field asks its list for that kind when its
 * row is written.
 */
#include "items/TTaskField.h"

#include "db/TSQL.h"

namespace kivo {

TTaskField::TTaskField(TTaskFieldList& list) : TBaseField(list) {}

void TTaskField::LoadFromQuery(TSQL& query) {
    TBaseField::LoadFromQuery(query);
    // Set after the base load, so the field ends up enabled whatever that load left there.
    FEnabled = 1;
}

const FieldRow& TTaskField::DeclaredRow() {
    static const FieldRow row(
        &TTaskField::FRowNulls,
        {.Table = QStringLiteral("TaskFields"), .UserDataTable = QStringLiteral("TaskFieldUserDataView")},
        {{KeyColumn(),
          FieldColumn::Custom<TTaskField>({"ItemType"}, RowRole::Stored, {},
                                          [](TTaskField& field, FieldColumn::Values values) {
                                              // The cast holds because the constructor of
                                              // TTaskField accepts only a TTaskFieldList.
                                              values[0].SetInteger(
                                                  static_cast<TTaskFieldList&>(field.List()).ParentItemType());
                                          }),
          LastChangedColumn(), NameColumn(), IndexColumn(), TypeColumn(), ValuesColumn()}});
    return row;
}

TTaskFieldList::TTaskFieldList(TDB& db, const TUserRights& rights, TItemType ParentItemType)
    : TBaseFieldList(db, rights), FParentItemType(ParentItemType) {
    LoadTable = QStringLiteral("TaskFieldFullView");
    // Must come before LoadSQL is built, because Row().SelectList() supplies its columns;
    // Initialize follows once both are set.
    SetRow(TTaskField::DeclaredRow());
    // The kind is one of the program's own enumeration values, never outside text.
    LoadSQL = QStringLiteral("select %1 from %2 where ItemType=%3 order by FieldIndex")
                  .arg(Row().SelectList(), LoadTable)
                  .arg(int(ParentItemType));
    Initialize();
}

std::unique_ptr<TBaseField> TTaskFieldList::CreateField() {
    return std::make_unique<TTaskField>(*this);
}

void TTaskFieldList::LoadEnabled() {
    LoadAll();
}

}  // namespace kivo
