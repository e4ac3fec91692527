#pragma once
// TTaskRepeatInfo: the recurrence rule of a calendar task series. The rule row is keyed by the
// series master; every further occurrence is a task row of its own (see TTask.h for the series
// state). Storing the rule regenerates the generated occurrences from the master; occurrences
// edited on their own stay, and no occurrence is generated on the day of one of them.
//
// The owning task may be the master or one of its occurrences: Load reads the rule of the series
// the task belongs to, Delete removes the rule and the generated occurrences of that series.
// Store expects the master.
//
// Ownership: belongs to its TTask. Errors: EDatabaseError from the SQL; a transaction started
// here is rolled back when a statement fails. Thread: the task's TDB thread.

#include "items/TRepeatInfo.h"

namespace kivo {

class TTask;

class TTaskRepeatInfo : public TRepeatInfo {
public:
    explicit TTaskRepeatInfo(TTask* task);

    TTask* Task() const;

    // Deletes the rule row and the generated occurrences of the task's series (the task's
    // idParent, or its own ID for a task without one); StartDate := 0.
    void Delete(bool InTransaction) override;
    // Reads the rule of the task's series with the master's start as StartDate. Without a rule
    // row, or when the master cannot be read (its start is NULL), StartDate := 0.
    void Load() override;
    // Writes the rule of the master and regenerates its series in write transaction 1 (started
    // and committed here unless InTransaction):
    //   1. the master gets Repeating 1 and the rule its start day;
    //   2. the generated occurrences are deleted (edited ones stay);
    //   3. the master becomes its own parent; the rule row is written;
    //   4. from the second date on, each date gets a copy of the master at the master's time of
    //      day with the master's duration and its reminders moved by the same distance, unless an
    //      edited occurrence of the series starts on that day; the series ends at an occurrence
    //      that would end after 31 December 9999 (the date columns hold nothing later).
    // A master without a start writes nothing; an occurrence is refused with EKivoError (its
    // series is stored through its master).
    void Store(bool InTransaction) override;

protected:
    // The rule of a series belongs to its master: an occurrence never gets a row of its own.
    bool OwnerKeepsRule() const override;
};

}  // namespace kivo
