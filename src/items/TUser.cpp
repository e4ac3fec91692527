/*
 * Reads and writes one user row through a single declaration shared by load, insert and update.
 * Store first settles the mask rules through the setters, so a correction also marks the user as
 * changed, and then writes only if something did change. An ID of 0 means that the user has no row
 * yet and selects the insert. The free bit comes from the owning list, which tracks the bits in
 * use.
 */
#include "items/TUser.h"

#include "db/DatabaseError.h"
#include "db/OwnTransaction.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TUserList.h"

namespace kivo {

namespace {

const QString kNewUserID = QStringLiteral("select idUser from Users where Name=:P0 /*$NoCr*/");

}  // namespace

TUser::TUser(TUserList& list) : FList(&list) {}

void TUser::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

// Foretells the mask corrections of Store without making them, so the two must stay in step. A
// user who is not ReadOnly, with read mask 6 and write mask 2, would get write mask 6 and counts
// as a write even when Modified is false.
bool TUser::WouldWrite() const {
    if (FModified || FidUser == 0)
        return true;
    return ReadOnly ? FWriteAccessMask != 0 : FWriteAccessMask != FReadAccessMask;
}

const RowDeclaration<TUser>& TUser::DeclaredRow() {
    using Column = RowColumns<TUser>;
    static const RowDeclaration<TUser> row(
        &TUser::FRowNulls, {.Table = QStringLiteral("Users"), .Marker = QStringLiteral("/*$NoCr*/")},
        {{Column::Int32("idUser", &TUser::FidUser, RowRole::GeneratedKey),
          Column::DateTime("LastChanged", &TUser::FLastChanged),
          Column::AccessMask("UserMask", &TUser::FMask, RowRole::InsertOnly),
          Column::AccessMask("ReadAccessMask", &TUser::FReadAccessMask),
          Column::AccessMask("WriteAccessMask", &TUser::FWriteAccessMask), Column::Ansi("Name", &TUser::FName),
          Column::Boolean("EditCategory", &TUser::FEditCategory),
          Column::Boolean("EditContField", &TUser::FEditContField),
          Column::Boolean("EditNoteIcon", &TUser::FEditNoteIcon), Column::Boolean("FullAccess", &TUser::FFullAccess),
          Column::Int32("UserActive", &TUser::FActive), Column::Utf8("FullName", &TUser::FFullName)}});
    return row;
}

void TUser::LoadFromQuery(TSQL& query) {
    DeclaredRow().Read(*this, query);
    FModified = false;
    ReadOnly = FWriteAccessMask == 0;
}

void TUser::Store(bool InTransaction) {
    // Other users may pass an unchanged user through here without an error; only a store that
    // would write something is refused.
    if (!FList->Rights().isAdministrator()) {
        if (WouldWrite())
            throw EKivoError(
                QStringLiteral("Only the administrator of the database may change its users (user \"%1\").")
                    .arg(FName));
        return;
    }
    if (FidUser == 0) {
        FMask = FList->GetFreeMask();
        SetReadAccessMask(FMask);
    }
    // Has to follow the new-user branch, because it copies the read mask set there. With the free
    // bit 4, a writing user ends with masks 4 and 4, a ReadOnly one with 4 and 0.
    SetWriteAccessMask(ReadOnly ? 0 : FReadAccessMask);
    if (!FModified)
        return;

    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    const bool isNew = FidUser == 0;
    const RowDeclaration<TUser>& row = DeclaredRow();
    const RowStatement which = isNew ? RowStatement::Insert : RowStatement::Update;
    StatementHold statement = db.PrepareWriteSQL(1, row.SQL(which));
    row.Write(*this, *statement, which);
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        // The name tells which user failed when a whole list is being stored.
        throw error.withMessage(error.message() + QStringLiteral("\nUser: \"%1\"").arg(FName));
    }
    int32_t newId = 0;
    if (isNew) {
        // The trigger gave the ID; the sync records of this run need it.
        StatementHold query = db.PrepareWriteSQL(1, kNewUserID);
        // The lookup runs in the same write transaction, since the new row may not be committed
        // yet. The name can serve as the key because a duplicate would have failed the insert.
        query->SetString(0, FName);
        query->ExecQuery();
        if (!query->Eof())
            newId = query->AsInteger(0);
        query->Close();
    }
    transaction.commit();
    // Only a committed row gives the user its ID: a failed store leaves it new.
    if (isNew)
        FidUser = newId;
    FModified = false;
}

}  // namespace kivo
