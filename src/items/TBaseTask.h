#pragma once
// TBaseTask: what calendar tasks (TTask) and to-dos share: title and text, each plain and
// formatted, start and end time, location, priority, completion, a category, a reminder (and, on
// demand, the item's whole reminder set), and custom-field values. The kinds add the rest (all-day
// and the series state of tasks, the tree and lists of to-dos).
//
// Titles and texts: the formatted form is tag text; the plain form is derived from it. Link
// references inside the formatted texts are held as link IDs after a load and expanded to full
// links the first time they are read.
//
// Setters follow the item setter pattern (TKivoItem): nothing on a network-read-only item or for
// an equal value; otherwise the change hook, the value, LastChanged stamped with now, Modified.
// Completing (100 %) stamps the completion time and drops the reminders.
//
// Category: the task owns a category object of no list; only its ID is stored with the task. A
// loaded ID is kept as read and does not make the task modified, even when no "Categories" row
// has it; changing it through the category's setters does (the task is then stamped at its next
// store).
//
// Custom fields: the values are kept by field ID in their stored form (FieldValues.h) and read
// through the task field definitions of the item's table (TBaseTaskList::Fields). A row whose ID
// names another kind keeps its field data unread and writes it back unchanged. Every value of a
// task is one line: control characters become blanks.
//
// Reminders: Reminder is the reminder read with the row (the connected user's first active one).
// Reminders is the task's whole reminder set, every row whatever the connected user's own state,
// loaded on first use: for an item of a list, the first use reads the sets of every stored item
// of the list in one query (TBaseTaskList::LoadReminders), since a run copies many items. A copy (Assign) carries the
// whole set: equal sets write nothing, different sets replace the destination's; per-user reminder state never travels.
//
// Ownership: belongs to its TBaseTaskList; owns its category object, reminder and reminder set.
// Errors: EDatabaseError from the SQL. Thread: the list's TDB thread.

#include "items/FieldValues.h"
#include "items/TKivoItem.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kivo {

class TBaseTaskList;
class TCategory;
class TReminder;
class TReminderList;
class TTaskFieldList;

class TBaseTask : public TKivoItem {
public:
    // A new item (TKivoItem): Completion -1 (not tracked), no category, no reminder.
    TBaseTask(TBaseTaskList& list, TItemType itemType);
    ~TBaseTask() override;

    // ---- Virtual operations added, in the order the kinds know them ----
    virtual bool GetAllDay() const = 0;
    // The span shown in a calendar (the kinds may widen it).
    virtual double GetCalendarStartTime() const { return FStartTime; }
    virtual double GetCalendarEndTime() const { return FEndTime; }
    // An end before the new start moves to the start.
    virtual void SetStartTime(double value);
    // A start after the new end (not 0) moves to the end.
    virtual void SetEndTime(double value);
    // Plain title: control characters become blanks; the formatted title is its escaped text.
    virtual void SetTitle(const QString& value);
    // Formatted title; the plain title is its text without tags.
    virtual void SetTitleHTML(const QString& value);
    virtual void SetText(const QString& value);
    virtual void SetTextHTML(const QString& value);
    // Control characters become blanks.
    virtual void SetLocation(const QString& value);
    // Clamped to -3 … 3.
    virtual void SetPriority(int value);
    // Clamped to -1 (not tracked) … 100. Reaching 100 stamps Completed with the change time,
    // clears the reminder and drops the reminder set; anything else clears Completed.
    virtual void SetCompletion(int value);
    // Stores the completion time as given: a time completes the task (100 %), 0 reopens a
    // completed one (0 %).
    virtual void SetCompleted(double value);
    virtual void SetAllDay(bool value) = 0;
    // Copies the content of `task` without stamping (title, text, times, location, priority,
    // completion), then the category, the reminder set, the field values (AssignFieldValues) and
    // the shared item part (TKivoItem::Assign). Does nothing on a network-read-only item unless
    // FullCopy. Without FullCopy the copy is marked modified when anything it takes differs, so
    // that it is written then and only then; LastChanged is stamped only by what differs in the
    // values, tags or reminders, and the caller sets it.
    virtual void Assign(const TBaseTask& task, bool FullCopy);

    QString GetShortText() const override;

