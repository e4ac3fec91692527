#pragma once
// TTask: a calendar task (appointment). Beyond TBaseTask it has the all-day flag, the busy
// (exclusive) flag, the contact date field an anniversary task belongs to, and the series state:
//
//   Repeating 0, idParent 0            a single task;
//   Repeating 1, idParent = own ID     the master of a series (its rule is the "RepeatInfo" row
//                                      keyed by its ID);
//   Repeating 1, idParent = master     an occurrence generated from the rule;
//   Repeating 2, idParent = master     an occurrence edited on its own; it survives when the
//                                      series is generated again.
//
// Editing the start, end, title, text, location, priority, completion or busy flag of a generated
// occurrence makes it an edited one. Clearing Repeating clears idParent. Store writes the task row
// (and its category change, reminders and attachments), never the rule or the occurrences: those
// are written by RepeatInfo's own Store.
//
// All-day tasks start at midnight and last at least one day. For any task the end never lies
// before the start.
//
// Ownership: belongs to its list; owns its TTaskRepeatInfo. Errors: EDatabaseError from the SQL.
// Thread: the list's TDB thread.

#include "items/TBaseTask.h"

#include <memory>

namespace kivo {

class TTaskRepeatInfo;

class TTask : public TBaseTask {
public:
    explicit TTask(TBaseTaskList& list);
    ~TTask() override;

    // ---- TKivoItem ----
    // Reads a row of the task load columns; the task counts as stored.
    void LoadFromQuery(TSQL& query) override;
    QString GetFullText() const override;
    // The task's row (DeclaredRow), in whatever list the task is.
    const ItemRow& Row() const override { return DeclaredRow(); }
    // Writes the task when it, its category or its reminder set changed. A changed category
    // stamps LastChanged with now.
    void Store(bool InTransaction) override;

    // ---- TBaseTask ----
    bool GetAllDay() const override { return FAllDay; }
    void SetStartTime(double value) override;
    void SetEndTime(double value) override;
    void SetTitle(const QString& value) override;
    void SetTitleHTML(const QString& value) override;
    void SetText(const QString& value) override;
    void SetTextHTML(const QString& value) override;
    void SetLocation(const QString& value) override;
    void SetPriority(int value) override;
    void SetCompletion(int value) override;
    // True: the start moves to its midnight and the end to at least one day after the start.
    void SetAllDay(bool value) override;
    // TBaseTask::Assign, plus (from a task) the busy flag, all-day, the anniversary link and the
    // rule (with FullCopy, or when this task is not an occurrence of `task`); with FullCopy also
    // Repeating.
    void Assign(const TBaseTask& task, bool FullCopy) override;

    // ---- Properties ----
    bool Exclusive() const { return FExclusive; }
    void SetExclusive(bool value);
    int8_t Repeating() const { return FRepeating; }
    // 0 also clears idParent.
    void SetRepeating(int8_t value);
    int64_t idContact() const { return FidContact; }
    void SetidContact(int64_t value);
    int32_t idField() const { return FidField; }
    void SetidField(int32_t value);
    TTaskRepeatInfo& RepeatInfo() const { return *FRepeatInfo; }

    // Places the task in a series by its parent: its own ID for a master, the master's ID for an
    // occurrence (a copy from another database; SetidParent refuses a task as its own parent).
    void SetSeriesParent(int64_t value);

    // The series was handed to a new master in the database (a delete of its master): the task
    // takes the new parent, without becoming modified and without a new change time (the hand-over
    // is bookkeeping, not a change of the person's: stamped, the occurrences would win over edits
    // made to them elsewhere).
    void TakeNewMaster(int64_t idMaster);

    // A series master: its parent is itself.
    bool IsSeriesMaster() const { return FidParent != 0 && FidParent == FidItem; }
    // An occurrence of a series (generated or edited).
    bool IsOccurrence() const { return FidParent != 0 && FidParent != -1 && FidParent != FidItem; }

    // The declaration of task rows: the shared item columns, those of TBaseTask, then the busy
    // flag, Repeating, all-day and the anniversary's contact and field.
    static const ItemRow& DeclaredRow();

private:
    // An edit of a generated occurrence makes it an edited one.
    void MarkOccurrenceEdited(bool changed);
    // The end as the all-day and start rules allow it.
    double AdjustedEndTime(double value) const;

    bool FExclusive = false;
    int8_t FRepeating = 0;
    bool FAllDay = false;
    int64_t FidContact = 0;
    int32_t FidField = 0;
    std::unique_ptr<TTaskRepeatInfo> FRepeatInfo;
};

}  // namespace kivo
