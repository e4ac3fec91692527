#pragma once
// TToDo: a to-do, kept in a to-do list (idList), optionally below a parent to-do (idParent, 0 at
// the top), optionally dated (start and due time), with a completion percentage, assigned contacts
// and an optional rule that makes it repeat.
//
// Schedule: a to-do is shown in the calendar only with ShowInSchedule, and only when it has a date:
// the flag cannot be set on a to-do without dates, and clearing its last date clears the flag.
//
// Assignees: the assigned contacts' IDs (decimal texts, each once) and their names. Through a
// TToDoList they are read for the whole list at once, on first use. A change stamps the to-do and
// is written with it, touching only the assignment rows that changed (items/Assignees.h):
// assignments of contacts the connected user cannot see are kept.
//
// Repeating: the rule (RepeatInfo, made on first use) is keyed by the to-do itself. Completing a
// repeating to-do and storing it creates the next to-do of the series (CreateNextToDo) in the same
// transaction, unless its list blocks that (TToDoList::BlockRepeat, which the synchroniser sets:
// the other database holds its own next to-do already).
//
// A to-do of a list without a to-do list to go to (idList 0: the database has none) gets the
// database's default list when it is written, never earlier.
//
// Ownership: belongs to its list; owns its rule. Errors: EDatabaseError from the SQL (NOTODOLIST
// for a list that does not exist, NORIGHTS); EKivoError for an assignee that is not an ID. Setters
// of a network-read-only to-do change nothing. Thread: the list's TDB thread.

#include "items/TBaseTask.h"

#include <QStringList>
#include <memory>

namespace kivo {

class TToDoRepeatInfo;

class TToDo : public TBaseTask {
public:
    explicit TToDo(TBaseTaskList& list);
    ~TToDo() override;

    // ---- TKivoItem ----
    // Reads a row of the to-do load columns; the to-do counts as stored.
    void LoadFromQuery(TSQL& query) override;
    QString GetFullText() const override;
    // The to-do's row (DeclaredRow), in whatever list the to-do is.
    const ItemRow& Row() const override { return DeclaredRow(); }
    // Writes the to-do when it, its category, its reminders or its assignees changed (see the
    // header comment for the next to-do of a completed repeating one).
    void Store(bool InTransaction) override;

    // ---- TBaseTask ----
    // Neither date has a time of day.
    bool GetAllDay() const override;
    // 0 unless shown in the schedule; else the start, or the due time when there is no start.
    double GetCalendarStartTime() const override;
    // 0 unless shown in the schedule. With a due time: the due time itself when the to-do is not
    // all-day and the due time has a time of day or falls on another day than the start; else the
    // day after it. Without one: the day after the start day.
    double GetCalendarEndTime() const override;
    // Clearing the last date also clears ShowInSchedule.
    void SetStartTime(double value) override;
    void SetEndTime(double value) override;
    // Clamped to -1 … 100; reaching 100 marks the to-do completed since the last store.
    void SetCompletion(int value) override;
    // A to-do's days are its dates: nothing to adjust.
    void SetAllDay(bool) override {}
    // From a to-do: the list, the schedule flag, the outline state, the assignees and their
    // names, and with FullCopy the rule (a source without a rule drops this one's); then
    // TBaseTask::Assign.
    void Assign(const TBaseTask& task, bool FullCopy) override;

    // ---- Properties ----
    int32_t idList() const { return FidList; }
    void SetidList(int32_t value);
    bool ShowInSchedule() const { return FShowInSchedule; }
    void SetShowInSchedule(bool value);
    // The outline node is open (the connected user's own value; no stamp).
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value);

    // The assigned contacts' IDs and names ("Ann, Bob"); read for the whole list on first use.
    const QStringList& Assignees();
    QString AssignedNames();
    // Replaces the assignees (each ID once; EKivoError for an entry that is not an ID, before
    // anything changes). Stamps the to-do when the set changes.
    void SetAssignees(const QStringList& IDs);
    void AddAssignee(int64_t idContact);
    void RemoveAssignee(int64_t idContact);
    bool AssigneesChanged() const { return FAssigneesChanged; }
    bool AssigneesLoaded() const { return FAssigneesLoaded; }
    // Reads the assigned contacts' names again.
    void UpdateAssignedNames();
    // Takes the assignees read for it (TToDoList::LoadAssignees) as its stored state.
    void TakeLoadedAssignees(const QStringList& IDs, const QString& names);

    // The rule, made on first use (see TToDoRepeatInfo); `RepeatInfoIfCreated` does not make one.
    // The first use by a stored to-do of a to-do list reads the rules of every stored to-do of
    // the list in one query (TToDoList::LoadRules).
    TToDoRepeatInfo& RepeatInfo();
    TToDoRepeatInfo* RepeatInfoIfCreated() const { return FRepeatInfo.get(); }
    void FreeRepeatInfo();
    // Takes `rule`, read for it by TToDoList::LoadRules, unless it has one already; without a
    // rule (`rule` null) it has no rule row, and its rule is made without one when first asked for.
    void TakeLoadedRule(std::unique_ptr<TToDoRepeatInfo> rule);
    // Whether the to-do has a rule row in the database.
    bool IsRepeating();
    // Whether the to-do has a rule: one made or changed here with a start, or a rule row (as read
    // by its rule object, or asked of the database when it has none).
    bool HoldsRule();

    // Completion was set to 100 since the last store.
    bool CompletedChanged() const { return FCompletedChanged; }

    // The to-dos of the same list whose parent this to-do is, in list order.
    int ItemCount() const;
    TToDo* Items(int index) const;

    // Creates, stores and returns the next to-do of a completed repeating to-do (see the header
    // comment), or nothing when the series ends here; the store runs it. The caller holds write
    // transaction 1.
    TToDo* CreateNextToDo();

    // The declaration of to-do rows: the shared item columns, the list, those of TBaseTask, the
    // schedule flag, and the connected user's outline state and position.
    static const ItemRow& DeclaredRow();

protected:
    // Within one database the values move by field ID; a copy from another database takes none
    // here: the synchroniser sets them through its field records, so that a definition is never
    // taken over by name.
    void AssignFieldValues(const TBaseTask& task) override;
    bool HasKindChanges() const override;
    void StoreDependents(bool InTransaction) override;

private:
    // Reads the assignees through the list when they are not read yet.
    void EnsureAssignees();
    void ChangeAssignees(const QStringList& IDs);

    int32_t FidList = 0;
    bool FExpanded = true;
    bool FShowInSchedule = false;
    QStringList FAssignees;
    QStringList FLoadedAssignees;  // the rows as read or last written
    QString FAssignedNames;
    bool FAssigneesLoaded = false;
    bool FAssigneesChanged = false;
    bool FCompletedChanged = false;
    std::unique_ptr<TToDoRepeatInfo> FRepeatInfo;
    bool FNoRuleRow = false;  // read for the whole list: no rule row (FRepeatInfo not made yet)
};

}  // namespace kivo
