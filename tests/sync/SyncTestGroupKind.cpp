#include "SyncTestGroupKind.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "sync/TSyncInfoList.h"

namespace kivo::test {

void TSyncTestGroup::LoadFromQuery(TSQL& query) {
    SetidItem(query.AsInt64(0));
    FCreated = query.AsDateTime(1);
    FLastChanged = query.AsDateTime(2);
    FSubject = query.AsUTF8String(3);
    FidEditor = query.AsInteger(6);
    FReadAccess = TAccessMask(query.AsInt64(7));
    FWriteAccess = TAccessMask(query.AsInt64(8));
    FTags = query.AsUTF8String(10);
    FidParent = query.AsInt64(11);
    FIndex = query.IsNull(12) ? 0 : query.AsInteger(12);
    FModified = false;
    FUserDataModified = false;
}

void TSyncTestGroup::WriteRecord(TSQL& statement, bool) {
    statement.SetDateTime(0, FCreated);
    statement.SetDateTime(1, FLastChanged);
    statement.SetUTF8String(2, FSubject);
    statement.SetInt64(3, int64_t(FReadAccess));
    statement.SetInt64(4, int64_t(FWriteAccess));
    statement.SetUTF8String(5, FTags);
    statement.SetInt64(6, FidParent);
    statement.SetInt64(7, FidItem);
}

void TSyncTestGroup::BindUserData(TSQL& statement) {
    statement.SetInteger(0, FIndex);
    statement.SetInt64(1, FidItem);
}

TSyncTestGroupList::TSyncTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    StoreUpdSQL = QStringLiteral(
        "update GroupEditView set Created=:P0,LastChanged=:P1,Subject=:P2,ReadAccess=:P3,WriteAccess=:P4,Tags=:P5,"
        "idParent=:P6 where idContact=:P7");
    StoreNewSQL = QStringLiteral(
        "insert into GroupEditView (Created,LastChanged,Subject,ReadAccess,WriteAccess,Tags,idParent,idContact) "
        "values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7)");
    UserDataUpdSQL = QStringLiteral("update GroupUserDataView set GroupIndex=:P0 where idContact=:P1");
    UserDataNewSQL = QStringLiteral("insert into GroupUserDataView (GroupIndex,idContact) values(:P0,:P1)");
}

TSyncTestGroup* TSyncTestGroupList::AddNew() {
    return static_cast<TSyncTestGroup*>(Add(std::make_unique<TSyncTestGroup>(*this)));
}

void TSyncTestGroupList::LoadFromQuery(TSQL& query) {
    for (; !query.Eof(); query.Next()) {
        if (!LoadPrivate && query.AsInt64(7) == 0)
            continue;
        AddNew()->LoadFromQuery(query);
    }
    query.Close();
}

void TSyncTestGroupList::Load(const QString& ID) {
    Clear();
    const QString sql =
        QStringLiteral("select %1 from %2 where %3 and idContact=:P0").arg(LoadFields, LoadTable, SelectStr);
    for (int64_t id : ParseIdList(ID)) {
        TSQL* query = DB().PrepareReadSQL(sql);
        TSQLCloser closer(query);
        query->SetInt64(0, id);
        query->ExecQuery();
        LoadFromQuery(*query);
    }
}

bool TSyncTestGroupKind::isEqual(const TSyncTestGroup& x1, const TSyncTestGroup& x2) const {
    return x1.Subject() == x2.Subject() && records_.FindIDs(x1.idParent(), x2.idParent());
}

void TSyncTestGroupKind::copyContent(const TSyncTestGroup& source, TSyncTestGroup& dest, TSyncSide to) {
    dest.SetSubject(source.Subject());
    dest.SetTags(source.StoredTags());
    int64_t parent = 0;
    if (source.idParent() != 0 && !records_.FindID(source.idParent(), otherSide(to), parent))
        parent = 0;
    dest.SetidParent(parent);
}

}  // namespace kivo::test
