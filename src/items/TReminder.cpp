#include "items/TReminder.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/TKivoItem.h"
#include "shell/KivoError.h"

namespace kivo {

namespace {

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

RowPart<TReminder> TReminder::ReminderColumns() {
    using Column = RowColumns<TReminder>;
    return {
        // A row without a reminder (a task's row joins none) keeps the ID drawn for this one.
        Column::Custom<TReminder>(
            {"idReminder"}, RowRole::Key,
            [](TReminder& reminder, Column::Cells cells) {
                if (!cells[0].IsNull())
                    reminder.FidReminder = cells[0].AsInt64();
            },
            [](TReminder& reminder, Column::Values values) { values[0].SetInt64(reminder.FidReminder); }),
        Column::Custom<TReminder>(
            {"idTask"}, RowRole::Stored, {},
            [](TReminder& reminder, Column::Values values) { values[0].SetInt64(reminder.idOwner()); }),
        Column::DateTime("ShowTime", &TReminder::FTime),
        Column::Int16("SoundType", &TReminder::FSoundType),
        Column::Ansi("SoundFile", &TReminder::FSoundFile),
        Column::Int16("MessageType", &TReminder::FMessageType),
        Column::Utf8("MessageText", &TReminder::FMessageText),
        Column::Ansi("RunProgram", &TReminder::FRunProgram),
    };
}

const ReminderRow& TReminder::DeclaredRow() {
    static const ReminderRow row(&TReminder::FRowNulls, {.Table = QStringLiteral("ReminderEditView")},
                                 {ReminderColumns()});
    return row;
}

void TReminder::LoadFromQuery(TSQL& query) {
    if (query.Eof()) {
        Reset();
        FModified = false;
        return;
    }
    ReadRow(query, 0);
}

void TReminder::ReadRow(const TSQL& query, int firstColumn) {
    const ReminderRow& row = Row();
    static const int idPosition = DeclaredRow().SelectPositionOf(u"idReminder");
    if (query.IsNull(firstColumn + idPosition)) {
        Reset();
        FRowNulls.Clear();
    } else {
        row.Read(*this, query, firstColumn);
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

void TReminder::Store(bool InTransaction) {
    if (!FModified)
        return;
    TDB& db = DB();
    TOwnTransaction transaction(db, InTransaction);
    if (FTime != 0) {
        const ReminderRow& row = Row();
        StatementHold update = db.PrepareWriteSQL(1, row.UpdateSQL());
        row.Write(*this, *update, RowStatement::Update);
        update->ExecQuery();
        if (update->RowsAffected() == 0) {
            StatementHold insert = db.PrepareWriteSQL(1, row.InsertSQL());
            row.Write(*this, *insert, RowStatement::Insert);
            insert->ExecQuery();
        }
        FModified = false;
    } else {
        StatementHold remove = db.PrepareWriteSQL(1, kDeleteItemReminders);
        remove->SetInt64(0, idOwner());
        remove->ExecQuery();
    }
    transaction.commit();
}

}  // namespace kivo
