#pragma once
// The data conversions of the upgrade chain: what the rows do to the data besides reshaping the
// tables. Each works on the bytes as stored (after the field ciphers of an encrypted database),
// reads with a read statement and writes with one prepared statement in write transaction 1,
// which the caller holds (db/OwnTransaction.h) and commits together with the version the row
// reaches: a conversion that ran is never run again, one that did not commit runs again.
//
// The old database's triggers are gone while they run (db/upgrade/CodeLayer.h), so rows they
// insert carry the editor and owner (the administrator, user 1) themselves.
//
// Errors: EDatabaseError from the server, EKivoError where the data cannot be converted.
// Thread: the TDB's.

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <functional>

namespace kivo {
class TDB;
}

namespace kivo::upgrade {

using TRandom = std::function<int32_t()>;

// 2.0: reminders of to-dos are marked as such; reminders of contacts that are gone are deleted.
void FixReminderKinds(TDB& db);
// 2.0: a database without an identity (ID null or 0) gets a random positive one.
void EnsureDatabaseId(TDB& db, const TRandom& random);
// 2.7: the first to-do list, named `name`, holds every to-do that has no list yet. Nothing when
// the database has a to-do list already.
void CreateFirstToDoList(TDB& db, const TRandom& random, const QString& name);
// 3.1: each active user, in the order of their IDs, gets a bit of its own as user mask, read mask
// and write mask; the administrator gets full access and the right to edit note icons.
void AssignUserBits(TDB& db);
// The active users (UserActive > 0).
int ActiveUserCount(TDB& db);
// 3.1: live notes and to-dos whose tree or list is gone move to the default tree or list (made,
// named `noteTreeName` + " 1" or `toDoListName` + " 1", when there is none); live items whose
// parent is not live move to the top.
void RepairContainers(TDB& db, const TRandom& random, const QString& noteTreeName, const QString& toDoListName);
// 3.2: "<" and ">" of task and to-do titles and texts, and of the notes field (ID 99) of contacts
// and groups, become "&lt;" and "&gt;". A value the escape would make too long for its column or
// its field record keeps its old bytes.
void EscapeHtml(TDB& db);
// 4.0: message times from local time (in `zone`) to UTC.
void MessageTimesToUtc(TDB& db, const QTimeZone& zone);
// A stored local day count as UTC: a local time that happens twice is taken as the first (the
// daylight time), one that is skipped as standard time; 0 stays 0.
double LocalDayCountToUtc(double dayCount, const QTimeZone& zone);
// 4.5: long texts, which a script moved whole into the overflow column, give their first bytes
// (as many as the VARCHAR column holds) back to the VARCHAR column.
void SplitLongTexts(TDB& db);
// 4.5: attachment names written in the ANSI code page are written as UTF-8.
void AttachmentNamesToUtf8(TDB& db);
// 4.5: messages whose account is gone belong to the account of their folder.
void FixMessageAccounts(TDB& db);
// 5.0: every account with outgoing settings of its own gets a server of its own (nothing for
// accounts that have one, or a database without the old columns).
void MoveSmtpSettings(TDB& db, const TRandom& random);
// 5.0: servers with equal owner, name, port, SSL and login become one (the first).
void MergeDuplicateSmtpServers(TDB& db);
// 6.5: identities and servers belong to the user of an account that uses them.
void SetMailOwners(TDB& db);
// Before 4.1, when the embedded administrator's user row is not user 1 and no user 1 exists:
// that row and everything that names it (owners, editors, per-user rows) become user 1.
void MoveUserToAdministrator(TDB& db, int32_t idUser);

// "<" -> "&lt;", ">" -> "&gt;"; every other byte stays.
QByteArray EscapeHtmlBytes(const QByteArray& bytes);
// The packed field values with the first record of field 99 escaped; the input when it has no
// such record, is not well formed, or the escaped value would not fit a record.
QByteArray EscapeNotesField(const QByteArray& fieldsData);

// The version stamp: DBVersion and DBSubVersion.
void WriteVersion(TDB& db, int version, int subVersion);

}  // namespace kivo::upgrade
