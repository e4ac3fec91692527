#pragma once
// What "sync --verbose" prints: every entry of the run's journal as the run tells it (each write,
// and each write it skipped), one line each (JournalEntryText: kind, action, database, title and
// why; never a stored value), passed on to the journal that keeps them (the run log, or the
// preview's list). The lines go to `stream`: standard output, or standard error when standard
// output is kept for one JSON object. Thread: the run's. Never throws from record.

#include "sync/SyncJournal.h"

#include <cstdio>

namespace kivo::cli {

class VerboseJournal final : public TSyncJournal {
public:
    VerboseJournal(TSyncJournal* next, FILE* stream) : next_(next), stream_(stream) {}

    bool wantsRows() const override { return next_ && next_->wantsRows(); }
    void record(const TJournalEntry& entry) override;

private:
    TSyncJournal* next_;
    FILE* stream_;
};

}  // namespace kivo::cli
