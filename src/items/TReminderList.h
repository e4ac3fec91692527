#pragma once
// TReminderList: all reminders of one item. When it changed as a list (entries cleared, deleted
// or removed) it is rewritten as a whole: every reminder row of the item is deleted and the
// remaining reminders inserted.
//
// Ownership: owns its reminders; the parent item is not owned. Errors: EDatabaseError.
// Thread: the parent item's TDB thread.

#include "items/OwningList.h"
#include "items/TReminder.h"

namespace kivo {

class TKivoItem;

class TReminderList : public OwningList<TReminder> {
public:
    explicit TReminderList(TKivoItem* parentItem);
    ~TReminderList();
    TReminderList(const TReminderList&) = delete;
    TReminderList& operator=(const TReminderList&) = delete;

    TKivoItem* ParentItem() const { return FParentItem; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    // A new reminder of the same parent, appended.
    TReminder* AddNew();
    // These (and Remove) mark the list modified (Clear only when it held something).
    void Clear() override;
    void Delete(int index) override;

    // Becomes a copy of `reminders` (through the reminders' setters); with FullCopy also Modified.
    void Assign(const TReminderList& reminders, bool FullCopy);
    // Moves every reminder by `delta` days.
    void ChangeTime(double delta);

    // Reads the parent item's reminders: with IncludeViewed every one (from ReminderFullView),
    // otherwise only those the user has not dismissed (ReminderActiveView).
    void Load(bool IncludeViewed);
    // Drops reminders without a time, rewrites the item's reminders when the list changed, and
    // stores each reminder. Transaction 1 is started and committed here unless InTransaction.
    void Store(bool InTransaction);

private:
    TKivoItem* FParentItem;
    bool FModified = false;
};

}  // namespace kivo