    // ---- Properties ----
    TBaseTaskList& List() const;
    double StartTime() const { return FStartTime; }
    double EndTime() const { return FEndTime; }
    // The plain title, or the first line of the plain text when the title is empty.
    QString Title() const;
    // The formatted title with full links, or the first line of the formatted text.
    QString TitleHTML();
    const QString& Text() const { return FText; }
    // The formatted text with full links.
    QString TextHTML();
    const QString& Location() const { return FLocation; }
    int8_t Priority() const { return FPriority; }
    int8_t Completion() const { return FCompletion; }
    double Completed() const { return FCompleted; }
    bool AllDay() const { return GetAllDay(); }
    double CalendarStartTime() const { return GetCalendarStartTime(); }
    double CalendarEndTime() const { return GetCalendarEndTime(); }

    TCategory& Category() const { return *FCategory; }
    TReminder& Reminder() const { return *FReminder; }
    // The whole reminder set, loaded on first use (see the header comment).
    TReminderList& Reminders();
    // The reminder set when it was made, else nothing.
    TReminderList* RemindersIfCreated() const { return FReminders.get(); }
    // Drops the reminder set (the next use loads it again).
    void FreeReminders();
    // Takes `set`, read for it by TBaseTaskList::LoadReminders, as its reminder set (as a load of
    // its own would have read it) unless it has one already; without a set (`set` null) it has no
    // stored reminders, and its set is made empty when first asked for.
    void TakeLoadedReminders(std::unique_ptr<TReminderList> set);

    // ---- Custom fields ----
    // The task field definitions of the item's table (loaded on first use).
    TTaskFieldList& FieldList() const;
    // The values in their stored form.
    const TFieldValues& FieldValues() const { return FFields; }
    // The value of the definition at `index` of FieldList, or with this ID, as shown ("" outside
    // the definitions).
    QString Field(int index) const;
    QString FieldByID(int32_t idField) const;
    // Sets a value as typed (a date in the user's format, a yes/no choice by its text): ignored on
    // a network-read-only item or for a field the list does not define; stamps when the stored
    // form changes.
    void SetField(int index, const QString& value);
    void SetFieldByID(int32_t idField, const QString& value);
    // Sets a value in its stored form (a copy from another item): ignored on a network-read-only
    // item; stamps when it changes. "" removes the value.
    void SetStoredField(int32_t idField, const QString& stored);
    // The values the last Assign could not carry because this database refused to take over the
    // definition of their field.
    int DroppedFieldValues() const { return FDroppedFieldValues; }

protected:
    // The columns tasks and to-dos share, for their row declarations: start and end, the
    // formatted title ("Title") and the formatted text split over "Text" and its blob "Text2"
    // (links held as link IDs; the item's link table is rebuilt from both texts when they are
    // written), location, priority, completion, the category's ID, the field data ("FieldsData"
    // and "FieldsData2"; EFieldValueTooLong, naming the item and the field, for a value longer
    // than a record holds, before anything is written) and, read only, the columns of the
    // reminder read with the row (TReminder).
    static ItemRowPart SharedTaskColumns();
    // Takes the field values of `task` (of this or another database): each value goes to the
    // definition of this item's table with the same name and type, which is taken over from the
    // source when missing (needs the right to edit definitions; a refused definition drops its
    // value and is counted in DroppedFieldValues). Stamps when the values change.
    virtual void AssignFieldValues(const TBaseTask& task);
    // The category's pending change is written with the record; the reminders after it.
    bool HasKindChanges() const override;
    void StoreDependents(bool InTransaction) override;
    // Keeps `value` for a one-line field: control characters become blanks.
    static QString WithoutControls(const QString& value);

    double FStartTime = 0;
    double FEndTime = 0;
    QString FText;
    QString FTextHTML;
    bool FTextHTMLLinksLoaded = false;
    QString FLocation;
    int8_t FPriority = 0;
    int8_t FCompletion = -1;
    double FCompleted = 0;
    std::unique_ptr<TCategory> FCategory;
    std::unique_ptr<TReminder> FReminder;
    TFieldValues FFields;
    int FDroppedFieldValues = 0;
    std::unique_ptr<TReminderList> FReminders;
    bool FNoStoredReminders = false;  // read for the whole list: no rows (FReminders not made yet)

private:
    // The field data as read (both columns joined) and as written.
    void ReadFieldsData(const QByteArray& data);
    QByteArray FieldDataToWrite() const;
    void ChangeField(int32_t idField, const QString& stored);
    // The reminder read with the row goes into the set when it was changed here or belongs to a
    // new task.
    void MergeRowReminder();
    // Makes the destination's reminder set equal to the source's (nothing when already equal).
    void AssignReminders(const TBaseTask& task);
};

}  // namespace kivo
