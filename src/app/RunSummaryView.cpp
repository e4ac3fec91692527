/*
 * Turns a run's summary and a preview's journal entries into plain rows of text and lays them out
 * in a dialog. summaryRows and previewRows do the wording with the small helpers above them, so
 * the constructor mostly copies strings into cells. It reads the summary and the extras while it
 * builds the window; of the extras only the run's id is kept, for showLog to open the log later.
 * Preview and run share the headline and the first table. A preview then adds a table of items,
 * while a run may add a link to its log and a note about it.
 */
#include "app/RunSummaryView.h"

#include "app/AppTexts.h"
#include "app/RunLogView.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Used by sideCountsText and fillSkipped where nothing was counted. The total row's result does
// not use it and stays empty.
const QString kNothing = QStringLiteral("–");

// A carriage return inside a text becomes a space, so that the text fits a label, a header or a
// cell. PreviewColumns must not pass through here, because its carriage returns separate the
// column titles.
QString line(QString text) {
    return text.replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// The index is both the slot in `skipped` and the number of the sub-text in SummaryReasons, so the
// two must keep the same order. Counts of 2 at index 0 and 1 at index 3 give two parts joined by a
// comma, each a number followed by its reason.
QString skippedReasons(const TSyncSideCounts& counts) {
    QStringList parts;
    for (int i = 0; i < skipReasonCount; ++i)
        if (counts.skipped[i] > 0)
            parts << QStringLiteral("%1 %2").arg(counts.skipped[i]).arg(appSubText(LangText::SummaryReasons, i));
    return parts.join(QStringLiteral(", "));
}

// The cell adds both databases together, and the hint tells them apart. With 2 skipped in the
// first database and none in the second, the cell reads "2" and the hint has one line, for the
// first. With none in either, the hint is empty and the cell gets no tooltip.
void fillSkipped(TSummaryRow& row, const TSyncSideCounts& first, const TSyncSideCounts& second) {
    const int total = first.skippedTotal() + second.skippedTotal();
    row.skipped = total > 0 ? QString::number(total) : kNothing;
    QStringList hint;
    if (first.skippedTotal() > 0)
        hint << line(appText(LangText::SummaryFirst)) + QStringLiteral(": ") + skippedReasons(first);
    if (second.skippedTotal() > 0)
        hint << line(appText(LangText::SummarySecond)) + QStringLiteral(": ") + skippedReasons(second);
    row.skippedHint = hint.join(QLatin1Char('\n'));
}

// "Done, conflicts: 2": the pairs both databases had changed, where there were any.
QString withConflicts(const QString& result, int conflicts) {
    if (conflicts == 0)
        return result;
    // arg() works on the conflict text alone, before the two are joined, so a percent sign in the
    // result cannot be taken for a place marker.
    return result + QStringLiteral(", ") + line(appText(LangText::SummaryConflicts)).arg(conflicts);
}

// The same texts head the summary table's columns, so a preview item names its database just as
// the table above it does.
QString sideName(TSyncSide side) {
    return line(appText(side == TSyncSide::DB1 ? LangText::SummaryFirst : LangText::SummarySecond));
}

}  // namespace

QVector<TPreviewRow> previewRows(const std::vector<TJournalEntry>& items) {
    QVector<TPreviewRow> rows;
    for (const TJournalEntry& entry : items) {
        TPreviewRow row;
        row.kind = syncKindText(entry.kind);
        if (!entry.partName.isEmpty())
            row.kind += QStringLiteral(", ") + entry.partName;
        // A title with line breaks is put on one line, to keep the item's row low. The replacement
        // works on a copy and leaves the entry as it is.
        row.title = QString(entry.title).replace(QLatin1Char('\n'), QLatin1Char(' '));
        row.database = sideName(entry.side);
        // The numeric value of the action picks the sub-text, as do those of the reason and the
        // cause below. Reordering one of these enums means reordering its texts too.
        row.action = appSubText(LangText::PreviewActions, int(entry.action));
        if (entry.action == TJournalAction::Skip)
            row.action +=
                QStringLiteral(" (") + appSubText(LangText::SummaryReasons, int(entry.reason)) + QStringLiteral(")");
        row.why = appSubText(LangText::PreviewCauses, int(entry.cause));
        row.conflict = entry.conflict();
        rows.append(row);
    }
    return rows;
}

// A count of zero is left out, not shown as 0: copied 2, updated 0 and deleted 1 give the texts
// for new and deleted, joined by a comma. Skipped writes are not mentioned here; fillSkipped gives
// them their own column.
QString sideCountsText(const TSyncSideCounts& counts) {
    QStringList parts;
    if (counts.copied)
        parts << line(appText(LangText::SummaryNew)).arg(counts.copied);
    if (counts.updated)
        parts << line(appText(LangText::SummaryChanged)).arg(counts.updated);
    if (counts.deleted)
        parts << line(appText(LangText::SummaryDeleted)).arg(counts.deleted);
    return parts.isEmpty() ? kNothing : parts.join(QStringLiteral(", "));
}

