/*
 * Loads, edits, copies and stores a single to-do, and makes its successor when a repeating one is
 * completed. Assignees and the repeat rule are read on first use, through the TToDoList where
 * possible, so that one query serves many to-dos; flags record what is already read. Setters only
 * change memory and set change flags, and Store turns those flags into rows inside one
 * transaction. SetCompletion, Store and CreateNextToDo form a chain: reaching 100 sets
 * FCompletedChanged, Store sees it and calls CreateNextToDo before the to-do's own row is written.
 */
#include "items/TToDo.h"

#include "db/OwnTransaction.h"
#include "db/TDB.h"
#include "db/TSQL.h"
#include "items/Assignees.h"
#include "items/ItemTime.h"
#include "items/TAttachmentList.h"
#include "items/TBaseTaskList.h"
#include "items/TCategory.h"
#include "items/TReminder.h"
#include "items/TReminderList.h"
#include "items/TTaskField.h"
#include "items/TToDoList.h"
#include "items/TToDoListInfoList.h"
#include "items/TToDoRepeatInfo.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <cmath>

namespace kivo {

namespace {

// Dates are day counts whose fraction is the time of day: 45000.0 has none, 45000.5 is noon. An
// unset date, 0, counts as having no time.
bool hasTimeOfDay(double value) {
    return value != std::floor(value);
}

double timeOfDay(double value) {
    return value - std::floor(value);
}

// Ordered by contact ID like the query for the whole list, so both ways of loading give the IDs
// and names in the same order.
const QString kNamesOfOneToDo = QStringLiteral(
    "select A.idContact,Subject from Assignees A left join ContactEditView C on "
    "A.idContact=C.idContact where A.idTask=:P0 and Status=0 order by A.idContact");

}  // namespace

TToDo::TToDo(TBaseTaskList& list) : TBaseTask(list, itToDo) {
    FAssigneesLoaded = true;  // a new to-do has no assignment rows
}

TToDo::~TToDo() = default;

// ---- Rows ----

void TToDo::LoadFromQuery(TSQL& query) {
    TBaseTask::LoadFromQuery(query);  // the declared row, change flags cleared
    FreeReminders();
    FRepeatInfo.reset();
    FCompletedChanged = false;
    FAssigneesChanged = false;
    // Clearing this flag makes the next use of the assignees read them again. The lists below are
    // emptied with it, so nothing of the previous row remains.
    FAssigneesLoaded = false;
    FAssignees.clear();
    FLoadedAssignees.clear();
    FAssignedNames.clear();
    FAttNamesLoaded = false;
    FIsStored = true;  // read from its table
}

const ItemRow& TToDo::DeclaredRow() {
    // Built once, on the first call, and shared by reference with each to-do and with TToDoList,
    // which passes it to SetRow.
    static const ItemRow row =
        DeclareRow(itToDo, QStringLiteral("ToDoUserDataView"),
                   {{ParentColumn(itToDo), ItemColumn::Int32("idList", &TToDo::FidList), CreatedColumn(),
                     LastChangedColumn(), EditorColumn(), TagsColumn()},
                    AccessColumns(),
                    SharedTaskColumns(),
                    {ItemColumn::Boolean("ShowInSch", &TToDo::FShowInSchedule),
                     ItemColumn::Boolean("Expanded", &TToDo::FExpanded, RowRole::UserData),
                     ItemColumn::Int16("ToDoIndex", &TToDo::FIndex, &TKivoItem::StoredIndex, RowRole::UserData)}});
    return row;
}

void TToDo::AssignFieldValues(const TBaseTask& task) {
    FDroppedFieldValues = 0;
    // Field values are keyed by field IDs, which mean something only within one database. Equal
    // values return here too, so that a copy which changes nothing does not stamp the to-do.
    if (&task.DB() != &DB() || task.FieldValues() == FFields)
        return;
    DoBeforeChange();
    FFields = task.FieldValues();
    MarkChanged();
}

bool TToDo::HasKindChanges() const {
    // Assignments live in rows of their own, so their flag has to be added to the changes the base
    // class knows.
    return TBaseTask::HasKindChanges() || FAssigneesChanged;
}

void TToDo::StoreDependents(bool InTransaction) {
    TBaseTask::StoreDependents(InTransaction);  // attachments, category flag, reminders
    if (FAssigneesChanged) {
        // Both the old and the new list are passed so that only the difference is written: with 1,
        // 2 loaded and 2, 3 set, only 1 and 3 are touched. The new list then becomes the baseline
        // for the next store.
        StoreAssignees(DB(), FidItem, FLoadedAssignees, FAssignees, /*InTransaction=*/true);
        FLoadedAssignees = FAssignees;
        FAssigneesChanged = false;
    }
}

void TToDo::Store(bool InTransaction) {
    if (!FModified && !FUserDataModified && !HasKindChanges())
        return;
    TOwnTransaction transaction(DB(), InTransaction);
    TToDo* next = nullptr;
    try {
        const TToDoList* toDoList = dynamic_cast<TToDoList*>(&List());
        if (FCompletedChanged && !(toDoList && toDoList->BlockRepeat)) {
            // A rule already in memory with a start date answers without a query; otherwise the
            // database is asked whether a rule row exists.
            if ((FRepeatInfo && FRepeatInfo->StartDate() > 1) || IsRepeating())
                next = CreateNextToDo();
        }
        // A category set since the load is a change of the to-do, stamped when it is written.
        if (FCategory->Modified())
            MarkChanged();
        // Only now that the to-do is written does a database without a to-do list get one.
        if (FModified && FidList == 0) {
            TToDoList* owner = dynamic_cast<TToDoList*>(&List());
            // The owning list remembers the default list it finds or makes, so the other to-dos
            // stored with it get the same one. A to-do in another kind of list asks for it
            // directly.
            FidList = owner ? owner->DefaultidListForWriting(/*InTransaction=*/true)
                            : GetDefaultToDoList(DB(), Rights(), /*InTransaction=*/true);
        }
        TBaseTask::Store(/*InTransaction=*/true);
        transaction.commit();
    } catch (...) {
        // Nothing of this store was written: the next to-do must not stay in the list as if it had
        // been, or a second store would make another one.
        if (next)
            List().Remove(next);
        // When CreateNextToDo itself fails, next is still null here, because that method removes
        // its own item before it rethrows.
        throw;
    }
    // Cleared only after the commit, so a failed store leaves the completion marked.
    FCompletedChanged = false;
}

// ---- Completing a repeating to-do ----

TToDo* TToDo::CreateNextToDo() {
    // Without a date there is nothing to count the next one from. This returns before the rule is
    // deleted, so an undated to-do keeps its rule row.
    if (FStartTime == 0 && FEndTime == 0)
        return nullptr;
    if (!FRepeatInfo) {
        FRepeatInfo = std::make_unique<TToDoRepeatInfo>(this);
        FRepeatInfo->Load();
    }
    TToDoRepeatInfo& rule = *FRepeatInfo;
    // Taken before the deletion, because the answer is needed after it. A start date of 0 means
    // there is no rule.
    const bool hadRule = rule.StartDate() != 0;
    // The completed to-do repeats no more; the rule, recomputed from its dates, passes on.
    rule.Delete(/*InTransaction=*/true);
    if (!hadRule) {
        FRepeatInfo.reset();
        return nullptr;
    }
    rule.MoveStartTo(FStartTime != 0 ? FStartTime : FEndTime);
    // The last to-do of its series, or a rule that places no further date.
    if (rule.OccurCount() <= 0 || rule.DateCount() < 2) {
        FRepeatInfo.reset();
        return nullptr;
    }

    TBaseTaskList& list = List();
    TToDo* next = static_cast<TToDo*>(list.AddNew(itToDo));
    try {
        // A copy without FullCopy does not bring the rule along, so it is assigned separately
        // below.
        next->Assign(*this, /*FullCopy=*/false);
        TToDoRepeatInfo& nextRule = next->RepeatInfo();
        nextRule.Assign(rule);
        next->FidParent = FidParent;

        // Index 1 is the second date of the series, which exists because DateCount was checked to
        // be at least 2. A regenerating rule replaces this day below.
        double nextDay = rule.GetDate(1);
        if (rule.Regenerate() > 0) {
            // A regenerating rule counts from the day of completion, not from the planned date.
            // The fraction is cut off because the time of day comes from the to-do's own start or
            // due time. With 2 units and completion on day 100.6, a daily rule gives day 102, a
            // weekly one day 114, and a yearly one 24 months after day 100.
            const double completedDay = std::floor(FCompleted != 0 ? FCompleted : NowDayCount());
            const int units = rule.Regenerate();
            switch (rule.RepeatType()) {
                case rtDaily:
                    nextDay = completedDay + units;
                    break;
                case rtMonthly1:
                case rtMonthly2:
                    nextDay = IncMonthDayCount(completedDay, units);
                    break;
                case rtYearly1:
                case rtYearly2:
                    nextDay = IncMonthDayCount(completedDay, 12 * units);
                    break;
                default:  // weekly and work days
                    nextDay = completedDay + 7.0 * units;
                    break;
            }
        }
        double shift = 0;
        // The start leads when there is one, and the due time keeps its distance from it. Start
        // 10.375 and due 10.5 with next day 17 give start 17.375, due 17.5 and a shift of 7. A
        // to-do without a due time stays without one.
        if (FStartTime != 0) {
            const double start = nextDay + timeOfDay(FStartTime);
            shift = start - FStartTime;
            next->FStartTime = start;
            next->FEndTime = FEndTime != 0 ? start + (FEndTime - FStartTime) : 0;
            nextRule.SetStartDate(start);
        } else {
            const double end = nextDay + timeOfDay(FEndTime);
            shift = end - FEndTime;
            next->FEndTime = end;
            nextRule.SetStartDate(end);
        }
        next->SetCompletion(-1);
        // The successor must not count as completed, or its own store below would create yet
        // another to-do.
        next->FCompletedChanged = false;

        // The reminders as stored: completing this to-do has dropped them from memory.
        TReminderList reminders(this);
        reminders.Load(/*IncludeViewed=*/true);
        if (reminders.Count() > 0) {
            TReminderList& own = next->Reminders();
            own.Assign(reminders, /*FullCopy=*/false);
            // Reminders move by the same distance as the date that leads the to-do, so each keeps
            // its lead time.
            own.ChangeTime(shift);
            own.SetModified(true);
        }

        if (rule.RepeatEndType() == retOccurrence)
            nextRule.SetOccurCount(int16_t(rule.OccurCount() - 1));
        // With a count of 3 the successor gets 2 and keeps a rule. With a count of 2 it gets 1, is
        // the last of the series and is stored without a rule.
        if (nextRule.OccurCount() < 2)
            next->FreeRepeatInfo();
        else
            nextRule.Store(/*InTransaction=*/true);

        next->Store(/*InTransaction=*/true);
        // The attachments go with the to-do that is still open.
        if (FAttachments) {
            // Pending attachment changes are written first, so that the update below finds their
            // rows under this to-do's ID and moves them too.
            FAttachments->Store(/*inTransaction=*/true);
            FAttachments.reset();
        }
        // Neither to-do may keep an attachment list in memory from before the move, since the rows
        // change their parent in the database only.
        next->FAttachments.reset();
        StatementHold move =
            DB().PrepareWriteSQL(1, QStringLiteral("update AttachmentEditView set idParent=:P0 where idParent=:P1"));
        move->SetInt64(0, next->FidItem);
        move->SetInt64(1, FidItem);
        move->ExecQuery();
    } catch (...) {
        list.Remove(next);  // not written: it must not stay behind as if it had been
        throw;
    }
    // The text of the attachment names follows the moved rows and is cleared on the completed
    // to-do.
    next->FAttachmentNames = FAttachmentNames;
    next->FAttNamesLoaded = FAttNamesLoaded;
    FAttachmentNames.clear();

    FRepeatInfo.reset();
    return next;
}

// ---- Setters ----

void TToDo::SetStartTime(double value) {
    // Tested here as well as in the other setters because the schedule flag is changed before the
    // base setter runs.
    if (NetworkReadOnly())
        return;
    if (value == 0 && FEndTime == 0)
        FShowInSchedule = false;
    TBaseTask::SetStartTime(value);
}

void TToDo::SetEndTime(double value) {
    if (NetworkReadOnly())
        return;
    if (value == 0 && FStartTime == 0)
        FShowInSchedule = false;
    TBaseTask::SetEndTime(value);
}

void TToDo::SetCompletion(int value) {
    if (NetworkReadOnly())
        return;
    // The stored value is compared rather than the argument, because the base setter clamps: 150
    // arrives as 100. Setting 100 on a to-do already at 100 does not mark it again, so it creates
    // no second successor.
    const int8_t before = FCompletion;
    TBaseTask::SetCompletion(value);
    if (FCompletion != before && FCompletion == 100)
        FCompletedChanged = true;
}

void TToDo::SetShowInSchedule(bool value) {
    if (value && FStartTime == 0 && FEndTime == 0)
        return;  // nothing to show
    ChangeContent(FShowInSchedule, value);
}

void TToDo::SetidList(int32_t value) {
    ChangeContent(FidList, value);
}

void TToDo::SetExpanded(bool value) {
    ChangeUserData(FExpanded, value);
}

// ---- Dates ----

bool TToDo::GetAllDay() const {
    return !hasTimeOfDay(FStartTime) && !hasTimeOfDay(FEndTime);
}

double TToDo::GetCalendarStartTime() const {
    if (!FShowInSchedule)
        return 0;
    return FStartTime != 0 ? FStartTime : FEndTime;
}

double TToDo::GetCalendarEndTime() const {
    if (!FShowInSchedule)
        return 0;
    if (FEndTime != 0) {
        // The result is an exclusive end. Start 100.0 and due 102.0 are all-day and give 103.
        // Start 100.375 and due 101.0 end at midnight of another day, so 101.0 itself is returned.
        // A due time of 100.5 is returned as it is.
        const bool otherDay = std::floor(FStartTime) != std::floor(FEndTime);
        if (!GetAllDay() && (hasTimeOfDay(FEndTime) || otherDay))
            return FEndTime;
        return FEndTime + 1;
    }
    return std::floor(FStartTime) + 1;
}

// ---- Assignees ----

void TToDo::EnsureAssignees() {
    if (FAssigneesLoaded)
        return;
    // The list reads assignees only for the to-dos it contains, so one that is not in it goes on
    // to its own query.
    if (TToDoList* toDoList = dynamic_cast<TToDoList*>(&List()); toDoList && toDoList->IndexOf(this) >= 0) {
        toDoList->LoadAssignees();
        if (FAssigneesLoaded)
            return;
    }
    UpdateAssignedNames();
}

void TToDo::UpdateAssignedNames() {
    QStringList ids;
    QStringList names;
    TSQL* query = DB().PrepareReadSQL(kNamesOfOneToDo);
    TSQLCloser closer(query);
    query->SetInt64(0, FidItem);
    query->ExecQuery();
    for (; !query->Eof(); query->Next()) {
        ids.append(QString::number(query->AsInt64(0)));
        names.append(query->AsUTF8String(1));
    }
    // With the assignees already read, only the names are refreshed. Replacing the IDs as well
    // would lose a change not yet stored.
    if (FAssigneesLoaded) {
        FAssignedNames = names.join(QStringLiteral(", "));
        return;
    }
    TakeLoadedAssignees(ids, names.join(QStringLiteral(", ")));
}

void TToDo::TakeLoadedAssignees(const QStringList& IDs, const QString& names) {
    // Both lists start out equal, so a later store compares against exactly what was read.
    FAssignees = IDs;
    FLoadedAssignees = IDs;
    FAssignedNames = names;
    FAssigneesLoaded = true;
    FAssigneesChanged = false;
}

const QStringList& TToDo::Assignees() {
    EnsureAssignees();
    return FAssignees;
}

QString TToDo::AssignedNames() {
    EnsureAssignees();
    return FAssignedNames;
}

void TToDo::ChangeAssignees(const QStringList& IDs) {
    if (NetworkReadOnly())
        return;
    // The stored assignees must be known before they are replaced, since the comparison here and
    // the difference written by the store both depend on them.
    EnsureAssignees();
    const QStringList unique = UniqueMemberIDs(IDs);  // refuses a bad entry before anything changes
    if (unique == FAssignees)
        return;
    DoBeforeChange();
    FAssignees = unique;
    FAssigneesChanged = true;
    // The row's change time must follow, so that the change is seen where the to-do is compared.
    MarkChanged();
}

void TToDo::SetAssignees(const QStringList& IDs) {
    ChangeAssignees(IDs);
}

void TToDo::AddAssignee(int64_t idContact) {
    EnsureAssignees();
    ChangeAssignees(FAssignees + QStringList{QString::number(idContact)});
}

void TToDo::RemoveAssignee(int64_t idContact) {
    EnsureAssignees();
    QStringList ids = FAssignees;
    ids.removeAll(QString::number(idContact));
    ChangeAssignees(ids);
}

// ---- Rule ----

TToDoRepeatInfo& TToDo::RepeatInfo() {
    // The list is asked only if it finds this very object under its ID. Otherwise its load could
    // not hand the rule to this to-do.
    if (!FRepeatInfo && FIsStored && !FNoRuleRow && List().FindItem(FidItem) == this) {
        // One query for the whole list instead of one per to-do.
        if (auto* toDos = dynamic_cast<TToDoList*>(&List()))
            toDos->LoadRules();
    }
    if (!FRepeatInfo) {
        FRepeatInfo = std::make_unique<TToDoRepeatInfo>(this);
        // The list load has found no row, so the rule is set up empty without another query. A
        // to-do that is not stored gets a new rule and no query either.
        if (FNoRuleRow)
            FRepeatInfo->LoadFrom(nullptr, 0);
        else if (FIsStored)
            FRepeatInfo->Load();
    }
    return *FRepeatInfo;
}

void TToDo::TakeLoadedRule(std::unique_ptr<TToDoRepeatInfo> rule) {
    // A rule already made wins, so references handed out by RepeatInfo stay valid and changes to
    // it are kept.
    if (FRepeatInfo)
        return;
    if (!rule)
        FNoRuleRow = true;
    else if (rule->Parent() == this)
        FRepeatInfo = std::move(rule);
}

bool TToDo::HoldsRule() {
    // The cheap answers come first: the rule in memory, then the known absence of a row, and only
    // then a query.
    if (FRepeatInfo)
        return FRepeatInfo->StartDate() != 0;
    if (FNoRuleRow)
        return false;
    return FIsStored && IsRepeating();
}

void TToDo::FreeRepeatInfo() {
    FRepeatInfo.reset();
    FNoRuleRow = false;
}

bool TToDo::IsRepeating() {
    return IsItemRepeating(DB(), itToDo, FidItem);
}

// ---- Tree ----

int TToDo::ItemCount() const {
    int count = 0;
    for (int i = 0; i < List().Count(); ++i)
        if (List().Get(i) != this && List().Get(i)->idParent() == FidItem)
            ++count;
    return count;
}

TToDo* TToDo::Items(int index) const {
    for (int i = 0; i < List().Count(); ++i) {
        TKivoItem* item = List().Get(i);
        // The index counts down on children only, because the earlier conditions stop the
        // evaluation for other items. With index 1 the first child lowers it to 0 and the second
        // is returned. An index past the last child gives null.
        if (item != this && item->idParent() == FidItem && index-- == 0)
            return dynamic_cast<TToDo*>(item);
    }
    return nullptr;
}

// ---- Copying ----

void TToDo::Assign(const TBaseTask& task, bool FullCopy) {
    if (NetworkReadOnly() && !FullCopy)
        return;
    const TToDo* source = dynamic_cast<const TToDo*>(&task);
    if (source) {
        SetidList(source->FidList);
        FShowInSchedule = source->FShowInSchedule;
        SetExpanded(source->FExpanded);
        // The source is const, but asking for its assignees may read them from the database first.
        TToDo& from = const_cast<TToDo&>(*source);
        ChangeAssignees(from.Assignees());
        // ChangeAssignees handles the IDs only, so the text of the names is copied beside them.
        FAssignedNames = from.FAssignedNames;
        if (!source->FRepeatInfo)
            FRepeatInfo.reset();
        else if (FullCopy)
            RepeatInfo().Assign(*source->FRepeatInfo);
    }
    TBaseTask::Assign(task, FullCopy);
    // A full copy takes over the source's pending state instead of the flag ChangeAssignees may
    // have set above.
    if (FullCopy && source)
        FAssigneesChanged = source->FAssigneesChanged;
}

// ---- Texts ----

QString TToDo::GetFullText() const {
    const auto dateTimeText = [](double value) {
        return DayCountToDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    };
    QStringList lines;
    const auto add = [&lines](int label, const QString& value) {
        lines.append(GetLangStr(label) + QStringLiteral(": ") + value);
    };
    if (FStartTime != 0)
        add(LangText::StartLabel, dateTimeText(FStartTime));
    // A due time equal to the start adds no line. Without a start, which is 0, a due time is
    // shown.
    if (FEndTime > FStartTime)
        add(LangText::DueLabel, dateTimeText(FEndTime));
    if (!FLocation.isEmpty())
        add(LangText::LocationLabel, FLocation);
    // The names are listed in the reverse order of the values: priority 3 takes entry 0 and
    // priority 1 takes entry 2.
    if (FPriority != 0)
        add(LangText::PriorityLabel, GetLangSubStr(LangText::PriorityNames, 3 - FPriority));
    if (FCompletion >= 0)
        add(LangText::CompletionLabel, QString::number(FCompletion) + QLatin1Char('%'));
    if (FCategory->idCategory() != 0)
        add(LangText::CategoryLabel, FCategory->Name());
    // Uses the names as they are in memory; this const method does not trigger their loading.
    if (!FAssignedNames.isEmpty())
        add(LangText::AssignedToLabel, FAssignedNames);
    QString text = FSubject + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
    if (!lines.isEmpty())
        text += QStringLiteral("\r\n");
    text = (text + FText).trimmed();
    const TTaskFieldList& fields = FieldList();
    for (int i = 0; i < fields.Count(); ++i) {
        const QString value = Field(i);
        if (fields.Get(i)->IsEnabled() && !value.isEmpty())
            text += QStringLiteral("\r\n") + fields.Get(i)->GetName() + QStringLiteral(": ") + value;
    }
    return text;
}

}  // namespace kivo
