#pragma once
// Who a connection's login is in its database, and what it may do there: the "Users" row whose
// NAME equals the connection's USER. The one place that row is read for that purpose: the open
// sequence (TDatabase::Open) uses it, and so does everything that opens a database without it
// (tools, tests).
//
// Errors: EDatabaseError from the SQL (a database without a "Users" table: SQL code -204).
// Thread: the TDB's thread.

#include "db/SessionState.h"

#include <cstdint>
#include <optional>

namespace kivo {

class TDB;

// The "Users" row of the connection's login.
struct TConnectedUser {
    bool Found = false;   // a row matches
    int32_t idUser = 0;   // IDUSER (0 when none)
    bool Active = false;  // USERACTIVE is 1: only then may the user open the database
};

// "select idUser,UserActive from Users where Name=USER"
TConnectedUser ReadConnectedUser(TDB& db);

// The rights of user `idUser`, the connected one, from "select UserMask,WriteAccessMask,FullAccess,
// EditCategory,EditContField,EditNoteIcon from Users where Name=USER": write mask, full access
// (= 1), and the three "no edit" flags (categories: the flag is not 1; contact fields and note
// icons: not full access and the flag is not 1). `idUser` becomes CurrentUserID. Nothing when
// the row is gone.
std::optional<TUserRights> ReadUserRights(TDB& db, int32_t idUser);

// Both at once, for a connection opened without TDatabase: the connected user's rights.
// EKivoError when the login has no row.
TUserRights ReadConnectedUserRights(TDB& db);

}  // namespace kivo
