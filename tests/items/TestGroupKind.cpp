#include "TestGroupKind.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"

namespace kivo::test {

TTestGroup::TTestGroup(TKivoItemList& list) : TKivoItem(list, itContGroup) {}

void TTestGroup::SetSubjectHTMLText(const QString& value) {
    SubjectHTML();  // expand what was loaded first
    ChangeContent(FSubjectHTML, value);
}

void TTestGroup::LoadFromQuery(TSQL& query) {
    SetidItem(query.AsInt64(0));
    FCreated = query.AsDateTime(1);
    FLastChanged = query.AsDateTime(2);
    FSubject = query.AsUTF8String(3);
    FSubjectHTML = query.AsUTF8String(4);
    FSubjectHTMLLinksLoaded = false;
    FidEditor = query.AsInteger(6);
    FReadAccess = TAccessMask(query.AsInt64(7));
    FWriteAccess = TAccessMask(query.AsInt64(8));
    FTags = query.AsUTF8String(10);
    FidParent = query.AsInt64(11);
    FIndex = query.IsNull(12) ? 0 : query.AsInteger(12);
    FExpanded = !query.IsNull(13) && query.AsInteger(13) == 1;
    FModified = false;
    FUserDataModified = false;
}

void TTestGroup::WriteRecord(TSQL& statement, bool) {
    // The link table is rebuilt from the text, as the kinds with formatted texts do.
    const QString html = SubjectHTML();
    LinksTable().Clear();
    statement.SetDateTime(0, FCreated);
    statement.SetDateTime(1, FLastChanged);
    statement.SetUTF8String(2, FSubject);
    statement.SetUTF8String(3, CollapseHTMLLinks(html));
    statement.SetNull(4);
    statement.SetInt64(5, int64_t(FReadAccess));
    statement.SetInt64(6, int64_t(FWriteAccess));
    statement.SetUTF8String(7, FTags);
    statement.SetInt64(8, FidParent);
    statement.SetInt64(9, FidItem);
}

void TTestGroup::BindUserData(TSQL& statement) {
    statement.SetInteger(0, FIndex);
    statement.SetInteger(1, FExpanded ? 1 : 0);
    statement.SetInt64(2, FidItem);
}

TTestGroupList::TTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    StoreUpdSQL = QStringLiteral(
        "update GroupEditView set Created=:P0,LastChanged=:P1,Subject=:P2,FieldsData=:P3,FieldsData2=:P4,"
        "ReadAccess=:P5,WriteAccess=:P6,Tags=:P7,idParent=:P8 where idContact=:P9");
    StoreNewSQL = QStringLiteral(
        "insert into GroupEditView (Created,LastChanged,Subject,FieldsData,FieldsData2,ReadAccess,WriteAccess,Tags,"
        "idParent,idContact) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9)");
    UserDataUpdSQL = QStringLiteral("update GroupUserDataView set GroupIndex=:P0,Expanded=:P1 where idContact=:P2");
    UserDataNewSQL =
        QStringLiteral("insert into GroupUserDataView (GroupIndex,Expanded,idContact) values(:P0,:P1,:P2)");
}

TTestGroup* TTestGroupList::AddNew() {
    return static_cast<TTestGroup*>(Add(std::make_unique<TTestGroup>(*this)));
}

void TTestGroupList::LoadFromQuery(TSQL& query) {
    for (; !query.Eof(); query.Next()) {
        if (!LoadPrivate && query.AsInt64(7) == 0)
            continue;
        AddNew()->LoadFromQuery(query);
    }
    query.Close();
}

void TTestGroupList::Load(const QString& ID) {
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

}  // namespace kivo::test
