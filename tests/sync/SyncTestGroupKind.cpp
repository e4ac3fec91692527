/*
 * Loads and stores contact groups for the item sync tests and supplies the rules for pairing and
 * copying them. The subject is written with the item record, whereas GroupIndex goes out
 * separately as user data and is not part of a content copy. Both sync rules ask the run's record
 * list about parents, since one group can have different IDs in the two databases.
 */
#include "SyncTestGroupKind.h"

#include "db/NamedColumns.h"
#include "sync/TSyncInfoList.h"

namespace kivo::test {

void TSyncTestGroup::LoadRow(const NamedRow& row) {
    TKivoItem::LoadRow(row);
    FSubject = row.AsUTF8String("Subject");
    FIndex = row.AsInteger("GroupIndex");
}

void TSyncTestGroup::WriteRecord(NamedRecord& record, bool isNew) {
    TKivoItem::WriteRecord(record, isNew);
    record.SetUTF8String("Subject", FSubject);
}

void TSyncTestGroup::BindUserData(NamedRecord& record) {
    record.SetInteger("GroupIndex", FIndex);
}

TSyncTestGroupList::TSyncTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    SetColumns({.Stored = {"Created", "LastChanged", "Subject", "ReadAccess", "WriteAccess", "Tags", "idParent"},
                .UserDataView = "GroupUserDataView",
                .UserData = {"GroupIndex"}});
}

TSyncTestGroup* TSyncTestGroupList::AddNew() {
    return static_cast<TSyncTestGroup*>(Add(std::make_unique<TSyncTestGroup>(*this)));
}

bool TSyncTestGroupKind::isEqual(const TSyncTestGroup& x1, const TSyncTestGroup& x2) const {
    return x1.Subject() == x2.Subject() && records_.FindIDs(x1.idParent(), x2.idParent());
}

void TSyncTestGroupKind::copyContent(const TSyncTestGroup& source, TSyncTestGroup& dest, TSyncSide to) {
    dest.SetSubject(source.Subject());
    dest.SetTags(source.StoredTags());
    int64_t parent = 0;
    // The source lies on the side opposite the target, so its parent ID is looked up there; a
    // parent without a partner gives the copy parent 0.
    if (source.idParent() != 0 && !records_.FindID(source.idParent(), otherSide(to), parent))
        parent = 0;
    dest.SetidParent(parent);
}

}  // namespace kivo::test
