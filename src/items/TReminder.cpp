#include "items/TReminder.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemID.h"
#include "items/TKivoItem.h"
#include "shell/KivoError.h"

namespace kivo {

namespace {

const QString kUpdateReminder = QStringLiteral(
    "update ReminderEditView set idTask=:P0,ShowTime=:P1,SoundType=:P2,SoundFile=:P3,MessageType=:P4,"
    "MessageText=:P5,RunProgram=:P6 where idReminder=:P7");
const QString kInsertReminder = QStringLiteral(
    "insert into ReminderEditView (idTask,ShowTime,SoundType,SoundFile,MessageType,MessageText,RunProgram,"
    "idReminder) values(:P0,:P1,:P2,:P3,:P4,:P5,:P6,:P7)");
const QString kDeleteItemReminders = QStringLiteral("delete from ReminderEditView where idTask=:P0");

constexpr int kReminderColumns = 7;

}  // namespace

TReminder::TReminder(TKivoItem* parentItem) : FParentItem(parentItem) {
    FidReminder = GetRandInt64();
    Reset();
}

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
    if (FullCopy) {
        FidReminder = reminder.FidReminder;
        FModified = reminder.FModified;
    }
}

void TReminder::LoadFromQuery(TSQL& query) {
    const int first = query.FieldCount() - kReminderColumns;
    if (query.Eof() || first < 0 || query.IsNull(first)) {
        Reset();
    } else {
        FidReminder = query.AsInt64(first);
        FTime = query.IsNull(first + 1) ? 0 : query.AsDateTime(first + 1);
        FSoundType = query.IsNull(first + 2) ? 0 : int8_t(query.AsInteger(first + 2));
        FSoundFile = query.IsNull(first + 3) ? QString() : query.AsString(first + 3);
        FMessageType = query.IsNull(first + 4) ? 0 : int8_t(query.AsInteger(first + 4));
        FMessageText = query.AsUTF8String(first + 5);
        FRunProgram = query.AsString(first + 6);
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
    statement.SetDateTime(1, FTime);
    statement.SetInteger(2, FSoundType);
    statement.SetString(3, FSoundFile);
    statement.SetInteger(4, FMessageType);
    statement.SetUTF8String(5, FMessageText);
    statement.SetString(6, FRunProgram);
    statement.SetInt64(7, FidReminder);
}

void TReminder::Store(bool InTransaction) {
    if (!FModified)
        return;
    TDB& db = DB();
    TOwnTransaction transaction(db, InTransaction);
    if (FTime != 0) {
        StatementHold update = db.PrepareWriteSQL(1, kUpdateReminder);
        update->SetInt64(0, idOwner());
        BindValues(*update);
        update->ExecQuery();
        if (update->RowsAffected() == 0) {
            StatementHold insert = db.PrepareWriteSQL(1, kInsertReminder);
            insert->SetInt64(0, idOwner());
            BindValues(*insert);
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
