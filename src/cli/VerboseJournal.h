#pragma once
// What "sync --verbose" prints: every entry of the run's journal as the run tells it (each write,
// and each write it skipped), one line each on standard output (JournalEntryText: kind, action,
// database, title and why; never a stored value), passed on to the journal that keeps them (the
// run log, or the preview's list). Thread: the run's. Never throws from record.

#include "sync/SyncJournal.h"

namespace kivo::cli {

class VerboseJournal final : public TSyncJournal {
public:
    explicit VerboseJournal(TSyncJournal* next) : next_(next) {}

    bool wantsRows() const override { return next_ && next_->wantsRows(); }
    void record(const TJournalEntry& entry) override;

private:
    TSyncJournal* next_;
};

}  // namespace kivo::cli
