#pragma once
// Bringing an item back as it was before a run wrote it: the stored row that the run log kept
// for an update or a deletion is written back into the item's database as a new change, stamped
// now (LastChanged), so that the next synchronisation carries it to the other database. This is
// how a change lost to the other side's later change (a conflict), or an item deleted by a run,
// is recovered.
//
// What comes back is the item's row: its content columns, masks, parent, list and state (an item
// the run moved to the trash comes out of it; one deleted for good is inserted again). Rows that
// hang off the item in other tables (reminders, recurrence rules, assignees, attachments) are not
// logged and stay as they are. The values are written exactly as they were stored, so the item of
// an encrypted database comes back enciphered as before without being deciphered here.
//
// Only the columns the item's view has are written, and table and column names come from the
// program (the item kind's EditView and IdColumn), never from the log. The row's editor and
// creator stay the database's business (its triggers), its LastChanged is the time of the restore.
//
// A row that changed since the run (its digest differs from the one the run logged after its
// write, or the run logged none) is restored only when the caller insists (`force`).
//
// Errors: EKivoError when the log holds nothing to restore for the item or names another
// database; EDatabaseError from the database (the write is rolled back). Thread: the TDB's thread.

#include "items/ItemTypes.h"
#include "sync/RunLogFile.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace kivo {

class TDB;

// One logged write that can be undone.
struct TRestorableWrite {
    int side = 1;  // the database written: 1 or 2 of the run
    TItemType kind = itContact;
    int64_t id = 0;
    QJsonObject line;    // the write line
    QJsonObject before;  // the stored row before the write
    QString after;       // the digest of the row after the write ("" when the run logged none)
};

// The first write of `itemId` in `log` (into `side` when given: an item keeps its ID in every
// database it was copied to, so both sides may hold a write of it) that carries the row from before
// it (the item as it was before the run touched it). Nothing, with `problem`, when the run did not
// log one.
std::optional<TRestorableWrite> FindRestorableWrite(const TRunLogRecord& log, int64_t itemId, QString& problem,
                                                    std::optional<int> side = std::nullopt);

// Whether the item's row in `db` is no longer what the run left (or the run did not say).
bool ChangedSinceRun(TDB& db, const TRestorableWrite& write);

// Writes the logged row back into `db`, stamped `now`, in a transaction of its own.
void RestoreWrite(TDB& db, const TRestorableWrite& write, double now);

}  // namespace kivo
