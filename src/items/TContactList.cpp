/*
 * Loads, links and stores a list of contacts or of contact groups, the kind being fixed at
 * construction along with the trash and collected-address filter. Groups get their members from
 * one query for the whole list, which hands each unread group its share. For a contact list, a
 * temporary group list is loaded and walked in tree order to build each contact's group names; in
 * the other direction, a comma-separated text of names is turned into member changes in memory.
 * Store then writes the field definitions and the items in one transaction.
 */
#include "items/TContactList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/IdList.h"
#include "items/TContactGroup.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kivo {

namespace {

// The visible members of every visible group, one query for the whole list.
const QString kMembersOfAllGroups = QStringLiteral(
    "select A.idTask,A.idContact from Assignees A join ContactEditView C on A.idContact=C.idContact where "
    "C.Status=0 and A.idTask in(select idContact from GroupEditView) order by A.idTask,A.idContact");

// The groups in the order a tree shows them: each group followed by its subtree, siblings by
// display index. Groups whose parent is not in the list count as roots; groups caught in a cycle of
// parents (rows of other programs) come last.
std::vector<TContactGroup*> displayOrder(const TContactList& groups) {
    std::unordered_map<int64_t, std::vector<TContactGroup*>> children;
    std::vector<TContactGroup*> roots;
    for (int i = 0; i < groups.Count(); ++i) {
        TContactGroup* group = groups.GroupAt(i);
        const int64_t parent = group->idParent();
        // A group that names itself as parent is also a root; as its own child it would never be
        // reached from the roots.
        if (parent == 0 || parent == group->idItem() || !groups.FindItem(parent))
            roots.push_back(group);
        else
            children[parent].push_back(group);
    }
    const auto byIndex = [](const TContactGroup* a, const TContactGroup* b) { return a->Index() < b->Index(); };
    // The sort is stable, so siblings with the same index keep their order in the list.
    std::stable_sort(roots.begin(), roots.end(), byIndex);
    for (auto& entry : children)
        std::stable_sort(entry.second.begin(), entry.second.end(), byIndex);

    std::vector<TContactGroup*> order;
    std::unordered_set<int64_t> visited;
    // Filled in reverse so that the first sibling is on top. With roots A, B and C a child of A,
    // the stack goes from B, A to B, C and then to B, giving the order A, C, B.
    std::vector<TContactGroup*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        TContactGroup* group = stack.back();
        stack.pop_back();
        if (!visited.insert(group->idItem()).second)
            continue;
        order.push_back(group);
        const auto found = children.find(group->idItem());
        if (found != children.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
    }
    // If groups 5 and 6 name each other as parent, neither is a root and the walk reaches neither;
    // they are appended here in list order, so no group ID is lost.
    for (int i = 0; i < groups.Count(); ++i)
        if (!visited.count(groups.GroupAt(i)->idItem()))
            order.push_back(groups.GroupAt(i));
    return order;
}

}  // namespace

TContactList::TContactList(TDB& db, const TUserRights& rights, bool Group, bool CollectedAdr, bool Deleted)
    : TKivoItemList(db, rights, Group ? itContGroup : itContact),
      FGroup(Group),
      FCollectedAdr(CollectedAdr),
      FFields(std::make_unique<TContactFieldList>(db, rights, Group)) {
    // Every load of this list filters by this text: the collected addresses in use, for example,
    // are "Status=0 and CollAdr=1".
    SelectStr = QStringLiteral("Status=%1 and CollAdr=%2").arg(Deleted ? 1 : 0).arg(CollectedAdr ? 1 : 0);
    SetRow(Group ? TContactGroup::DeclaredRow(CollectedAdr) : TContact::DeclaredRow(CollectedAdr));
}

TContactList::~TContactList() = default;

// The item's class follows FGroup, which is what lets GroupAt and the cast in SetGroupNames rely
// on a group list holding TContactGroup objects.
TContact* TContactList::AddNew() {
    if (FGroup)
        return static_cast<TContact*>(Add(std::make_unique<TContactGroup>(*this)));
    return static_cast<TContact*>(Add(std::make_unique<TContact>(*this)));
}

TContact* TContactList::Get(int index) const {
    return static_cast<TContact*>(TKivoItemList::Get(index));
}

TContact* TContactList::FindContact(int64_t ID) const {
    return static_cast<TContact*>(FindItem(ID));
}

// Gives null for an item that is a plain contact, so code that may run on a contact list has to
// check the result, as LoadMembers does.
TContactGroup* TContactList::GroupAt(int index) const {
    return dynamic_cast<TContactGroup*>(TKivoItemList::Get(index));
}

TContactGroup* TContactList::FindGroup(int64_t ID) const {
    return dynamic_cast<TContactGroup*>(FindItem(ID));
}

// ---- Loading ----

void TContactList::LoadFromQuery(TSQL& query) {
    TKivoItemList::LoadFromQuery(query);
    // The rows just appended have had no group names filled in, so the names of the list as a
    // whole no longer count as loaded.
    FGrNamesLoaded = false;
}

