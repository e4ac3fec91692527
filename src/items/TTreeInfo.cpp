#include "items/TTreeInfo.h"

#include "db/NamedColumns.h"
#include "items/TTreeInfoList.h"

namespace kivo {

TTreeInfo::TTreeInfo(TTreeInfoList& list, TItemType itemType) : TKivoItem(list, itemType) {}

TTreeInfoList& TTreeInfo::TreeList() const {
    return static_cast<TTreeInfoList&>(List());
}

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
    SetColor(tree.FColor);
    TKivoItem::Assign(tree, FullCopy);
}

void TTreeInfo::LoadFromQuery(TSQL& query) {
    TKivoItem::LoadFromQuery(query);
    FIsStored = true;
}

void TTreeInfo::LoadRow(const NamedRow& row) {
    TKivoItem::LoadRow(row);
    FSubject = row.AsUTF8String(u"Name");
    FColor = row.AsInteger(u"Color");
    FSelectedItem = row.AsInt64(TreeList().SelectedColumn());
    FIndex = row.AsInteger(TreeList().IndexColumn());
}

void TTreeInfo::WriteRecord(NamedRecord& record, bool isNew) {
    TKivoItem::WriteRecord(record, isNew);  // LastChanged, access masks
    record.SetUTF8String(u"Name", FSubject);
    record.SetInteger(u"Color", FColor);
}

void TTreeInfo::BindUserData(NamedRecord& record) {
    record.SetInt64(TreeList().SelectedColumn(), FSelectedItem);
    record.SetInteger(TreeList().IndexColumn(), StoredIndex());
}

}  // namespace kivo
