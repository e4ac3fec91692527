/*
 * Keeps a calendar task's times, all-day state and series membership consistent while it is
 * edited, copied, loaded and stored. Edits of the content fields pass through the TBaseTask setter
 * first; the field is then compared with its earlier value, and a real difference turns a
 * generated occurrence into an edited one. Start and end are tied together, because each change of
 * the start runs the end through the same adjustment again. Loading and storing go through the
 * base class with the declared row, and the repeat rule sits in an owned object that Assign copies
 * separately.
 */
#include "items/TTask.h"

#include "db/TSQL.h"
#include "items/ItemTime.h"
#include "items/TBaseTaskList.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TTaskRepeatInfo.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <algorithm>
#include <cmath>

namespace kivo {

// The rule object receives `this` during construction. FRepeatInfo is declared last, so the other
// fields already hold their defaults by then.
TTask::TTask(TBaseTaskList& list) : TBaseTask(list, itTask), FRepeatInfo(std::make_unique<TTaskRepeatInfo>(this)) {}

// Defined here, not in the header, because destroying the unique_ptr needs the complete
// TTaskRepeatInfo, which the header only forward-declares.
TTask::~TTask() = default;

// ---- Rows ----

void TTask::LoadFromQuery(TSQL& query) {
    TBaseTask::LoadFromQuery(query);  // the declared row, change flags cleared
    // The object may have held another state before this row, so its reminders are dropped and the
    // attachment names no longer count as loaded.
    FreeReminders();
    FAttNamesLoaded = false;
    FIsStored = true;  // read from its table
}

// Built once, on the first call, and shared by all tasks as a static.
const ItemRow& TTask::DeclaredRow() {
    // Other programs' rows may hold any positive value in the two flags.
    static const ItemRow row = DeclareRow(
        itTask, QString(),
        {{ParentColumn(itTask), CreatedColumn(), LastChangedColumn(), EditorColumn(), TagsColumn()},
         AccessColumns(),
         SharedTaskColumns(),
         {ItemColumn::Boolean("Exclusive", &TTask::FExclusive, RowRole::Stored, TrueWhen::Positive),
          ItemColumn::Int16("Repeating", &TTask::FRepeating),
          ItemColumn::Boolean("AllDay", &TTask::FAllDay, RowRole::Stored, TrueWhen::Positive),
          ItemColumn::Int64("idContact", &TTask::FidContact), ItemColumn::Int32("idField", &TTask::FidField)}});
    return row;
}

void TTask::Store(bool InTransaction) {
    // A category set since the load is a change of the task, stamped when it is written.
    if (FCategory->Modified())
        MarkChanged();
    TBaseTask::Store(InTransaction);
}

// ---- Setters ----

void TTask::MarkOccurrenceEdited(bool changed) {
    // Only the step from 1 to 2 happens here. A single task (0), a master and an occurrence
    // already edited keep their value, so calling this twice for one edit does no harm.
    if (changed && FRepeating == 1 && IsOccurrence())
        FRepeating = 2;
}

// Example: with the start at 45000, an all-day end of 45000.5 becomes 45001, and a timed end of
// 44999 becomes 45000.
double TTask::AdjustedEndTime(double value) const {
    if (FAllDay)
        return std::max(std::floor(value), FStartTime + 1);
    return std::max(value, FStartTime);
}

void TTask::SetStartTime(double value) {
    if (FAllDay)
        value = std::floor(value);
    const double before = FStartTime;
    TBaseTask::SetStartTime(value);
    // Runs after the new start is stored, since AdjustedEndTime reads FStartTime. If an all-day
    // start is now 45003 and the end still 45002, the end becomes 45004.
    SetEndTime(FEndTime);
    MarkOccurrenceEdited(FStartTime != before);
}

void TTask::SetEndTime(double value) {
    // The comparison uses the stored field, not the argument, so a value that is adjusted back to
    // the present end marks nothing.
    const double before = FEndTime;
    TBaseTask::SetEndTime(AdjustedEndTime(value));
    MarkOccurrenceEdited(FEndTime != before);
}

void TTask::SetTitle(const QString& value) {
    const QString before = FSubject;
    TBaseTask::SetTitle(value);
    MarkOccurrenceEdited(FSubject != before);
}

void TTask::SetTitleHTML(const QString& value) {
    const QString before = FSubjectHTML;
    TBaseTask::SetTitleHTML(value);
    MarkOccurrenceEdited(FSubjectHTML != before);
}

void TTask::SetText(const QString& value) {
    const QString before = FText;
    TBaseTask::SetText(value);
    MarkOccurrenceEdited(FText != before);
}

void TTask::SetTextHTML(const QString& value) {
    const QString before = FTextHTML;
    TBaseTask::SetTextHTML(value);
    MarkOccurrenceEdited(FTextHTML != before);
}

void TTask::SetLocation(const QString& value) {
    const QString before = FLocation;
    TBaseTask::SetLocation(value);
    MarkOccurrenceEdited(FLocation != before);
}

void TTask::SetPriority(int value) {
    const int8_t before = FPriority;
    TBaseTask::SetPriority(value);
    MarkOccurrenceEdited(FPriority != before);
}

void TTask::SetCompletion(int value) {
    const int8_t before = FCompletion;
    TBaseTask::SetCompletion(value);
    MarkOccurrenceEdited(FCompletion != before);
}

void TTask::SetExclusive(bool value) {
    MarkOccurrenceEdited(ChangeContent(FExclusive, value));
}

void TTask::SetAllDay(bool value) {
    if (!ChangeContent(FAllDay, value) || !value)
        return;
    // The start is floored first because the end's minimum depends on it: 45000.4 to 45000.6
    // becomes 45000 to 45001.
    FStartTime = std::floor(FStartTime);
    FEndTime = std::max(std::floor(FEndTime), FStartTime + 1);
}

void TTask::SetRepeating(int8_t value) {
    // The parent is cleared only when Repeating really changes to 0.
    if (ChangeContent(FRepeating, value) && value == 0)
        FidParent = 0;
}

void TTask::SetidContact(int64_t value) {
    ChangeContent(FidContact, value);
}

void TTask::SetidField(int32_t value) {
    ChangeContent(FidField, value);
}

void TTask::SetSeriesParent(int64_t value) {
    ChangeContent(FidParent, value);
}

void TTask::TakeNewMaster(int64_t idMaster) {
    FidParent = idMaster;
}

// ---- Copying ----

void TTask::Assign(const TBaseTask& task, bool FullCopy) {
    // A full copy passes even where the network makes the task read-only; an ordinary copy leaves
    // it untouched.
    if (NetworkReadOnly() && !FullCopy)
        return;
    const TTask* source = dynamic_cast<const TTask*>(&task);
    if (source) {
        // Taken as they are; a copy is written when one of them differs.
        if (FExclusive != source->FExclusive || FAllDay != source->FAllDay || FidContact != source->FidContact ||
            FidField != source->FidField) {
            if (!FullCopy)
                FModified = true;
        }
        // Must follow the comparison above, which would find no difference once the fields are
        // equal.
        FExclusive = source->FExclusive;
        FAllDay = source->FAllDay;
        FidContact = source->FidContact;
        FidField = source->FidField;
        // An occurrence keeps its master's rule out of a copy of that master.
        if (FullCopy || FidParent != source->FidItem)
            FRepeatInfo->Assign(*source->FRepeatInfo);
    }
    TBaseTask::Assign(task, FullCopy);
    // Comes last, so the source's value stands whatever the base copy did to Repeating.
    if (FullCopy && source)
        FRepeating = source->FRepeating;
}

// ---- Texts ----

QString TTask::GetFullText() const {
    const QString lineEnd = QStringLiteral("\r\n");
    const auto dateTimeText = [](double value) {
        return DayCountToDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    };
    QString text = FSubject + lineEnd;
    text += GetLangStr(LangText::StartLabel) + QStringLiteral(": ") + dateTimeText(FStartTime) + lineEnd;
    // An all-day end is the midnight after the last day, so one day is taken off: 45000 to 45001
    // shows day 45000 on both lines.
    text += GetLangStr(LangText::EndLabel) + QStringLiteral(": ") + dateTimeText(FAllDay ? FEndTime - 1 : FEndTime) +
            lineEnd;
    if (!FLocation.isEmpty())
        text += GetLangStr(LangText::LocationLabel) + QStringLiteral(": ") + FLocation + lineEnd;
    if (FPriority != 0)
        text += GetLangStr(LangText::PriorityLabel) + QStringLiteral(": ") +
                GetLangSubStr(LangText::PriorityNames, 3 - FPriority) + lineEnd;
    // Zero is printed as "0%"; only a negative completion leaves the line out.
    if (FCompletion >= 0)
        text += GetLangStr(LangText::CompletionLabel) + QStringLiteral(": ") + QString::number(FCompletion) +
                QStringLiteral("%\r\n");
    if (FCategory->idCategory() != 0)
        text += GetLangStr(LangText::CategoryLabel) + QStringLiteral(": ") + FCategory->Name() + lineEnd;
    text += FText;
    // Trimming removes the line end left over when the task has no text.
    return text.trimmed();
}

}  // namespace kivo