QVector<TSummaryRow> summaryRows(const TSyncSummary& summary) {
    QVector<TSummaryRow> rows;
    for (const TSyncKindSummary& kind : summary.kinds()) {
        // Leaving here also passes over the kind's parts, so no part row can appear without the
        // row of its kind.
        if (kind.state == TSyncKindState::NotSelected)
            continue;
        const TSyncSideCounts& first = kind.side(TSyncSide::DB1);
        const TSyncSideCounts& second = kind.side(TSyncSide::DB2);
        TSummaryRow row;
        row.kind = syncKindText(kind.kind);
        row.first = sideCountsText(first);
        row.second = sideCountsText(second);
        fillSkipped(row, first, second);
        row.result = withConflicts(appSubText(LangText::SummaryStates, int(kind.state)), kind.conflicts);
        row.resultHint = kind.note;
        rows.append(row);
        // A kind's parts, indented under it, so that a refusal or a skip says which part it was.
        for (const TSyncPartSummary& part : kind.parts) {
            TSummaryRow partRow;
            partRow.kind = QStringLiteral("    ") + part.name;
            partRow.first = sideCountsText(part.side(TSyncSide::DB1));
            partRow.second = sideCountsText(part.side(TSyncSide::DB2));
            fillSkipped(partRow, part.side(TSyncSide::DB1), part.side(TSyncSide::DB2));
            partRow.result = withConflicts(appSubText(LangText::SummaryStates, int(part.state)), part.conflicts);
            partRow.resultHint = part.note;
            rows.append(partRow);
        }
    }
    // The totals are asked of the summary, not added up from the rows above, where parts stand
    // beside the kind they belong to. The total's result and result hint stay empty.
    TSummaryRow total;
    total.total = true;
    total.kind = line(appText(LangText::SummaryTotal));
    const TSyncSideCounts first = summary.total(TSyncSide::DB1);
    const TSyncSideCounts second = summary.total(TSyncSide::DB2);
    total.first = sideCountsText(first);
    total.second = sideCountsText(second);
    fillSkipped(total, first, second);
    rows.append(total);
    return rows;
}

QString summaryHeadline(const TSyncSummary& summary) {
    QString text;
    switch (summary.outcome) {
        case TSyncOutcome::Finished:
            text = line(GetLangStr(LangText::SyncFinished));
            break;
        case TSyncOutcome::Cancelled:
            text = line(GetLangStr(LangText::SyncCancelled));
            break;
        case TSyncOutcome::Failed:
            text = line(appText(LangText::SummaryError)).arg(summary.error);
            break;
        case TSyncOutcome::NotStarted:
            break;
    }
    if (summary.renewedDatabase) {
        // The reader sees the databases numbered 1 and 2. 3 - renewed is the other one: 1 gives 2,
        // and 2 gives 1.
        const int renewed = sideIndex(*summary.renewedDatabase) + 1;
        text += QLatin1Char('\n') + (summary.sameDatabaseID
                                         ? line(appText(LangText::SummarySameId)).arg(renewed)
                                         : line(appText(LangText::SummaryRenewedId)).arg(renewed).arg(3 - renewed));
    }
    return text;
}

