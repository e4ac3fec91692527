#include "items/ContactAnniversaries.h"

#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/RecurrenceCalendar.h"
#include "items/TCategory.h"
#include "items/TContact.h"
#include "items/TContactField.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "items/TTaskRepeatInfo.h"
#include "items/TextTags.h"

#include <algorithm>

namespace kivo {

namespace {

const QString kDeleteFieldTasks = QStringLiteral("delete from TaskEditView where idField=:P0 and idContact=:P1");

// The task that carries the series: a series master when there is one, else the first task.
TTask* seriesTask(TTaskList& tasks) {
    for (int i = 0; i < tasks.Count(); ++i)
        if (tasks.Get(i)->IsSeriesMaster())
            return tasks.Get(i);
    return tasks.Count() > 0 ? tasks.Get(0) : nullptr;
}

}  // namespace

QString AnniversaryTitleHTML(const QString& contactLink, const QString& subject, const QString& fieldName) {
    // A reader ends the tag at the first ">" and the attribute at the first quote.
    QString target = contactLink;
    target.replace(QLatin1Char('"'), QStringLiteral("%22"));
    target.replace(QLatin1Char('>'), QStringLiteral("%3E"));
    return QStringLiteral("<a href=\"%1\">%2</a>. %3").arg(target, TextToHTML(subject), TextToHTML(fieldName));
}

double AnniversaryInYear(double date, int year) {
    const int month = MonthOf(date);
    const int day = std::min(DayOfMonth(date), DaysInMonth(year, month));
    return EncodeDay(year, month, day).value_or(0);
}

void StoreAnniversaryTask(TContact& contact, const TContactField& field, double date) {
    TDB& db = contact.DB();
    if (date == 0 || field.TaskCategory() == -1) {
        StatementHold remove = db.PrepareWriteSQL(1, kDeleteFieldTasks);
        remove->SetInteger(0, field.idField());
        remove->SetInt64(1, contact.idItem());
        remove->ExecQuery();
        return;
    }

    TTaskList tasks(db, contact.Rights());
    tasks.LoadForContactField(contact.idItem(), field.idField());
    TTask* task = seriesTask(tasks);
    if (!task) {
        task = tasks.AddNew();
        // The birthday is seen by whoever sees the contact.
        task->SetAccess(contact.ReadAccess());
    }
    if (task->TitleHTML().isEmpty()) {
        task->Category().SetidCategory(field.TaskCategory());
        task->SetidContact(contact.idItem());
        task->SetidField(field.idField());
        task->SetAllDay(true);
    }
    // A task left over from a broken series carries the series from now on.
    if (task->IsOccurrence())
        task->SetRepeating(0);
    const double start = AnniversaryInYear(date, YearOf(TodayDayCount()));
    task->SetStartTime(start);
    task->SetEndTime(start + 1);
    task->SetTitleHTML(AnniversaryTitleHTML(contact.Link(), contact.Subject(), field.GetName()));

    TTaskRepeatInfo& rule = task->RepeatInfo();
    rule.SetRepeatEndType(retNoEnd);
    rule.SetRepeatType(rtYearly1);
    rule.SetMonth(int16_t(MonthOf(date)));
    rule.SetDay(int16_t(DayOfMonth(date)));
    rule.Store(/*InTransaction=*/true);  // writes the task as the series' master and its occurrences
    task->Store(/*InTransaction=*/true);
}

}  // namespace kivo
