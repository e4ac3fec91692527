#include "items/TTaskRepeatInfo.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/RecurrenceCalendar.h"
#include "items/TReminderList.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "shell/KivoError.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kivo {

namespace {

const QString kLoadSeriesRule =
    QStringLiteral(
        "select %1,StartTime from RepeatInfo R left join TaskEditView T on R.idTask=T.idTask where R.idTask=:P0")
        .arg(TRepeatInfo::DeclaredRow().SelectList());
const QString kDeleteRule = QStringLiteral("delete from RepeatInfo where idTask=:P0");
const QString kDeleteGenerated =
    QStringLiteral("delete from TaskEditView where idParent=:P0 and idTask<>idParent and Repeating<>2");
// Read on the write transaction: the caller's changes of this transaction count.
const QString kEditedStarts =
    QStringLiteral("select StartTime from TaskEditView where idParent=:P0 and idTask<>idParent and Repeating=2");

}  // namespace

TTaskRepeatInfo::TTaskRepeatInfo(TTask* task) : TRepeatInfo(task) {}

bool TTaskRepeatInfo::OwnerKeepsRule() const {
    return !Task()->IsOccurrence();
}

TTask* TTaskRepeatInfo::Task() const {
    return static_cast<TTask*>(FParent);
}

void TTaskRepeatInfo::Load() {
    TSQL* query = OwnerDB().PrepareReadSQL(kLoadSeriesRule);
    TSQLCloser closer(query);
    query->SetInt64(0, Task()->idParent());
    query->ExecQuery();
    ReadRow(*query, 0, /*seriesStart=*/true);
}

void TTaskRepeatInfo::Delete(bool InTransaction) {
    TTask& task = *Task();
    const int64_t series = task.idParent() != 0 ? task.idParent() : task.idItem();
    TDB& db = OwnerDB();
    TOwnTransaction transaction(db, InTransaction);
    for (const QString& sql : {kDeleteRule, kDeleteGenerated}) {
        StatementHold statement = db.PrepareWriteSQL(1, sql);
        statement->SetInt64(0, series);
        statement->ExecQuery();
    }
    transaction.commit();
    FStartDate = 0;
}

void TTaskRepeatInfo::Store(bool InTransaction) {
    TTask& master = *Task();
    if (master.IsOccurrence())
        throw EKivoError(
            QStringLiteral("The recurrence of %1 belongs to its series and is stored through the first task "
                           "of the series.")
                .arg(master.DescribeForError()));
    if (master.StartTime() == 0)
        return;  // a series needs a start
    master.SetRepeating(1);
    FStartDate = std::floor(master.StartTime());
    UpdateDates();

    TDB& db = OwnerDB();
    TOwnTransaction transaction(db, InTransaction);
    const int64_t masterID = master.idItem();
    StatementHold removeGenerated = db.PrepareWriteSQL(1, kDeleteGenerated);
    removeGenerated->SetInt64(0, masterID);
    removeGenerated->ExecQuery();

    master.SetidParent(masterID);
    // The reminder set is taken before the master is written: read afterwards, it would miss
    // what this transaction wrote.
    master.Reminders();
    master.Store(/*InTransaction=*/true);  // the occurrences name it as their master
    StoreInfo();

    // Days that already hold an occurrence edited on its own get no generated one.
    std::unordered_set<int64_t> editedDays;
    {
        StatementHold edited = db.PrepareWriteSQL(1, kEditedStarts);
        TSQLCloser closer(edited.get());
        edited->SetInt64(0, masterID);
        edited->ExecQuery();
        for (; !edited->Eof(); edited->Next())
            editedDays.insert(int64_t(std::floor(edited->AsDateTime(0))));
    }

    const double timeOfDay = master.StartTime() - std::floor(master.StartTime());
    const double duration = master.EndTime() - master.StartTime();
    TTaskList occurrences(db, master.List().Rights());
    for (int i = 1; i < DateCount(); ++i) {
        const double day = GetDate(i);
        // The date columns end with 31 December 9999: an occurrence that would end later ends
        // the series (the database would refuse it, and with it the whole series).
        if (day + timeOfDay + std::max(duration, 0.0) >= kLastStorableDay + 1)
            break;
        if (editedDays.count(int64_t(day)))
            continue;
        TTask* occurrence = occurrences.AddNew();
        occurrence->SetidParent(masterID);
        occurrence->Assign(master, /*FullCopy=*/false);
        occurrence->SetStartTime(day + timeOfDay);
        occurrence->SetEndTime(occurrence->StartTime() + duration);
        occurrence->SetRepeating(1);
        occurrence->Reminders().ChangeTime(occurrence->StartTime() - master.StartTime());
    }
    occurrences.Store(/*InTransaction=*/true, /*ShowStatus=*/false);
    transaction.commit();
}

}  // namespace kivo
