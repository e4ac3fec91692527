#pragma once
// TToDoRepeatInfo: the recurrence rule of a repeating to-do. A repeating to-do is one to-do at a
// time: its rule row is keyed by the to-do itself, and completing it creates the next to-do
// (TToDo::CreateNextToDo) instead of generating occurrence rows.
//
// The rule's start is the to-do's own date: the whole day of its due time, else of its start
// time, else today (taken when the rule is made and again before every Load). With Regenerate
// above 0 the next to-do falls Regenerate days, weeks, months or years after the day the to-do
// was completed, and the rule's dates follow no calendar of their own.
//
// Ownership: belongs to its TToDo (made on first use of TToDo::RepeatInfo). Errors: EDatabaseError
// from the SQL. Thread: the to-do's TDB thread.

#include "items/TRepeatInfo.h"

namespace kivo {

class TToDo;

class TToDoRepeatInfo : public TRepeatInfo {
public:
    explicit TToDoRepeatInfo(TToDo* toDo);

    // Reads the to-do's rule row with the to-do's date as StartDate; without a row StartDate := 0.
    void Load() override;
    // The same from a row read elsewhere (the rule's columns from `firstColumn` on), or from none
    // (`query` null).
    void LoadFrom(TSQL* query, int firstColumn);

    // Moves the rule's start to the day of `value` and recomputes the dates, keeping every other
    // field of the rule (also after Delete, which leaves no start).
    void MoveStartTo(double value);

    // The whole day the rule of `toDo` starts on (see the header comment).
    static double StartDayOf(const TToDo& toDo);

protected:
    bool FollowsCompletionDay() const override { return FRegenerate > 0; }
};

}  // namespace kivo
