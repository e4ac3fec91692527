#pragma once
// The rows of "Assignees": the contacts assigned to a to-do and the members of a contact group or
// a password group, one row per (owner, member) pair. Items hold their member lists as decimal ID
// texts; this is the one place that writes those rows.
//
// Writing never replaces an owner's rows wholesale. StoreAssignees compares the list to write with
// the list that was loaded and deletes only the IDs that left it and adds only the IDs that joined
// it. A row the loaded list did not hold (a contact the connected user cannot see: another user's
// private contact, one in the trash) is therefore never touched, and when it is wanted again it
// is kept as it is instead of being inserted a second time. A member named twice is written once.
//
// Errors: EKivoError, before any statement runs, for an entry that is not a 64-bit integer;
// EDatabaseError from the SQL. Writes run in write transaction 1 (started and committed here
// unless InTransaction; rolled back here when a statement fails and the transaction is ours).
// Thread: the TDB's thread.

#include <QStringList>
#include <cstdint>

namespace kivo {

class TDB;

// The entries trimmed, empty ones dropped, each ID once, in the order first seen. Entries are
// compared as integers ("007" and "7" are one member); the kept text is the decimal form.
// Throws EKivoError for an entry that is not a 64-bit integer.
[[nodiscard]] QStringList UniqueMemberIDs(const QStringList& ids);

// Makes the owner's rows follow the change from `loaded` to `wanted` (see the header comment).
// Nothing runs when the two hold the same members.
void StoreAssignees(TDB& db, int64_t idOwner, const QStringList& loaded, const QStringList& wanted, bool InTransaction);

}  // namespace kivo