RunSummaryView::RunSummaryView(const TSyncSummary& summary, const TSummaryExtras& extras, QWidget* parent)
    : QDialog(parent), logRun_(extras.logRun) {
    setObjectName(QStringLiteral("RunSummaryView"));
    setWindowTitle(line(appText(summary.preview ? LangText::PreviewTitle : LangText::SummaryTitle)));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QString headline = summaryHeadline(summary);
    // A preview starts with its own headline. A finished one shows nothing more, while another
    // outcome, such as a cancel or an error, follows on the next line.
    if (summary.preview)
        headline = line(appText(LangText::PreviewHeadline)) +
                   (summary.outcome == TSyncOutcome::Finished ? QString() : QLatin1Char('\n') + headline);
    headline_ = new QLabel(headline, this);
    headline_->setObjectName(QStringLiteral("HeadlineLab"));
    headline_->setWordWrap(true);
    QFont bold = headline_->font();
    bold.setBold(true);
    headline_->setFont(bold);

    const QVector<TSummaryRow> rows = summaryRows(summary);
    // The 5 belongs together with the header labels, the `cells` array and the column loop below.
    // Skipped and result must also stay at columns 3 and 4, where the tooltips are set.
    table_ = new QTableWidget(int(rows.size()), 5, this);
    table_->setObjectName(QStringLiteral("SummaryTable"));
    table_->setHorizontalHeaderLabels({line(appText(LangText::SummaryKind)), line(appText(LangText::SummaryFirst)),
                                       line(appText(LangText::SummarySecond)), line(appText(LangText::SummarySkipped)),
                                       line(appText(LangText::SummaryResult))});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    for (int r = 0; r < rows.size(); ++r) {
        const TSummaryRow& row = rows.at(r);
        const QString cells[] = {row.kind, row.first, row.second, row.skipped, row.result};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 3)
                item->setToolTip(row.skippedHint);
            if (c == 4)
                item->setToolTip(row.resultHint);
            if (c == 3)
                item->setTextAlignment(Qt::AlignCenter);
            if (row.total) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            // The table takes ownership of the item, so nothing here deletes it.
            table_->setItem(r, c, item);
        }
    }
    // The order counts: columns are fitted to their contents, then widened by 16 pixels for space
    // between them, and then the last one takes up the remaining width. Rows are fitted last,
    // because their height can depend on the column widths.
    table_->resizeColumnsToContents();
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, table_->columnWidth(c) + 16);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->resizeRowsToContents();

    // Tall enough for every row, so the table reads at a glance without scrolling.
    int height = table_->horizontalHeader()->height() + 2 * table_->frameWidth();
    for (int r = 0; r < table_->rowCount(); ++r)
        height += table_->rowHeight(r);
    int width = 2 * table_->frameWidth();
    for (int c = 0; c < table_->columnCount(); ++c)
        width += table_->columnWidth(c);
    // The measured size is a minimum with a limit: 700 pixels of columns and frame ask for 724,
    // but 1000 ask for 900. Past the limits the table scrolls.
    table_->setMinimumSize(qMin(width + 24, 900), qMin(height, 560));

    if (summary.preview) {
        const QVector<TPreviewRow> items = previewRows(extras.items);
        items_ = new QTableWidget(int(items.size()), 5, this);
        items_->setObjectName(QStringLiteral("ItemsTable"));
        // One text holds all the column titles, separated by carriage returns, so it is split as
        // it comes, without line().
        items_->setHorizontalHeaderLabels(appText(LangText::PreviewColumns).split(QLatin1Char('\r')));
        items_->verticalHeader()->hide();
        items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        items_->setSelectionBehavior(QAbstractItemView::SelectRows);
        items_->setAlternatingRowColors(true);
        items_->setShowGrid(false);
        for (int r = 0; r < items.size(); ++r) {
            const TPreviewRow& row = items.at(r);
            const QString cells[] = {row.kind, row.title, row.database, row.action, row.why};
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (row.conflict) {
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                items_->setItem(r, c, item);
            }
        }
        items_->resizeColumnsToContents();
        items_->horizontalHeader()->setStretchLastSection(true);
        // With no items the empty table still appears, at a smaller minimum height, and the note
        // explains it.
        items_->setMinimumHeight(items.isEmpty() ? 60 : 220);
        if (items.isEmpty())
            note_ = new QLabel(line(appText(LangText::PreviewNoItems)), this);
    } else if (!extras.logRun.isEmpty()) {
        // "log" is only a token, not an address to open: the label reports the activation through
        // linkActivated, and showLog does the rest. The text is escaped because it is placed
        // inside HTML.
        logLink_ = new QLabel(
            QStringLiteral("<a href=\"log\">%1</a>").arg(line(appText(LangText::SummaryOpenLog)).toHtmlEscaped()),
            this);
        logLink_->setObjectName(QStringLiteral("LogLink"));
        logLink_->setTextFormat(Qt::RichText);
        logLink_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(logLink_, &QLabel::linkActivated, this, [this] { showLog(); });
    }
    // Said once, here: the run went on without (all of) its log.
    if (!summary.preview && !extras.logProblem.isEmpty())
        note_ = new QLabel(line(appText(LangText::SummaryNoLog)).arg(extras.logProblem), this);
    // At most one note exists, since one kind needs a preview and the other a real run. Both get
    // the same name and wrapping here.
    if (note_) {
        note_->setObjectName(QStringLiteral("NoteLab"));
        note_->setWordWrap(true);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    if (const QString okText = line(GetLangStr(LangText::Ok)); !okText.isEmpty())
        ok->setText(okText);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headline_);
    layout->addWidget(table_, 1);
    // The items table, the link and the note are null where their case did not apply, so each is
    // tested before it is added.
    if (items_)
        layout->addWidget(items_, 1);
    if (logLink_)
        layout->addWidget(logLink_);
    if (note_)
        layout->addWidget(note_);
    layout->addWidget(buttons);
}

// Does nothing without a run id, so it can be called directly as well as from the link. exec()
// holds this call until the log window closes. The view is a local object and is gone on return,
// before its parent dialog.
void RunSummaryView::showLog() {
    if (logRun_.isEmpty())
        return;
    RunLogView view(logRun_, this);
    view.exec();
}

}  // namespace kivo
