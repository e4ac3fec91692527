/*
 * Declares how the test's groups are stored, lists them, and gives the sync a rule for matching
 * and copying them. Both rules translate parent IDs through the sync records, because an item's ID
 * differs between the databases; a parent must therefore be paired before its children.
 */
#include "SyncTestGroupKind.h"

#include "sync/TSyncInfoList.h"

namespace kivo::test {

const ItemRow& TSyncTestGroup::DeclaredRow() {
    static const ItemRow row = DeclareRow(
        itContGroup, QStringLiteral("GroupUserDataView"),
        {{CreatedColumn(), LastChangedColumn(), ItemColumn::Utf8("Subject", &TSyncTestGroup::FSubject), EditorColumn(),
          TagsColumn(), ParentColumn(itContGroup),
          ItemColumn::Int16("GroupIndex", &TSyncTestGroup::FIndex, &TKivoItem::StoredIndex, RowRole::UserData)},
         AccessColumns()});
    return row;
}

TSyncTestGroupList::TSyncTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    SetRow(TSyncTestGroup::DeclaredRow());
}

TSyncTestGroup* TSyncTestGroupList::AddNew() {
    return static_cast<TSyncTestGroup*>(Add(std::make_unique<TSyncTestGroup>(*this)));
}

bool TSyncTestGroupKind::isEqual(const TSyncTestGroup& x1, const TSyncTestGroup& x2) const {
    // Two root groups can match, since FindIDs accepts 0 with 0; a root never matches a child.
    return x1.Subject() == x2.Subject() && records_.FindIDs(x1.idParent(), x2.idParent());
}

void TSyncTestGroupKind::copyContent(const TSyncTestGroup& source, TSyncTestGroup& dest, TSyncSide to) {
    dest.SetSubject(source.Subject());
    dest.SetTags(source.StoredTags());
    // A parent without a partner on the destination side becomes 0, which makes the copy a root
    // group.
    int64_t parent = 0;
    if (source.idParent() != 0 && !records_.FindID(source.idParent(), otherSide(to), parent))
        parent = 0;
    dest.SetidParent(parent);
}

}  // namespace kivo::test
