/*
 * Maps custom-field definitions to and from their table, which tasks and to-dos share. The list
 * fixes the item kind in its select and supplies the SQL texts; each field it creates reads its
 * row and binds its values by position. Column order in those texts and the indexes used by
 * TTaskField therefore have to change together.
 */
#include "items/TTaskField.h"

#include "db/TSQL.h"

namespace kivo {

TTaskField::TTaskField(TTaskFieldList& list) : TBaseField(list) {}

void TTaskField::LoadFromQuery(TSQL& query) {
    // The indexes follow the order of LoadFields in the list's constructor.
    ReadCommon(query.AsInteger(0), query.AsDateTime(1), 1, query.AsUTF8String(2), query.AsInteger(3),
               TFieldType(query.AsInteger(4)), query.AsUTF8String(5));
}

void TTaskField::WriteRecord(TSQL& statement) {
    // One set of bindings serves both the update and the insert, which is why the insert also
    // names idField last, as P5. FieldIndex is not among the written columns.
    statement.SetInteger(0, static_cast<TTaskFieldList&>(List()).ParentItemType());
    statement.SetDateTime(1, FLastChanged);
    statement.SetUTF8String(2, FName);
    statement.SetInteger(3, FType);
    statement.SetUTF8String(4, ValuesText());
    statement.SetInteger(5, idField());
    ExecuteNamingField(statement);
    // Cleared only after the statement has run, so a field whose write throws stays modified.
    FModified = false;
}

TTaskFieldList::TTaskFieldList(TDB& db, const TUserRights& rights, TItemType ParentItemType)
    : TBaseFieldList(db, rights), FParentItemType(ParentItemType) {
    LoadTable = QStringLiteral("TaskFieldFullView");
    LoadFields = QStringLiteral("idField,LastChanged,Name,FieldIndex,FieldType,FieldValues");
    // The kind is one of the program's own enumeration values, never outside text.
    LoadSQL = QStringLiteral("select %1 from %2 where ItemType=%3 order by FieldIndex")
                  .arg(LoadFields, LoadTable)
                  .arg(int(ParentItemType));
    UserDataTable = QStringLiteral("TaskFieldUserDataView");
    UpdateSQL = QStringLiteral(
        "update TaskFields set ItemType=:P0,LastChanged=:P1,Name=:P2,FieldType=:P3,FieldValues=:P4 where idField=:P5");
    InsertSQL = QStringLiteral(
        "insert into TaskFields (ItemType,LastChanged,Name,FieldType,FieldValues,idField) "
        "values(:P0,:P1,:P2,:P3,:P4,:P5)");
    DeleteTable = QStringLiteral("TaskFields");
    Initialize();
}

std::unique_ptr<TBaseField> TTaskFieldList::CreateField() {
    return std::make_unique<TTaskField>(*this);
}

void TTaskFieldList::LoadEnabled() {
    LoadAll();
}

}  // namespace kivo
