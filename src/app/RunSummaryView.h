#pragma once
// The run summary shown after the outcome message: one row per step of the run that was chosen,
// with what was written into each database, what was skipped and how the step ended, and a total
// row. The rows are built by `summaryRows` (plain data, testable without a window); the dialog
// only shows them. Main thread only.

#include "sync/SyncSummary.h"

#include <QDialog>
#include <QString>
#include <QVector>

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

// The rows for every step that was chosen (steps whose kind was not chosen are left out), then
// the total row.
QVector<TSummaryRow> summaryRows(const TSyncSummary& summary);
// What one database received, e.g. "2 new, 1 changed, 1 deleted"; "–" for nothing.
QString sideCountsText(const TSyncSideCounts& counts);
// The line above the table: finished, cancelled, or stopped with the error.
QString summaryHeadline(const TSyncSummary& summary);

class RunSummaryView : public QDialog {
    Q_OBJECT
public:
    explicit RunSummaryView(const TSyncSummary& summary, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QLabel* headline() const { return headline_; }

private:
    QLabel* headline_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace kivo
