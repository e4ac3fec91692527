#pragma once
// What two runs over equal pairs must agree on (a preview and the run after it, a run and its
// repetition on a copy): the journal's entries and the summary's counts, without what each run
// draws afresh (the IDs of new copies) and without the mark that tells a preview from a run.
//
// Plain functions, no database access. Thread: any.

#include "sync/RunLogFile.h"
#include "sync/SyncJournal.h"
#include "sync/SyncSummary.h"

#include <QJsonObject>
#include <QStringList>
#include <vector>

namespace kivo::test {

// One line per entry: kind and part, side, action, cause, skip reason, title, and the element's
// ID except for new copies.
QStringList JournalFacts(const std::vector<TJournalEntry>& entries);

// The summary as JSON without "preview".
QJsonObject SummaryCounts(const TSyncSummary& summary);

// The copies, updates and deletions of every kind on both sides of a summary as JSON (what
// "kivosync-cli sync --json" prints): 0 for a run that wrote nothing.
int WritesOfSummary(const QJsonObject& summary);

// The first write line of a run's log about the element titled `title` with `action` ("update",
// "delete", …) on `side` (1 or 2); nullptr when there is none.
const QJsonObject* LoggedWrite(const TRunLogRecord& log, const QString& title, const QString& action, int side);

}  // namespace kivo::test
