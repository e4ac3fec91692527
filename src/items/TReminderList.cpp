#include "items/TReminderList.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/TKivoItem.h"

namespace kivo {

TReminderList::TReminderList(TKivoItem* parentItem) : FParentItem(parentItem) {}

TReminderList::~TReminderList() = default;

TReminder* TReminderList::AddNew() {
    return Add(std::make_unique<TReminder>(FParentItem));
}

void TReminderList::Clear() {
    if (!Empty())
        FModified = true;
    OwningList::Clear();
}

void TReminderList::Delete(int index) {
    OwningList::Delete(index);
    FModified = true;
}

void TReminderList::Assign(const TReminderList& reminders, bool FullCopy) {
    Clear();
    for (const auto& reminder : reminders.Entries())
        AddNew()->Assign(*reminder, FullCopy);
    if (FullCopy)
        FModified = reminders.FModified;
}

void TReminderList::ChangeTime(double delta) {
    for (const auto& reminder : Entries())
        reminder->SetTime(reminder->Time() + delta);
}

void TReminderList::Load(bool IncludeViewed) {
    // The full view calls the reminder's own time RemShowTime: its ShowTime is the user's.
    static const QString all =
        QStringLiteral("select %1 from ReminderFullView where idTask=:P0 order by RemShowTime")
            .arg(TReminder::DeclaredRow().SelectListWith(u"ShowTime", QStringLiteral("RemShowTime")));
    static const QString active = QStringLiteral("select %1 from ReminderActiveView where idTask=:P0 order by ShowTime")
                                      .arg(TReminder::DeclaredRow().SelectList());
    OwningList::Clear();  // as read: no change of the set
    TSQL* query = FParentItem->DB().PrepareReadSQL(IncludeViewed ? all : active);
    TSQLCloser closer(query);
    query->SetInt64(0, FParentItem->idItem());
    query->ExecQuery();
    for (; !query->Eof(); query->Next())
        AddNew()->ReadRow(*query, 0);
    FModified = false;
}

void TReminderList::Store(bool InTransaction) {
    if (Empty() && !FModified)
        return;
    TDB& db = FParentItem->DB();
    TOwnTransaction transaction(db, InTransaction);
    for (int i = Count() - 1; i >= 0; --i)
        if (Get(i)->Time() == 0)
            Delete(i);
    if (FModified) {
        StatementHold remove = db.PrepareWriteSQL(1, QStringLiteral("delete from ReminderEditView where idTask=:P0"));
        remove->SetInt64(0, FParentItem->idItem());
        remove->ExecQuery();
        for (const auto& reminder : Entries())
            reminder->SetModified(true);
    }
    for (const auto& reminder : Entries())
        reminder->Store(/*InTransaction=*/true);
    transaction.commit();
    FModified = false;
}

}  // namespace kivo
