#pragma once
// TContactList: the contacts of one database (TContact), or its contact groups (TContactGroup,
// a tree), either of the address book or of the collected addresses (contacts gathered from mail,
// "CollAdr" 1, kept apart by every query here), those in use or those in the trash. One list holds
// one kind: a group list makes groups, a contact list contacts.
//
// Fields: the contact field definitions of the kind (those of contacts, or those of groups),
// loaded with the list; item values are shown through them and Store writes their changes first.
//
// Members: a group's members are read, for the whole list at once, on first use; members that the
// connected user cannot see stay out of view and are never written (TContactGroup).
//
// Loading: LoadAll, Load (IDs) and LoadGroups (the contacts that are members of groups) clear the
// list first; private rows are skipped unless LoadPrivate. Every list of IDs is parsed into
// integers before any SQL runs; anything else is refused (EKivoError).
//
// Ownership, lookups and deletes: see TKivoItemList. Errors: EDatabaseError from the SQL.
// Thread: the TDB's thread.

#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TKivoItemList.h"

#include <QString>
#include <memory>

namespace kivo {

class TContactGroup;

class TContactList : public TKivoItemList {
public:
    // Groups with Group, collected addresses with CollectedAdr, the trash with Deleted.
    TContactList(TDB& db, const TUserRights& rights, bool Group, bool CollectedAdr = false, bool Deleted = false);
    ~TContactList() override;

    bool Group() const { return FGroup; }
    bool CollectedAdr() const { return FCollectedAdr; }
    // The field definitions of the list's kind.
    TContactFieldList& Fields() const { return *FFields; }

    // A new group for a group list, else a new contact; appended.
    TContact* AddNew() override;
    TContact* Get(int index) const;
    TContact* FindContact(int64_t ID) const;
    TContactGroup* GroupAt(int index) const;
    TContactGroup* FindGroup(int64_t ID) const;

    // Appends one item per row (see the header comment); group names and members are read again
    // on first use.
    void LoadFromQuery(TSQL& query) override;
    // Clears, then loads the contacts (or groups) that are members of the groups with these IDs
    // (comma-separated).
    void LoadGroups(const QString& ID);
    // Fills every contact's GroupNames from the database's groups, in display order.
    void LoadGroupNames();
    bool GrNamesLoaded() const { return FGrNamesLoaded; }
    // Group lists: the groups named in `GroupNames` (comma-separated, blanks around names ignored)
    // get member ID, every other group of the list loses it; a name no group has becomes a new
    // group with that member.
    void SetGroupNames(int64_t ID, const QString& GroupNames);
    // The last position whose shown values contain `Text` (as one line each), or -1.
    int FindText(const QString& Text) const;

    // Group lists: reads the members of every group whose members have not been read yet, with
    // one query.
    void LoadMembers();

    // Writes the field definitions, then every changed item (groups parents first), in one write
    // transaction 1 (unless InTransaction), reporting "Saving contacts..." and the progress.
    void Store(bool InTransaction) override;

private:
    bool FGroup;
    bool FCollectedAdr;
    std::unique_ptr<TContactFieldList> FFields;
    bool FGrNamesLoaded = false;
};

}  // namespace kivo
