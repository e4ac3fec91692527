/*
 * Reads one user from a query row and writes it back to the Users table, which only an
 * administrator may do. Store settles the access masks first, then decides whether there is
 * anything to write, then inserts or updates in one transaction. FidUser 0 marks a user without a
 * row, and together with FModified it steers both Store and WouldWrite.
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

// P0 to P9 mean the same in both statements, so Store binds them once; P10 is the user's ID here
// and the mask in the insert. UserMask is not updated, so a stored user keeps it.
const QString kUpdateUser = QStringLiteral(
    "update Users set LastChanged=:P0,ReadAccessMask=:P1,WriteAccessMask=:P2,Name=:P3,EditCategory=:P4,"
    "EditContField=:P5,EditNoteIcon=:P6,FullAccess=:P7,UserActive=:P8,FullName=:P9 where idUser=:P10 /*$NoCr*/");
const QString kInsertUser = QStringLiteral(
    "insert into Users (LastChanged,ReadAccessMask,WriteAccessMask,Name,EditCategory,EditContField,EditNoteIcon,"
    "FullAccess,UserActive,FullName,UserMask) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10) /*$NoCr*/");
const QString kNewUserID = QStringLiteral("select idUser from Users where Name=:P0 /*$NoCr*/");

}  // namespace

TUser::TUser(TUserList& list) : FList(&list) {}

void TUser::MarkChanged() {
    FLastChanged = NowDayCount();
    FModified = true;
}

bool TUser::WouldWrite() const {
    if (FModified || FidUser == 0)
        return true;
    // Foretells the mask Store would set, without changing anything. With read and write mask both
    // 4 nothing is due, but turning ReadOnly on makes 4 differ from 0 and a write is needed.
    return ReadOnly ? FWriteAccessMask != 0 : FWriteAccessMask != FReadAccessMask;
}

void TUser::LoadFromQuery(TSQL& query) {
    // Columns are read by position, so the query must select them in this order.
    FidUser = query.AsInteger(0);
    FLastChanged = query.IsNull(1) ? 0 : query.AsDateTime(1);
    FMask = TAccessMask(query.AsInt64(2));
    FReadAccessMask = TAccessMask(query.AsInt64(3));
    FWriteAccessMask = TAccessMask(query.AsInt64(4));
    FName = query.AsString(5);
    FEditCategory = query.AsInteger(6) == 1;
    FEditContField = query.AsInteger(7) == 1;
    FEditNoteIcon = query.AsInteger(8) == 1;
    FFullAccess = query.AsInteger(9) == 1;
    FActive = query.AsInteger(10);
    FFullName = query.AsUTF8String(11);
    FModified = false;
    ReadOnly = FWriteAccessMask == 0;
}

void TUser::Store(bool InTransaction) {
    if (!FList->Rights().isAdministrator()) {
        // Other users may call Store as long as nothing would be written; the error is raised only
        // for a real change.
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
    // Has to precede the FModified test: ReadOnly reaches the row only through this mask.
    SetWriteAccessMask(ReadOnly ? 0 : FReadAccessMask);
    if (!FModified)
        return;

    TDB& db = FList->DB();
    TOwnTransaction transaction(db, InTransaction);
    const bool isNew = FidUser == 0;
    StatementHold statement = db.PrepareWriteSQL(1, isNew ? kInsertUser : kUpdateUser);
    statement->SetDateTime(0, FLastChanged);
    statement->SetInt64(1, int64_t(FReadAccessMask));
    statement->SetInt64(2, int64_t(FWriteAccessMask));
    statement->SetString(3, FName);
    statement->SetInteger(4, FEditCategory ? 1 : 0);
    statement->SetInteger(5, FEditContField ? 1 : 0);
    statement->SetInteger(6, FEditNoteIcon ? 1 : 0);
    statement->SetInteger(7, FFullAccess ? 1 : 0);
    statement->SetInteger(8, FActive);
    statement->SetUTF8String(9, FFullName);
    if (isNew)
        statement->SetInt64(10, int64_t(FMask));
    else
        statement->SetInteger(10, FidUser);
    try {
        statement->ExecQuery();
    } catch (const EDatabaseError& error) {
        throw error.withMessage(error.message() + QStringLiteral("\nUser: \"%1\"").arg(FName));
    }
    int32_t newId = 0;
    // Asked through write transaction 1, where the uncommitted row can be seen.
    if (isNew) {
        // The trigger gave the ID; the sync records of this run need it.
        StatementHold query = db.PrepareWriteSQL(1, kNewUserID);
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
    // Cleared after the commit, so that a failed store can be tried again.
    FModified = false;
}

}  // namespace kivo
