/*
 * Moves a group between its database row and memory, with shared content and per-user state
 * written by separate methods. The formatted subject is stored with collapsed links and expanded
 * on demand, so loading, editing and saving must agree on which form is held.
 */
#include "TestGroupKind.h"

#include "db/NamedColumns.h"

namespace kivo::test {

TTestGroup::TTestGroup(TKivoItemList& list) : TKivoItem(list, itContGroup) {}

void TTestGroup::SetSubjectHTMLText(const QString& value) {
    SubjectHTML();  // expand what was loaded first
    ChangeContent(FSubjectHTML, value);
}

void TTestGroup::LoadRow(const NamedRow& row) {
    TKivoItem::LoadRow(row);
    FSubject = row.AsUTF8String("Subject");
    FSubjectHTML = row.AsUTF8String("FieldsData");
    // The row holds collapsed links, so a reload must also drop the expanded state of the earlier
    // text.
    FSubjectHTMLLinksLoaded = false;
    FIndex = row.AsInteger("GroupIndex");
    FExpanded = row.AsInteger("Expanded") == 1;
}

void TTestGroup::WriteRecord(NamedRecord& record, bool isNew) {
    TKivoItem::WriteRecord(record, isNew);
    // The link table is rebuilt from the text, as the kinds with formatted texts do.
    const QString html = SubjectHTML();
    // Clear only after the full text is fetched and before CollapseHTMLLinks, which works from
    // that copy.
    LinksTable().Clear();
    record.SetUTF8String("Subject", FSubject);
    record.SetUTF8String("FieldsData", CollapseHTMLLinks(html));
    record.SetNull("FieldsData2");
}

// These names must match the UserData columns set in the list constructor.
void TTestGroup::BindUserData(NamedRecord& record) {
    record.SetInteger("GroupIndex", FIndex);
    record.SetInteger("Expanded", FExpanded ? 1 : 0);
}

TTestGroupList::TTestGroupList(TDB& db, const TUserRights& rights) : TKivoItemList(db, rights, itContGroup) {
    SelectStr = QStringLiteral("Status=0 and CollAdr=0");
    SetColumns({.Stored = {"Created", "LastChanged", "Subject", "FieldsData", "FieldsData2", "ReadAccess",
                           "WriteAccess", "Tags", "idParent"},
                .UserDataView = "GroupUserDataView",
                .UserData = {"GroupIndex", "Expanded"}});
}

TTestGroup* TTestGroupList::AddNew() {
    // The cast relies on Add returning the item passed in.
    return static_cast<TTestGroup*>(Add(std::make_unique<TTestGroup>(*this)));
}

}  // namespace kivo::test
