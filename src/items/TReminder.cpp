/*
 * Reads one reminder from a row by column name and writes it back as an update that falls back to
 * an insert. Setters lead to MarkChanged, which flags both the reminder and its item, and Store
 * does nothing for an unflagged reminder. Loading assigns the fields directly and clears the flag,
 * so reading never counts as a change. A time of 0 means no reminder and turns storing into a
 * deletion.
 */
#include "items/TReminder.h"

#include "db/NamedColumns.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/TKivoItem.h"
#include "shell/KivoError.h"

namespace kivo {

namespace {

// What a reminder writes, declared once: its item ("idTask") and its values, keyed by
// "idReminder". Other programs read the same rows.
const QString kReminderView = QStringLiteral("ReminderEditView");
const QString kReminderKey = QStringLiteral("idReminder");
// Both statements are built from this one list, which lets BindValues serve the update and the
// insert alike. The key is left out because it is passed separately.
const QStringList kWrittenColumns{QStringLiteral("idTask"),      QStringLiteral("ShowTime"),
                                  QStringLiteral("SoundType"),   QStringLiteral("SoundFile"),
                                  QStringLiteral("MessageType"), QStringLiteral("MessageText"),
                                  QStringLiteral("RunProgram")};
const QString kUpdateReminder = UpdateStatement(kReminderView, kWrittenColumns, kReminderKey);
const QString kInsertReminder = InsertStatement(kReminderView, kWrittenColumns, kReminderKey);
const QString kDeleteItemReminders = QStringLiteral("delete from ReminderEditView where idTask=:P0");

}  // namespace

TReminder::TReminder(TKivoItem* parentItem) : FParentItem(parentItem) {
    // The ID exists before any row does: the first Store updates nothing under it and therefore
    // inserts.
    FidReminder = GetRandInt64();
    Reset();
}

// Assigns directly instead of through the setters, so neither the reminder nor its item is marked
// as changed. The ID also stays.
void TReminder::Reset() {
    FTime = 0;
    FSoundType = 0;
    FSoundFile.clear();
}

void TReminder::MarkChanged() {
    FModified = true;
    if (FParentItem)
        FParentItem->MarkChanged();
}

void TReminder::Assign(const TReminder& reminder, bool FullCopy) {
    SetTime(reminder.FTime);
    SetSoundType(reminder.FSoundType);
    SetSoundFile(reminder.FSoundFile);
    SetMessageType(reminder.FMessageType);
    SetMessageText(reminder.FMessageText);
    SetRunProgram(reminder.FRunProgram);
    // Runs after the setters because they may have set FModified; the source's flag replaces that,
    // while the item keeps its stamp. With the copied ID both objects address the same row.
    // Without FullCopy the copy keeps its own ID and is stored as a separate reminder.
    if (FullCopy) {
        FidReminder = reminder.FidReminder;
        FModified = reminder.FModified;
    }
}

void TReminder::LoadFromQuery(TSQL& query) {
    if (query.Eof()) {
        Reset();
        FModified = false;
        return;
    }
    const ColumnNames columns(query);
    LoadRow(NamedRow(query, columns));
}

void TReminder::LoadRow(const NamedRow& row) {
    // A row can carry the reminder columns without holding a reminder; the ID tells, and the other
    // columns are then not read.
    if (!row.Has(u"idReminder") || row.IsNull(u"idReminder")) {
        Reset();
    } else {
        FidReminder = row.AsInt64(u"idReminder");
        // The full view calls the reminder's own time RemShowTime: its ShowTime is the user's.
        FTime = row.AsDateTime(row.Has(u"RemShowTime") ? u"RemShowTime" : u"ShowTime");
        FSoundType = int8_t(row.AsInteger(u"SoundType"));
        FSoundFile = row.AsString(u"SoundFile");
        FMessageType = int8_t(row.AsInteger(u"MessageType"));
        FMessageText = row.AsUTF8String(u"MessageText");
        FRunProgram = row.AsString(u"RunProgram");
    }
    FModified = false;
}

TDB& TReminder::DB() const {
    if (!FParentItem)
        throw EKivoError(QStringLiteral("A reminder without its item cannot be stored."));
    return FParentItem->DB();
}

int64_t TReminder::idOwner() const {
    return FParentItem ? FParentItem->idItem() : 0;
}

void TReminder::BindValues(TSQL& statement) const {
    NamedRecord record(statement, kWrittenColumns);
    record.SetInt64(u"idTask", idOwner());
    record.SetDateTime(u"ShowTime", FTime);
    record.SetInteger(u"SoundType", FSoundType);
    record.SetString(u"SoundFile", FSoundFile);
    record.SetInteger(u"MessageType", FMessageType);
    record.SetUTF8String(u"MessageText", FMessageText);
    record.SetString(u"RunProgram", FRunProgram);
    record.CheckComplete();
    // The key is not among kWrittenColumns, so it is bound on the statement itself, at the
    // position the record reports.
    statement.SetInt64(record.KeyParameter(), FidReminder);
}

void TReminder::Store(bool InTransaction) {
    if (!FModified)
        return;
    TDB& db = DB();
    TOwnTransaction transaction(db, InTransaction);
    if (FTime != 0) {
        StatementHold update = db.PrepareWriteSQL(1, kUpdateReminder);
        BindValues(*update);
        update->ExecQuery();
        // No row touched means the ID is not stored yet. The insert needs its own binding, as it
        // is a separate statement.
        if (update->RowsAffected() == 0) {
            StatementHold insert = db.PrepareWriteSQL(1, kInsertReminder);
            BindValues(*insert);
            insert->ExecQuery();
        }
        FModified = false;
    } else {
        // Deletes by item, not by idReminder, so the item's other reminders go too.
        // TReminderList::Store drops entries without a time beforehand, which keeps them from
        // reaching this branch and removing their siblings' rows.
        StatementHold remove = db.PrepareWriteSQL(1, kDeleteItemReminders);
        remove->SetInt64(0, idOwner());
        remove->ExecQuery();
    }
    transaction.commit();
}

}  // namespace kivo
