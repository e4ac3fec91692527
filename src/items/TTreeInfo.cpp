/*
 * Holds a container's name, colour and selected item and maps them to database columns. The name
 * and colour setters go through ChangeContent and the selection through ChangeUserData; the row
 * declaration makes the same split by giving the per-user columns their own role. A column that
 * changes sides has to change in both places.
 */
#include "items/TTreeInfo.h"

#include "items/TTreeInfoList.h"

namespace kivo {

TTreeInfo::TTreeInfo(TTreeInfoList& list, TItemType itemType) : TKivoItem(list, itemType) {}

void TTreeInfo::SetName(const QString& value) {
    ChangeContent(FSubject, value);
}

void TTreeInfo::SetColor(int32_t value) {
    ChangeContent(FColor, value);
}

void TTreeInfo::SetSelectedItem(int64_t value) {
    ChangeUserData(FSelectedItem, value);
}

void TTreeInfo::Assign(const TTreeInfo& tree, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    // The name is taken as it is (no stamp); a copy is written when it differs.
    if (FSubject != tree.FSubject) {
        FSubject = tree.FSubject;
        if (!FullCopy)
            FModified = true;
    }
    // Unlike the name, the colour goes through its setter, so a differing colour is treated as a
    // content change even in a full copy.
    SetColor(tree.FColor);
    TKivoItem::Assign(tree, FullCopy);
}

void TTreeInfo::LoadFromQuery(TSQL& query) {
    TKivoItem::LoadFromQuery(query);
    FIsStored = true;
}

ItemRow TTreeInfo::DeclareTreeRow(TItemType kind, const TreeInfoNames& names) {
    return DeclareRow(
        kind, names.UserDataView,
        {{LastChangedColumn(), ItemColumn::Utf8("Name", &TTreeInfo::FSubject),
          ItemColumn::Int32("Color", &TTreeInfo::FColor),
          ItemColumn::Int64(names.SelectedColumn, &TTreeInfo::FSelectedItem, RowRole::UserData),
          ItemColumn::Int16(names.IndexColumn, &TTreeInfo::FIndex, &TKivoItem::StoredIndex, RowRole::UserData),
          EditorColumn()},
         AccessColumns()});
}

}  // namespace kivo
