#pragma once
// The run summary shown after the outcome message: one row per step of the run that was chosen,
// with what was written into each database, what was skipped, how the step ended and how many
// conflicts it met, and a total row. The rows are built by `summaryRows` (plain data, testable
// without a window); the dialog only shows them.
//
// After a run, a link below the table opens the run's log (RunLogView), or a line says why no log
// was kept. After a preview the dialog is titled so, says that nothing was written, and lists
// the items the run would write (`previewRows`): what, which database, what would happen and why
// (for a conflict: that the other database's change wins).
//
// Main thread only.

#include "sync/SyncJournal.h"
#include "sync/SyncSummary.h"

#include <QDialog>
#include <QString>
#include <QVector>
#include <vector>

class QLabel;
class QTableWidget;

namespace kivo {

struct TSummaryRow {
    QString kind;         // the step, or the total
    QString first;        // what was written into the first database ("2 new, 1 deleted"), "–" for nothing
    QString second;       // the same for the second database
    QString skipped;      // number of writes that did not happen, "–" for none
    QString skippedHint;  // why, per database
    QString result;       // how the step ended (empty for the total)
    QString resultHint;   // the reason of a refused or failed step
    bool total = false;
};

// One item of a preview.
struct TPreviewRow {
    QString kind;  // the step, with its part
    QString title;
    QString database;  // "First database" or "Second database": the one written
    QString action;    // "update", "new copy", …, with the reason of a skip
    QString why;       // what makes the run write it
    bool conflict = false;
};

// What the dialog shows besides the summary.
struct TSummaryExtras {
    std::vector<TJournalEntry> items;  // a preview's items
    QString logRun;                    // the run's log, when one was kept
    QString logProblem;                // why no log, or not the whole log, was kept
};

// The rows for every step that was chosen (steps whose kind was not chosen are left out), then
// the total row.
QVector<TSummaryRow> summaryRows(const TSyncSummary& summary);
// The preview's items as rows, in the order the run would write them.
QVector<TPreviewRow> previewRows(const std::vector<TJournalEntry>& items);
// What one database received, e.g. "2 new, 1 changed, 1 deleted"; "–" for nothing.
QString sideCountsText(const TSyncSideCounts& counts);
// The line above the table: finished, cancelled, or stopped with the error.
QString summaryHeadline(const TSyncSummary& summary);

class RunSummaryView : public QDialog {
    Q_OBJECT
public:
    explicit RunSummaryView(const TSyncSummary& summary, const TSummaryExtras& extras = {}, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLabel* headline() const { return headline_; }
    // The preview's items (nullptr after a run).
    QTableWidget* itemsTable() const { return items_; }
    // The link to the run's log (nullptr when none was kept, and in a preview).
    QLabel* logLink() const { return logLink_; }
    // The line that says why no log (or not the whole log) was kept, or that a preview would
    // write nothing (nullptr when there is nothing to say).
    QLabel* note() const { return note_; }
    // Opens the run's log in a window of its own (what the link does).
    void showLog();

private:
    QLabel* headline_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* items_ = nullptr;
    QLabel* logLink_ = nullptr;
    QLabel* note_ = nullptr;
    QString logRun_;
};

}  // namespace kivo
