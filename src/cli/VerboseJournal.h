#pragma once
// What "sync --verbose" prints: every entry of the run's journal as the run tells it (each write,
// and each write it skipped), one line each (JournalEntryText: kind, action, database, title and
// why; never a stored value); it listens to the session's journal (TSyncSession::setListener). The
// lines go to `stream`: standard output, or standard error when standard output is kept for one
// JSON object. Thread: the run's. Never throws from record.

#include "sync/SyncJournal.h"

#include <cstdio>

namespace kivo::cli {

class VerboseJournal final : public TSyncJournal {
public:
    explicit VerboseJournal(FILE* stream) : stream_(stream) {}

    void record(const TJournalEntry& entry) override;

private:
    FILE* stream_;
};

}  // namespace kivo::cli
