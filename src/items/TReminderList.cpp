/*
 * Keeps the reminders of one item and moves them between memory and the database as a group. Two
 * flags steer storing: the list's own records that entries were dropped, and each reminder's
 * records a change of its values. With the list flag set, Store deletes all rows of the item and
 * writes every reminder again; otherwise only modified reminders write themselves.
 */
#include "items/TReminderList.h"

#include "db/NamedColumns.h"
#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TKivoItem.h"

namespace kivo {

TReminderList::TReminderList(TKivoItem* parentItem) : FParentItem(parentItem) {}

TReminderList::~TReminderList() = default;

// Leaves the list flag alone: a new reminder is stored through its own flag once a setter changes
// it. The returned pointer survives later additions, since the vector moves only the owning
// pointers.
TReminder* TReminderList::AddNew() {
    FReminders.push_back(std::make_unique<TReminder>(FParentItem));
    return FReminders.back().get();
}

void TReminderList::Clear() {
    if (!FReminders.empty())
        FModified = true;
    FReminders.clear();
}

void TReminderList::Delete(int index) {
    FReminders.erase(FReminders.begin() + index);
    FModified = true;
}

int TReminderList::Remove(TReminder* reminder) {
    for (int i = Count() - 1; i >= 0; --i) {
        if (FReminders[size_t(i)].get() == reminder) {
            Delete(i);
            return i;
        }
    }
    return -1;
}

// The source must be another list, because Clear would empty it before the loop. Without FullCopy,
// a list that held entries stays modified, so Store removes their rows before writing the copies.
void TReminderList::Assign(const TReminderList& reminders, bool FullCopy) {
    Clear();
    for (const auto& reminder : reminders.FReminders)
        AddNew()->Assign(*reminder, FullCopy);
    if (FullCopy)
        FModified = reminders.FModified;
}

// Goes through the setter, so each moved reminder is marked and updates its own row without a
// rewrite of the list. A delta of 0.5 is twelve hours.
void TReminderList::ChangeTime(double delta) {
    for (const auto& reminder : FReminders)
        reminder->SetTime(reminder->Time() + delta);
}

void TReminderList::Load(bool IncludeViewed) {
    const QString sql = IncludeViewed ? QStringLiteral(
                                            "select idReminder,RemShowTime,SoundType,SoundFile,MessageType,MessageText,"
                                            "RunProgram from ReminderFullView where idTask=:P0 order by RemShowTime")
                                      : QStringLiteral(
                                            "select idReminder,ShowTime,SoundType,SoundFile,MessageType,MessageText,"
                                            "RunProgram from ReminderActiveView where idTask=:P0 order by ShowTime");
    FReminders.clear();
    TSQL* query = FParentItem->DB().PrepareReadSQL(sql);
    TSQLCloser closer(query);
    query->SetInt64(0, FParentItem->idItem());
    query->ExecQuery();
    if (!query->Eof()) {
        // Column names are looked up once and shared by all rows, which is why the loop calls
        // LoadRow and not LoadFromQuery.
        const ColumnNames columns(*query);
        for (; !query->Eof(); query->Next())
            AddNew()->LoadRow(NamedRow(*query, columns));
    }
    FModified = false;
}

void TReminderList::Store(bool InTransaction) {
    // An empty list that is modified must go on, as its old rows still have to be deleted.
    if (FReminders.empty() && !FModified)
        return;
    TDB& db = FParentItem->DB();
    TOwnTransaction transaction(db, InTransaction);
    // Walks backwards so that an erased entry does not shift those still to be checked. Delete
    // also sets FModified, so dropping one timeless reminder leads to the full rewrite below.
    for (int i = Count() - 1; i >= 0; --i)
        if (FReminders[size_t(i)]->Time() == 0)
            Delete(i);
    if (FModified) {
        StatementHold remove = db.PrepareWriteSQL(1, QStringLiteral("delete from ReminderEditView where idTask=:P0"));
        remove->SetInt64(0, FParentItem->idItem());
        remove->ExecQuery();
        // Their rows are gone now, and an unmodified reminder would return early from its Store
        // and be lost. Marked, each one updates nothing and then inserts itself.
        for (const auto& reminder : FReminders)
            reminder->SetModified(true);
    }
    for (const auto& reminder : FReminders)
        reminder->Store(/*InTransaction=*/true);
    transaction.commit();
    FModified = false;
}

}  // namespace kivo
