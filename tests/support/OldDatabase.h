#pragma once
// Databases of older schema versions, made from reviewable scripts (tests/fixtures/old-databases):
// a new database of the current schema loses its views, procedures and triggers and is taken back
// step by step by the undo scripts, each the reverse of one step of the upgrade chain
// (src/db/upgrade/UpgradeChain.cpp), down to the version asked for. Whenever it has the shape of
// a version it gets that version's seed rows (Seed-0xVV.sql, and for 5.8 the messages below), so
// a database of version V holds the seeds of V and of every later version, in the shape of V.
// Finally it gets the version stamp and the views, procedures and triggers of the current
// schema that its tables allow (an old database has code of its own, which the upgrade drops).
//
// Versions the chain does not know (0x66-0x71) and newer ones (0x73 ...) are new databases with
// only the stamp changed.
//
// Errors: std::runtime_error or the database error; a failed make leaves no file. Thread: the
// caller's.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kivo {
class TDB;
}

namespace kivo::test {

// Makes the local database `path` (which must not exist) of `version` and `subVersion`; owned by
// `owner` (its user 1) when one is given, else by SYSDBA.
void MakeOldDatabase(int version, int subVersion, const QString& path, const QString& owner = {});

// A copy at `path` of the database MakeOldDatabase makes, from a copy kept for the rest of the
// process (making one takes a few seconds).
void CopyOldDatabase(int version, int subVersion, const QString& path);

// A message in `folder`, its header block compressed as stored messages are.
void InsertMessage(TDB& db, int64_t id, int32_t folder, int32_t user, const QByteArray& headers, double created);
QByteArray Compressed(const QByteArray& bytes);

// The messages of the 5.8 seed: in folder 401 seven messages whose headers form the threads of the
// index rule (IDs 5801-5807); in folder 402 one with addresses (5808) and one whose header block
// does not inflate (5809); and two of the folder 999, whose row is missing (5811 replying to
// 5810).
void InsertSeedMessages(TDB& db);

}  // namespace kivo::test
