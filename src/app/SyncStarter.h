#pragma once
// Starting a run from the main window (the handler of its three sync buttons and the preview),
// kept apart from the widgets so that the window and the tests share it. The attempt itself is the
// sync session's (sync/SyncSession.h: both sides opened, one database named twice refused, the
// log, the status, the run or preview, both databases closed); what is the window's is here:
//  - each side is opened from its entries (the login, password and data password go into the
//    process-wide login state first); on failure `TDatabase.Open` has said why and the attempt
//    ends; on success the histories are updated, and a database restored from a backup is named
//    in the side's entries from then on;
//  - the progress window has no title;
//  - a run whose cancel button was pressed, even after its last step, counts as cancelled; the
//    outcome is told (caption text 83; text 1717 finished or 1719 cancelled), then the run summary
//    goes to the summary viewer.
// Every run is logged (sync/RunLog.h); the summary viewer learns the run's log, or why none was
// kept, from lastLogRun / lastLogProblem. A preview (`preview`) opens the databases the same way
// and runs PreviewSynchronization instead: nothing is written and nothing logged, no outcome
// message is shown, and the summary viewer gets the preview's summary with its items (lastItems).
// An error of a run is shown (caption text 80) in place of the outcome message; the summary of
// what was done before it follows. Nothing is written into a database before both are open, and
// both are closed before anything is shown after the run.
//
// Two sides naming one local file, or one database, are refused (caption text 80, text 5120).
//
// One attempt at a time: a call while one is going on (a second press reaching the window while
// the progress window processes events) is refused and returns at once.
//
// Secrets: the passwords put into the process-wide login state are cleared when the attempt ends.
// Main thread only.

#include "shell/Settings.h"
#include "sync/SyncDirection.h"
#include "sync/SyncJournal.h"
#include "sync/SyncOptions.h"
#include "sync/SyncSummary.h"

#include <functional>
#include <vector>

namespace kivo {

class SyncStarter {
public:
    using SummaryViewer = std::function<void(const TSyncSummary&)>;

    // `showSummary` is called after the outcome message of every run that started.
    explicit SyncStarter(SummaryViewer showSummary = {});

    bool running() const { return running_; }

    // Runs one attempt. `first` and `second` are the two sides' entries; a database restored
    // from a backup during the open is written back into them (its new file name). The histories
    // of `Settings()` receive each side that opened. Returns how the attempt ended: NotStarted when
    // a database did not open or an attempt was already going on.
    TSyncOutcome start(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                       const TSyncOptions& options);
    // The same as a preview: what the run would do, nothing written.
    TSyncOutcome preview(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                         const TSyncOptions& options);

    // The summary of the last run or preview that started.
    const TSyncSummary& lastSummary() const { return summary_; }
    // The items of the last preview (empty after a run).
    const std::vector<TJournalEntry>& lastItems() const { return items_; }
    // The run ID of the last run's log ("" when none was kept, and after a preview), and why no
    // log, or not the whole log, was kept.
    const QString& lastLogRun() const { return logRun_; }
    const QString& lastLogProblem() const { return logProblem_; }

    // The run options from the settings "SyncItems", "AllowDelete" and "IncludePrivate".
    static TSyncOptions optionsFromSettings();

private:
    TSyncOutcome attempt(TDatabaseSettings& first, TDatabaseSettings& second, TSyncDirection direction,
                         const TSyncOptions& options, bool preview);

    SummaryViewer showSummary_;
    TSyncSummary summary_;
    std::vector<TJournalEntry> items_;
    QString logRun_;
    QString logProblem_;
    bool running_ = false;
};

}  // namespace kivo
