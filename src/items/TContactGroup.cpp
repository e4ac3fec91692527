/*
 * Keeps a group's members as two lists of decimal IDs: the current ones and those last read or
 * written, so that a store can pass on both and only the difference is touched. Members are read
 * on first use, through the list's bulk read when the group is in its list. Edits of the members
 * all go through ChangeContacts, which works in memory and raises a flag. The flag is served
 * either by StoreContacts on its own, or by Store, with StoreDependents writing the members inside
 * the contact's transaction.
 */
#include "items/TContactGroup.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/Assignees.h"
#include "items/IdList.h"
#include "items/ItemTime.h"
#include "items/TContactField.h"
#include "items/TContactList.h"

#include <algorithm>

namespace kivo {

namespace {

// The members the connected user can see: live contacts of its edit view.
const QString kVisibleMembers = QStringLiteral(
    "select A.idContact from Assignees A join ContactEditView C on A.idContact=C.idContact where A.idTask=:P0 and "
    "C.Status=0 order by A.idContact");

// Each ID once, in ascending order. Throws EKivoError for an entry that is not an ID.
QStringList sortedMembers(const QStringList& IDs) {
    // Sorted as numbers, not as text: "10" and "9" give 9, 10. This is the order of the member
    // query, so ChangeContacts can compare the result with FContacts directly.
    std::vector<int64_t> ids = ParseIdList(UniqueMemberIDs(IDs).join(QLatin1Char(',')));
    std::sort(ids.begin(), ids.end());
    QStringList result;
    for (int64_t id : ids)
        result.append(QString::number(id));
    return result;
}

}  // namespace

TContactGroup::TContactGroup(TContactList& list) : TContact(list, itContGroup) {}

// ---- Rows ----

void TContactGroup::LoadFromQuery(TSQL& query) {
    TContact::LoadFromQuery(query);
    FContacts.clear();
    FLoadedContacts.clear();
    // The field starts as true for a new group; a group filled from a row has to read its members,
    // so the next EnsureContacts must not take the empty list for the real one.
    FContactsLoaded = false;
    FContactsModified = false;
}

const ItemRow& TContactGroup::DeclaredRow(bool CollectedAdr) {
    const auto declare = [](ItemRowPart collected) {
        return DeclareRow(
            itContGroup, QStringLiteral("GroupUserDataView"),
            {ContactColumns(),
             AccessColumns(),
             {ParentColumn(itContGroup),
              ItemColumn::Int16("GroupIndex", &TContactGroup::FIndex, &TKivoItem::StoredIndex, RowRole::UserData),
              ItemColumn::Boolean("Expanded", &TContactGroup::FExpanded, RowRole::UserData)},
             collected});
    };
    // Each variant is built once, on first use, and lives until the program ends, so the returned
    // reference stays valid for the lists that keep it.
    static const ItemRow groups = declare({});
    static const ItemRow collected = declare({CollectedColumn()});
    return CollectedAdr ? collected : groups;
}

void TContactGroup::UpdateSubject() {
    const QString subject = FFields.Get(kGroupNameField);
    if (subject == FSubject)
        return;
    FSubject = subject;
    FSubjectChanged = true;
}

// ---- Members ----

void TContactGroup::EnsureContacts() {
    if (FContactsLoaded)
        return;
    TContactList& list = List();
    // The bulk read fills the groups the list holds, so it is of no use to a group outside it. The
    // flag is checked again afterwards because LoadMembers keeps one group per ID: a second one
    // with the same ID stays unread and falls through to its own query.
    if (list.IndexOf(this) >= 0) {
        list.LoadMembers();
        if (FContactsLoaded)
            return;
    }
    LoadContacts();
}

void TContactGroup::LoadContacts() {
    QStringList ids;
    TSQL* query = DB().PrepareReadSQL(kVisibleMembers);
    TSQLCloser closer(query);
    query->SetInt64(0, FidItem);
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        ids.append(QString::number(query->AsInt64(0)));
    TakeLoadedContacts(ids);
}

void TContactGroup::TakeLoadedContacts(const QStringList& IDs) {
    // Both lists start equal, which makes FLoadedContacts the baseline for the next store. Calling
    // this on a group with unwritten member changes drops them.
    FContacts = IDs;
    FLoadedContacts = IDs;
    FContactsLoaded = true;
    FContactsModified = false;
}

const QStringList& TContactGroup::Contacts() {
    EnsureContacts();
    return FContacts;
}

void TContactGroup::ChangeContacts(const QStringList& IDs) {
    if (NetworkReadOnly())
        return;
    // The stored members must be known before the comparison below; otherwise the baseline would
    // be empty and members taken out would not show up as a difference.
    EnsureContacts();
    const QStringList members = sortedMembers(IDs);  // refuses a bad entry before anything changes
    // The same set in another order, or with repeats, is no change: with members 3 and 7, passing
    // 7, 3, 7 leaves the group unstamped.
    if (members == FContacts)
        return;
    DoBeforeChange();
    FContacts = members;
    // The members are written on their own, with the change time (StoreContacts).
    FLastChanged = NowDayCount();
    FContactsModified = true;
}

void TContactGroup::SetContacts(const QStringList& IDs) {
    if (NetworkReadOnly())
        return;
    ChangeContacts(IDs);
    // This also writes a change still waiting from ReplaceContacts or AddContact, even when the
    // IDs given here equal the current members.
    StoreContacts(/*InTransaction=*/false);
}

void TContactGroup::AddContact(const QString& ID) {
    if (ID.trimmed().isEmpty())
        return;
    EnsureContacts();
    ChangeContacts(FContacts + QStringList{ID});
}

void TContactGroup::AddContacts(const QString& IDs) {
    EnsureContacts();
    ChangeContacts(FContacts + IDs.split(QLatin1Char(',')));
}

void TContactGroup::DeleteContact(const QString& ID) {
    const std::vector<int64_t> gone = ParseIdList(ID);
    if (gone.empty())
        return;
    EnsureContacts();
    QStringList members = FContacts;
    // Members are compared as numbers with the parsed IDs. IDs that are not members remove
    // nothing, and ChangeContacts then sees an equal list and leaves the group alone.
    members.removeIf([&gone](const QString& member) {
        return std::find(gone.begin(), gone.end(), member.toLongLong()) != gone.end();
    });
    ChangeContacts(members);
}

bool TContactGroup::HasKindChanges() const {
    return TContact::HasKindChanges() || FContactsModified;
}

void TContactGroup::StoreDependents(bool InTransaction) {
    TContact::StoreDependents(InTransaction);
    if (!FContactsModified)
        return;
    // Always runs inside the transaction of the store that called it. FContactsModified stays set
    // here; Store clears it once the whole contact store has returned, so an exception on the way
    // leaves the change pending.
    StoreAssignees(DB(), FidItem, FLoadedContacts, FContacts, /*InTransaction=*/true);
    // The change time goes with the members unless the group's row was just written with it.
    if (!RecordWritten())
        StoreChangeTime();
    FMembersWritten = true;
}

void TContactGroup::StoreChangeTime() {
    static const QStringList columns{QStringLiteral("LastChanged")};
    StatementHold update = DB().PrepareWriteSQL(1, Row().UpdateColumnsSQL(columns));
    Row().WriteColumns(*this, *update, columns);
    ExecuteNamingItem(*update);
}

void TContactGroup::Store(bool InTransaction) {
    // Cleared at the start as well as at the end, since a store that threw after writing the
    // members would have left it set.
    FMembersWritten = false;
    TContact::Store(InTransaction);
    if (FMembersWritten) {
        FLoadedContacts = FContacts;
        FContactsModified = false;
    }
    FMembersWritten = false;
}

void TContactGroup::StoreContacts(bool InTransaction) {
    if (!FContactsModified)
        return;
    TOwnTransaction transaction(DB(), InTransaction);
    // With 3, 7 loaded and 7, 9 current, the rows of 3 and 9 change and that of 7 is left as it
    // is.
    StoreAssignees(DB(), FidItem, FLoadedContacts, FContacts, /*InTransaction=*/true);
    StoreChangeTime();
    transaction.commit();
    // The baseline moves only after the commit call, so a failed write keeps the old baseline and
    // the flag, and the change can be stored again.
    FLoadedContacts = FContacts;
    FContactsModified = false;
}

// ---- Copying ----

void TContactGroup::Assign(const TContact& contact, bool FullCopy) {
    // A full copy goes ahead even for a network-read-only group; an ordinary one is an edit and is
    // refused.
    if (NetworkReadOnly() && !FullCopy)
        return;
    const auto* group = dynamic_cast<const TContactGroup*>(&contact);
    if (group)
        SetExpanded(group->FExpanded);
    TContact::Assign(contact, FullCopy);
    if (FullCopy && group)
        FContactsModified = group->FContactsModified;
}

}  // namespace kivo
