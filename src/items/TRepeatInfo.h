#pragma once
// TRepeatInfo: the recurrence rule of a repeating task or to-do (TRepeatRule.h: the rule and its
// dates), stored as one row of "RepeatInfo" keyed by the ID of the item that owns the series.
//
// "Today" comes from the item model's clock (ItemTime.h); the work days of rtWorkDays from the
// "WorkDays" setting. Stored values: every rule field is written back as read, also a repeat type
// or end type this program does not know. A rule whose StartDate is 0 is never written.
//
// Ownership: belongs to its item (Parent, not owned); Load, StoreInfo, Store and Delete need the
// item and its list's database. Errors: EDatabaseError from the SQL, EKivoError for a rule
// without an item. A transaction started here is rolled back when a statement fails.
// Thread: the item's TDB thread.

#include "db/RowDeclaration.h"
#include "items/ItemTypes.h"
#include "items/TRepeatRule.h"

#include <QString>
#include <cstdint>

namespace kivo {

class TBaseTask;
class TDB;
class TSQL;

class TRepeatInfo : public TRepeatRule {
public:
    // OccurCount 10, then Reset (with StartDate 0). `parent` may be null for a rule that is only
    // computed, never loaded or stored.
    explicit TRepeatInfo(TBaseTask* parent);
    ~TRepeatInfo() override;
    TRepeatInfo(const TRepeatInfo&) = delete;
    TRepeatInfo& operator=(const TRepeatInfo&) = delete;

    // ---- Virtual operations ----
    // Deletes the rule row of the owning item (when it has an ID); StartDate := 0.
    virtual void Delete(bool InTransaction);
    // Reads the owning item's rule row; without a row StartDate := 0 and nothing else changes.
    virtual void Load();
    // StoreInfo in write transaction 1 (started and committed here unless InTransaction).
    virtual void Store(bool InTransaction);

    // Writes the rule row of the owning item (update, then insert when no row was touched) on
    // write transaction 1, which the caller holds. Nothing when StartDate is 0 or when the owner
    // may not own a rule (an occurrence of a task series).
    void StoreInfo();

    TBaseTask* Parent() const { return FParent; }

    // The declaration of the rows of "RepeatInfo": the rule's fields, keyed by the owning item
    // ("idTask", written only). Other programs read the same rows: the names are part of the
    // stored format.
    static const RowDeclaration<TRepeatInfo>& DeclaredRow();

protected:
    double RuleToday() const override;
    int RuleWorkDays() const override;
    // Whether the owning item may have a rule row of its own.
    virtual bool OwnerKeepsRule() const { return true; }

    // Reads the rule's columns (DeclaredRow's select list) from `firstColumn` on, and with
    // `seriesStart` the start of the series from the column after them; at the end of the rows
    // it marks the rule as not loaded. A series start that is NULL leaves the rule not loaded: a
    // rule without a start cannot place a date.
    void ReadRow(const TSQL& query, int firstColumn, bool seriesStart);
    // The database of the owning item; EKivoError without one.
    TDB& OwnerDB() const;
    int64_t OwnerID() const;

    TBaseTask* FParent;

private:
    RowNulls FRowNulls;  // the columns that were NULL when the rule was loaded
};

// Whether an item of the table of `kind` repeats: a task asks for its series master (its idParent,
// read from "TaskEditView"), a to-do for itself; the answer is whether that item has a rule row.
// The caller names the table: an ID written by another program may carry any kind in its top byte.
bool IsItemRepeating(TDB& db, TItemType kind, int64_t idItem);

}  // namespace kivo
