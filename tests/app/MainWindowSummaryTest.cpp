// The run summary shown after a run: which rows it has and what a person reads in them.

#include "MainWindowTestSupport.h"

#include "app/RunSummaryView.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>

using namespace kivo;
using namespace kivo::test;

namespace {

// Gives these tests a suite name of their own and takes its setup unchanged from
// MainWindowTestBase.
class RunSummaryTest : public MainWindowTestBase {};

// One summary that covers the different kinds of row: Users done without any change, Notes refused
// with a reason, Categories counted in the first database and Tasks in both, with skipped items.
TSyncSummary sampleSummary() {
    TSyncSummary summary;
    // Kinds that were not selected get no row. Starting with all of them switched off means that
    // just the four set below appear.
    for (const TSyncKindSummary& kind : summary.kinds())
        summary.kind(kind.kind).state = TSyncKindState::NotSelected;
    summary.outcome = TSyncOutcome::Finished;
    TSyncKindSummary& users = summary.kind(TSyncKindId::Users);
    users.state = TSyncKindState::Done;
    TSyncKindSummary& tasks = summary.kind(TSyncKindId::Tasks);
    tasks.state = TSyncKindState::Done;
    // The side is the database written to. Two copies and one update into DB2 become "2 new, 1
    // changed" in the second column.
    tasks.countCopied(TSyncSide::DB2);
    tasks.countCopied(TSyncSide::DB2);
    tasks.countUpdated(TSyncSide::DB2);
    tasks.countDeleted(TSyncSide::DB1);
    tasks.countSkipped(TSyncSide::DB1, TSkipReason::NoRight);
    tasks.countSkipped(TSyncSide::DB2, TSkipReason::ReadOnly);
    // Set after Tasks here but shown before it: the rows follow the run order, not the order of
    // these calls.
    TSyncKindSummary& notes = summary.kind(TSyncKindId::Notes);
    notes.state = TSyncKindState::Refused;
    notes.note = "would delete all 12 notes";
    summary.kind(TSyncKindId::Categories).state = TSyncKindState::Done;
    summary.kind(TSyncKindId::Categories).countCopied(TSyncSide::DB1);
    return summary;
}

TEST_F(RunSummaryTest, RowsShowChosenStepsWithCountsPerDatabaseAndATotal) {
    const QVector<TSummaryRow> rows = summaryRows(sampleSummary());
    ASSERT_EQ(rows.size(), 5);  // users, notes, categories, tasks, total – in run order
    EXPECT_EQ(rows[0].kind, "Users");
    // A dash stands for "nothing counted", so a step that ran without changes does not show zeros.
    EXPECT_EQ(rows[0].first, "–");
    EXPECT_EQ(rows[0].second, "–");
    EXPECT_EQ(rows[0].skipped, "–");
    EXPECT_EQ(rows[0].result, "Done");

    EXPECT_EQ(rows[1].kind, "Notes");
    EXPECT_EQ(rows[1].result, "Refused");
    EXPECT_EQ(rows[1].resultHint, "would delete all 12 notes");

    EXPECT_EQ(rows[2].kind, "Categories");
    EXPECT_EQ(rows[2].first, "1 new");

    EXPECT_EQ(rows[3].kind, "Tasks");
    EXPECT_EQ(rows[3].first, "1 deleted");
    EXPECT_EQ(rows[3].second, "2 new, 1 changed");
    EXPECT_EQ(rows[3].skipped, "2");
    // The cell shows the sum of both databases, 1 + 1 = 2, and the hint splits it by database and
    // reason.
    EXPECT_EQ(rows[3].skippedHint, "First database: 1 no right\nSecond database: 1 read-only");

    EXPECT_TRUE(rows[4].total);
    EXPECT_EQ(rows[4].kind, "Total");
    // The first database got one new category and lost one task, so the total joins counts from
    // two different rows.
    EXPECT_EQ(rows[4].first, "1 new, 1 deleted");
    EXPECT_EQ(rows[4].second, "2 new, 1 changed");
    EXPECT_EQ(rows[4].skipped, "2");
    EXPECT_EQ(rows[4].result, "");
}

TEST_F(RunSummaryTest, PartsOfAKindHaveRowsOfTheirOwnUnderIt) {
    TSyncSummary summary = sampleSummary();
    TSyncKindSummary& contacts = summary.kind(TSyncKindId::Contacts);
    contacts.state = TSyncKindState::Done;
    // A counter books under a named part of the kind passed to it, here contacts, so that kind
    // must outlive the counter.
    TSyncCounter fields(contacts, "contactFields", "Contact fields");
    fields.refuse("would delete all 3 deletable items of DB2; not confirmed");
    TSyncCounter groups(contacts, "groups", "Groups");
    groups.copied(TSyncSide::DB1);
    groups.skipped(TSyncSide::DB2, TSkipReason::Protected);
    const QVector<TSummaryRow> rows = summaryRows(summary);
    // The five rows of the sample plus Contacts and its two parts.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[1].kind, "Contacts");
    EXPECT_EQ(rows[1].first, "1 new");  // the kind's row counts its parts
    // trimmed() drops the indent that sets a part off from its kind, so the test does not depend
    // on its width.
    EXPECT_EQ(rows[2].kind.trimmed(), "Contact fields");
    EXPECT_EQ(rows[2].result, "Refused");
    EXPECT_EQ(rows[2].resultHint, "would delete all 3 deletable items of DB2; not confirmed");
    EXPECT_EQ(rows[3].kind.trimmed(), "Groups");
    EXPECT_EQ(rows[3].first, "1 new");
    EXPECT_EQ(rows[3].skippedHint, "Second database: 1 administrator or own login protected");
}

TEST_F(RunSummaryTest, HeadlineTellsTheOutcome) {
    TSyncSummary summary;
    summary.outcome = TSyncOutcome::Finished;
    EXPECT_EQ(summaryHeadline(summary), "Synchronization finished.");
    summary.outcome = TSyncOutcome::Cancelled;
    EXPECT_EQ(summaryHeadline(summary), "Synchronization cancelled.");
    summary.outcome = TSyncOutcome::Failed;
    summary.error = "lock conflict";
    EXPECT_EQ(summaryHeadline(summary), "The synchronization stopped with an error: lock conflict");
    // The error text from the failed case is still set. The exact beginning expected below shows
    // that it is not mentioned once the outcome is Finished.
    summary.outcome = TSyncOutcome::Finished;
    summary.sameDatabaseID = true;
    summary.renewedDatabase = TSyncSide::DB2;
    EXPECT_TRUE(summaryHeadline(summary).startsWith("Synchronization finished.\nBoth databases had the same identity"));
    EXPECT_TRUE(summaryHeadline(summary).contains("database 2 received a new identity"));
    // renewedDatabase stays DB2, so the flag alone switches the explanation from two equal
    // identities to a copy or older state.
    summary.sameDatabaseID = false;
    EXPECT_TRUE(
        summaryHeadline(summary).contains("Database 2 is a copy or an older state of the database that database 1"));
}

TEST_F(RunSummaryTest, ViewShowsTheRowsInATableThatFitsWithoutScrolling) {
    RunSummaryView view(sampleSummary());
    // Needed for the last check: the scroll bar of a view that was never shown counts as
    // invisible, so the check would pass whatever the table's size.
    view.show();
    QTableWidget* table = view.table();
    ASSERT_EQ(table->rowCount(), 5);
    ASSERT_EQ(table->columnCount(), 5);
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "First database");
    EXPECT_EQ(table->item(3, 2)->text(), "2 new, 1 changed");
    EXPECT_EQ(table->item(3, 3)->toolTip(), "First database: 1 no right\nSecond database: 1 read-only");
    // Row 4 is the total, which is set in bold.
    EXPECT_TRUE(table->item(4, 0)->font().bold());
    EXPECT_EQ(view.headline()->text(), "Synchronization finished.");
    EXPECT_FALSE(table->verticalScrollBar()->isVisible());
}

}  // namespace
