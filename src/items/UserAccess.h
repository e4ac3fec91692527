#pragma once
// The database side of users: who the connected user is and what it may do (read when a
// database is opened), and the removal of a user's data and bit (TDatabase::DeleteUser).
//
// Errors: EDatabaseError from the SQL. Thread: the TDB's thread.

#include "db/SessionState.h"
#include "items/ItemTypes.h"

#include <QStringList>
#include <cstdint>

namespace kivo {

class TDB;

// The "Users" row whose NAME equals the connection's USER.
struct TConnectedUser {
    bool Found = false;   // a row matches
    int32_t idUser = 0;   // IDUSER (0 when none)
    bool Active = false;  // USERACTIVE is 1: only then may the user open the database
};

// "select idUser,UserActive from Users where Name=USER"
TConnectedUser ReadConnectedUser(TDB& db);

// The connected user's rights, from "select UserMask,WriteAccessMask,FullAccess,EditCategory,
// EditContField,EditNoteIcon from Users where Name=USER": write mask, full access (= 1), and the
// three "no edit" flags (categories: the flag is not 1; contact fields and note icons: not full
// access and the flag is not 1). `idUser` becomes CurrentUserID. Without a row every right is
// withheld.
TUserRights ReadUserRights(TDB& db, int32_t idUser);

// The tables whose rows carry ReadAccess and WriteAccess item masks.
const QStringList& MaskedItemTables();

// Removes user `idUser` in write transaction 1 (the caller's: nothing is started or committed):
// its own rows (per-user settings and view state, mail accounts and rules, PGP keys, templates,
// sync threads and records, and the "Users" row) go; shared items it edited pass to user 1; and
// when `userMask` is not 0 its bit is cleared (BIN_AND with the complement) from every item mask
// that holds it and from the other users' read and write masks, so that the bit can be handed
// to a new user without granting anything. Masks of all bits (-1, everybody) stay as they are.
void RemoveUserData(TDB& db, int32_t idUser, TAccessMask userMask);

}  // namespace kivo
