#pragma once
// TUserList: all users of one database, with the user bits in use.
//
// Ownership: owns its users. `DB` and `Rights` (the connected user's rights in that database)
// outlive the list. Storing and deleting users needs the connected user to be the administrator
// (user 1); otherwise EKivoError before any SQL. Thread: the TDB's thread.

#include "items/ItemTypes.h"
#include "items/OwningList.h"
#include "items/TUser.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kivo {

class TDB;
struct TUserRights;

class TUserList : public OwningList<TUser> {
public:
    TUserList(TDB& db, const TUserRights& rights);
    ~TUserList();
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    TDB& DB() const { return *FDB; }
    const TUserRights& Rights() const { return *FRights; }

    // Appends a new empty user (ID 0, masks 0, flags off, inactive).
    TUser* AddNew();

    // Searches from the last user to the first; -1 / nothing when none matches.
    int IndexOfUser(int32_t ID) const;
    TUser* FindUser(int32_t idUser) const;
    TUser* FindUser(const QString& name) const;   // exact, case-sensitive
    TUser* FindMaskUser(TAccessMask mask) const;  // the user whose Mask equals `mask`
    TUser* FindUser(TAccessMask mask) const { return FindMaskUser(mask); }

    // The OR of every loaded user's Mask and of every bit handed out since.
    TAccessMask UsedMask() const { return FUsedMask; }
    // Bits still free.
    int FreeMaskCount() const;
    // Hands out the lowest free user bit. EKivoError when all 64 are taken.
    TAccessMask GetFreeMask();

    // Clears the list and reads every row of "Users".
    void Load();
    // Stores every user in one transaction 1 (the caller's when InTransaction). When more new
    // users wait than bits are free, the error comes before anything is written.
    void Store(bool InTransaction = false);
    // Removes user `ID` from the database (its own data; its bit from every item mask; its
    // shared items pass to user 1) and from the list. Nothing for user 1, the connected user or
    // an ID not in the list. The bit stays in UsedMask until the next Load. Write transaction 1 is
    // the caller's when InTransaction.
    void DeleteUser(int32_t ID, bool InTransaction = false);

private:
    friend class TUser;
    TDB* FDB;
    const TUserRights* FRights;
    TAccessMask FUsedMask = 0;
};

}  // namespace kivo