void TContactList::LoadGroups(const QString& ID) {
    // Parsed before Clear, so a refused text leaves the list as it was.
    const QString ids = SqlIdList(ID);  // refuses anything but integers before any SQL
    Clear();
    // A contact that belongs to several of the groups still comes once, because membership is
    // tested with a subquery and not a join. The four texts go in with a single arg call, so a
    // percent sign within one of them is not taken for a placeholder.
    TSQL* query = DB().PrepareReadSQL(
        QStringLiteral(
            "select %1 from %2 where %3 and C.idContact in(select idContact from Assignees where idTask in(%4))")
            .arg(LoadFields(), LoadTable, SelectStr, ids));
    TSQLCloser closer(query);
    query->ExecQuery();
    LoadFromQuery(*query);
}

void TContactList::LoadMembers() {
    std::unordered_map<int64_t, TContactGroup*> pending;
    // Groups already read are left out; handing them the stored rows again would discard member
    // changes not yet written.
    for (int i = 0; i < Count(); ++i)
        if (TContactGroup* group = GroupAt(i); group && !group->ContactsLoaded())
            pending.emplace(group->idItem(), group);
    if (pending.empty())
        return;
    std::unordered_map<int64_t, QStringList> read;
    TSQL* query = DB().PrepareReadSQL(kMembersOfAllGroups);
    TSQLCloser closer(query);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        const int64_t owner = query->AsInt64(0);
        // The query covers all groups the user can see, including ones that are not in this list
        // or need no reading; their rows are passed over.
        if (pending.count(owner))
            read[owner].append(QString::number(query->AsInt64(1)));
    }
    // A group without rows gets an empty list from read[id] and so counts as loaded, which keeps
    // it from being queried again at each use.
    for (auto& [id, group] : pending)
        group->TakeLoadedContacts(read[id]);
}

void TContactList::LoadGroupNames() {
    if (!FGroup && !Empty()) {
        // Names are appended one by one below, so old text has to go first or a second call would
        // double it.
        for (int i = 0; i < Count(); ++i)
            Get(i)->SetGroupNamesText(QString());
        // The groups come fresh from the database, in use and of the same address kind. Group
        // changes held unwritten in another list therefore do not show in the names.
        TContactList groups(DB(), Rights(), /*Group=*/true, FCollectedAdr);
        groups.LoadAll();
        groups.LoadMembers();
        for (TContactGroup* group : displayOrder(groups)) {
            for (const QString& member : group->Contacts()) {
                TContact* contact = FindContact(member.toLongLong());
                if (!contact)
                    continue;
                const QString names = contact->GroupNames();
                contact->SetGroupNamesText(names.isEmpty() ? group->Subject()
                                                           : names + QStringLiteral(", ") + group->Subject());
            }
        }
    }
    FGrNamesLoaded = true;
}

// Changes memory only; the members and any new groups are written by the next Store.
void TContactList::SetGroupNames(int64_t ID, const QString& GroupNames) {
    if (!FGroup || ID == 0)
        return;
    QStringList names;
    // "Work, ,Work , Family" gives Work and Family. Names are compared with regard to case, so
    // "work" would count as another name.
    for (const QString& piece : GroupNames.split(QLatin1Char(','))) {
        const QString name = piece.trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    const QString member = QString::number(ID);
    QStringList found;
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        TContactGroup* group = GroupAt(i);
        // Every group with a matching subject gets the member, so two groups of the same name both
        // take it. Where membership already is as wanted, ChangeContacts finds no difference and
        // the group is not stamped.
        if (names.contains(group->Subject())) {
            group->AddContact(member);
            found.append(group->Subject());
        } else {
            group->DeleteContact(member);
        }
    }
    for (const QString& name : names) {
        if (found.contains(name))
            continue;
        auto* group = static_cast<TContactGroup*>(AddNew());
        group->SetFieldByID(kGroupNameField, name);
        // Works before the group has a row: a new group counts as loaded with no members, so
        // nothing is queried.
        group->AddContact(member);
    }
}

int TContactList::FindText(const QString& Text) const {
    for (int i = Count() - 1; i >= 0; --i) {
        const TContact* contact = Get(i);
        QStringList values;
        for (int j = 0; j < FFields->EnabledCount(); ++j)
            values.append(contact->Field(j));
        // The line break between values keeps a match from running across two fields: "ab" is not
        // found in a contact with "a" and "b" side by side. The search regards case, and an empty
        // Text matches the last contact.
        if (values.join(QStringLiteral("\r\n")).contains(Text))
            return i;
    }
    return -1;
}

// ---- Storing ----

void TContactList::Store(bool InTransaction) {
    if (Empty())
        return;
    StatusText(GetLangStr(LangText::SavingContacts));
    // A group written before its new parent would lose it (the database resets an unknown parent).
    if (FGroup)
        SortByLevel();
    // Definitions and items share this transaction; the inner stores are told that one is open so
    // that they do not commit on their own.
    TOwnTransaction transaction(DB(), InTransaction);
    FFields->Store(/*InTransaction=*/true);
    for (int i = 0; i < Count(); ++i) {
        Get(i)->Store(/*InTransaction=*/true);
        // Counted from 0 to Count() - 1, so the last item reports the full amount: three items
        // give 0, 1 and 2 of 2.
        StatusProgress(i, Count() - 1);
    }
    transaction.commit();
}

}  // namespace kivo
