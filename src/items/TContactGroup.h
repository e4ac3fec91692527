#pragma once
// TContactGroup: a contact group, a contact of the "Groups" table with its own field definitions
// (its name is field 80) that forms a tree (idParent) and has members: the contacts listed for it
// in "Assignees" (items/Assignees.h).
//
// Members (Contacts): the IDs, in decimal, of the member contacts the connected user can see (live
// contacts of "ContactEditView"), each once, in ascending order, read on first use (for the whole
// list at once through TContactList::LoadMembers). A change stamps the group and is written with
// it: only the rows that changed are touched, so a member the user cannot see (another user's
// private contact, one in the trash, one that no longer exists) is never removed, and naming it
// again leaves its row as it is. A change of members alone writes the rows and the group's change
// time, not the whole group.
//
// Expanded and Index are the connected user's own values (per-user data, no stamp).
//
// Ownership: belongs to its TContactList. Errors: EKivoError for a member that is not an ID (before
// anything changes), EDatabaseError from the SQL. Member changes of a network-read-only group
// change nothing. Thread: the list's TDB thread.

#include "items/TContact.h"

#include <QStringList>

namespace kivo {

class TContactGroup : public TContact {
public:
    explicit TContactGroup(TContactList& list);

    // ---- TContact ----
    // Also the expanded state (from a group) and, with FullCopy, the members' change flag; the
    // members themselves are not copied.
    void Assign(const TContact& contact, bool FullCopy) override;
    void LoadFromQuery(TSQL& query) override;
    // The contact's store, with the members in the same transaction.
    void Store(bool InTransaction) override;

    // ---- Members ----
    const QStringList& Contacts();
    // Replaces the members and writes them at once (StoreContacts(false)).
    void SetContacts(const QStringList& IDs);
    // Replaces the members in memory only; the group's next Store writes them (in its transaction,
    // after the group's row, so a group not yet stored can take members too).
    void ReplaceContacts(const QStringList& IDs) { ChangeContacts(IDs); }
    void AddContact(const QString& ID);
    // Comma-separated IDs.
    void AddContacts(const QString& IDs);
    // Comma-separated IDs; EKivoError for an entry that is not an ID.
    void DeleteContact(const QString& ID);
    bool ContactsModified() const { return FContactsModified; }
    bool ContactsLoaded() const { return FContactsLoaded; }
    // Reads the members of this group.
    void LoadContacts();
    // Takes the members read for it (TContactList::LoadMembers) as its stored state.
    void TakeLoadedContacts(const QStringList& IDs);
    // Writes a change of the members (rows that changed, and the group's change time unless the
    // group's row was written by the same store), in write transaction 1 (started and committed
    // here unless InTransaction).
    void StoreContacts(bool InTransaction);

    // ---- Per-user values ----
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value) { ChangeUserData(FExpanded, value); }

    // The declaration of group rows: the columns of contacts, the parent, and the connected
    // user's position and outline state ("GroupUserDataView"); with CollectedAdr those of a group
    // of collected addresses.
    static const ItemRow& DeclaredRow(bool CollectedAdr);

protected:
    bool HasKindChanges() const override;
    void StoreDependents(bool InTransaction) override;
    // A group's subject is its name (field 80).
    void UpdateSubject() override;

private:
    void EnsureContacts();
    // Writes the group's change time alone (its members changed).
    void StoreChangeTime();
    void ChangeContacts(const QStringList& IDs);

    bool FExpanded = false;
    QStringList FContacts;
    QStringList FLoadedContacts;  // the visible rows as read or last written
    bool FContactsLoaded = true;  // a new group has no rows
    bool FContactsModified = false;
    bool FMembersWritten = false;  // by the store running now
};

}  // namespace kivo
