#pragma once
// The database side of users that the item model needs: the tables whose rows carry item masks,
// and the removal of a user's data and bit. (Who the connected user is and what it may do is read
// by db/ConnectedUser.h.)
//
// Errors: EDatabaseError from the SQL. Thread: the TDB's thread.

#include "items/ItemTypes.h"

#include <QStringList>
#include <cstdint>

namespace kivo {

class TDB;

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
