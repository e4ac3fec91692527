#include "TestGroupKind.h"

namespace kivo::test {

TTestGroup::TTestGroup(TKivoItemList& list) : TKivoItem(list, itContGroup) {}

void TTestGroup::SetSubjectHTMLText(const QString& value) {
    SubjectHTML();  // expand what was loaded first
    ChangeContent(FSubjectHTML, value);
}

const ItemRow& TTestGroup::DeclaredRow() {
    static const ItemRow row =
        DeclareRow(itContGroup, QStringLiteral("GroupUserDataView"),
                   {{CreatedColumn(), LastChangedColumn(), ItemColumn::Utf8("Subject", &TTestGroup::FSubject),
                     ItemColumn::Custom<TTestGroup>(
                         {"FieldsData", "FieldsData2"}, RowRole::Stored,
                         [](TTestGroup& group, ItemColumn::Cells cells) {
                             group.FSubjectHTML = cells[0].AsUTF8String();
                             group.FSubjectHTMLLinksLoaded = false;
                         },
                         [](TTestGroup& group, ItemColumn::Values values) {
                             // The link table is rebuilt from the text, as the kinds with formatted texts do.
                             const QString html = group.SubjectHTML();
                             group.LinksTable().Clear();
                             values[0].SetUTF8String(group.CollapseHTMLLinks(html));
                             values[1].SetNull();
                         }),
                     EditorColumn(), TagsColumn(), ParentColumn(itContGroup),
                     ItemColumn::Int16("GroupIndex", &TTestGroup::FIndex, &TKivoItem::StoredIndex, RowRole::UserData),
                     ItemColumn::Boolean("Expanded", &TTestGroup::FExpanded, RowRole::UserData)},
                    AccessColumns()});
    return row;
}

TTestGroupList::TTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    SetRow(TTestGroup::DeclaredRow());
}

TTestGroup* TTestGroupList::AddNew() {
    // The cast relies on Add returning the item passed in.
    return static_cast<TTestGroup*>(Add(std::make_unique<TTestGroup>(*this)));
}

}  // namespace kivo::test
