#pragma once
// Which database is which, settled before a run compares anything.
//
// A database names its partners by their database IDs, and the sync records of a pair say which
// of its items are which of the partner's. Those records are only right for the database they
// were written with. Two things break that, and both happen to people: a byte copy of a file
// (taken to a laptop) carries the original's ID and records, and a file brought back from an
// older copy (a backup) carries an older state under the same ID. Synchronised with a partner
// that has meanwhile met the other one, their records would pair the wrong items and carry
// deletions nobody made.
//
// Handshake. Each two-way run that writes sync records leaves, in both databases, before its first
// record write, a token of their meeting: one random number per
// partner, kept in the connected user's sync records under the kind code 0 (no kind uses it;
// rows of other kinds and partner types are never touched). At the start of the next run the two
// tokens must agree; a database whose token is another one has met a different database under
// the same ID since (or is an older state of itself). The token is written in four steps (the new
// one noted as pending on both sides, then made current on both), so that a run ended between any
// two of them leaves tokens that still agree: one side's current equals the other's pending.
//
// Tokens are kept per login on the other side: two people may keep one database in step with the
// same partner under different logins there. A side without a token tells nothing (an older
// program's database, or a first meeting under this login).
//
// When the tokens disagree, the database whose token is older (the one whose meeting with the
// other lies further back) is the copy or the older state: it gets a new
// database ID and forgets its records of the partner, so the two meet again as new partners and
// pair their items from scratch (by item ID where copies kept them, else by content); nothing is
// deleted then. The partner keeps its records: they belong to whoever carries the old ID now.
//
// Two databases with one ID (a file and its byte copy) cannot tell each other apart at all: their
// records of each other are removed from both, and the one whose latest meeting with any partner
// lies further back gets a new ID (the other keeps the ID its partners know it by). One database
// reached twice is refused before anything is written.
//
// Errors: EDatabaseError from either database; EKivoError when both connections reach one
// database. Each write commits on its own (write transaction 1). Thread: the run's thread.

#include "sync/SyncDirection.h"

#include <optional>

namespace kivo {

class TDB;

// What the check did.
struct TPartnerIdentityResult {
    bool sameID = false;               // both databases carried one ID
    std::optional<TSyncSide> renewed;  // the database that was given a new ID, if any
};

// Settles identities before a run (see above). `user1` and `user2` are the users the run is
// connected as in db1 and db2.
TPartnerIdentityResult SettlePartnerIdentity(TDB& db1, int32_t user1, TDB& db2, int32_t user2);

// Leaves the token of this meeting in both databases. A one-way run leaves none: it writes nothing
// into its source, so a one-way run of a copy goes unnoticed until the copy meets its partner
// both ways.
void RecordPartnerMeeting(TDB& db1, int32_t user1, TDB& db2, int32_t user2);

}  // namespace kivo
