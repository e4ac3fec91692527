#pragma once
// TUser: one row of a database's "Users" table. Every user owns one bit of the 64-bit item masks
// (Mask); ReadAccessMask and WriteAccessMask list the bits whose items the user may read and
// change (a write mask of 0 makes a read-only user). User 1 is the database's administrator.
//
// Ownership: belongs to its TUserList. Errors: EDatabaseError from the SQL (a duplicate name, a
// refused write); EKivoError when the connected user is not the administrator or no user bit is
// free. Thread: the list's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ChangeTracked.h"
#include "items/ItemTypes.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TUserList;
class TSQL;

class TUser : public ChangeTracked<TUser> {
public:
    explicit TUser(TUserList& list);

    TUserList& List() const { return *FList; }
    int32_t idUser() const { return FidUser; }
    bool Modified() const { return FModified; }
    double LastChanged() const { return FLastChanged; }
    TAccessMask Mask() const { return FMask; }
    TAccessMask ReadAccessMask() const { return FReadAccessMask; }
    TAccessMask WriteAccessMask() const { return FWriteAccessMask; }
    const QString& Name() const { return FName; }
    bool EditCategory() const { return FEditCategory; }
    bool EditContField() const { return FEditContField; }
    bool EditNoteIcon() const { return FEditNoteIcon; }
    bool FullAccess() const { return FFullAccess; }
    int32_t Active() const { return FActive; }
    const QString& FullName() const { return FFullName; }

    // Each setter stores a differing value, stamps LastChanged with now and sets Modified; an
    // equal value changes nothing (ChangeContent).
    void SetReadAccessMask(TAccessMask value) { ChangeContent(FReadAccessMask, value); }
    void SetWriteAccessMask(TAccessMask value) { ChangeContent(FWriteAccessMask, value); }
    void SetName(const QString& value) { ChangeContent(FName, value); }
    void SetEditCategory(bool value) { ChangeContent(FEditCategory, value); }
    void SetEditContField(bool value) { ChangeContent(FEditContField, value); }
    void SetEditNoteIcon(bool value) { ChangeContent(FEditNoteIcon, value); }
    void SetFullAccess(bool value) { ChangeContent(FFullAccess, value); }
    void SetActive(int32_t value) { ChangeContent(FActive, value); }
    void SetFullName(const QString& value) { ChangeContent(FFullName, value); }

    // Writes the user. A new user (idUser 0) first receives a free user bit as Mask and reads
    // only that bit; every user's write mask becomes 0 (ReadOnly) or its read mask. Nothing is
    // written when nothing changed. Writing needs the connected user to be the administrator
    // (EKivoError otherwise, before any SQL). A new user's ID is read back after the insert.
    // Write transaction 1 is started and committed here unless InTransaction.
    void Store(bool InTransaction);

    // The declaration of the rows of "Users" (never enciphered): the ID (given by the database on
    // insert), the change time, the user's bit (written when the user is made), the masks, the
    // name, the rights, the active state and the full name.
    static const RowDeclaration<TUser>& DeclaredRow();

    // Plain fields, never loaded or stored here.
    QString FBName;
    QString Password;
    // May read but not change; on load: WriteAccessMask is 0.
    bool ReadOnly = false;

private:
    friend class TUserList;
    friend class ChangeTracked<TUser>;
    void LoadFromQuery(TSQL& query);
    // LastChanged := now, Modified.
    void MarkChanged();
    // Whether Store would write anything (after its mask rules).
    bool WouldWrite() const;

    TUserList* FList;
    int32_t FidUser = 0;
    bool FModified = false;
    double FLastChanged = 0;
    TAccessMask FMask = 0;
    TAccessMask FReadAccessMask = 0;
    TAccessMask FWriteAccessMask = 0;
    QString FName;
    bool FEditCategory = false;
    bool FEditContField = false;
    bool FEditNoteIcon = false;
    bool FFullAccess = false;
    int32_t FActive = 0;
    QString FFullName;
    RowNulls FRowNulls;  // the columns that were NULL when the user was loaded
};

}  // namespace kivo
