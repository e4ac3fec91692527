// The preview: on a pair with a mixed history it writes nothing to either database (every table
// holds the same rows afterwards), whatever way it ends, and the run that follows does exactly
// what it showed: the same counts and the same items, in each direction.

#include "MixedHistory.h"
#include "RunFacts.h"
#include "ScriptedUserInterface.h"
#include "StatusRecorder.h"
#include "SyncTestDatabases.h"
#include "SyncTestOptions.h"
#include "db/DatabaseError.h"
#include "db/WriteFaults.h"
#include "items/ItemTime.h"
#include "items/TTask.h"
#include "items/TTaskList.h"
#include "shell/KivoError.h"
#include "shell/Status.h"
#include "sync/SyncJournal.h"
#include "sync/Synchronization.h"

using namespace kivo;
using namespace kivo::test;

class PreviewTest : public SyncTest {
protected:
    // A new pair of databases for each round of a test.
    void freshPair(const QString& round) {
        side1.close();
        side2.close();
        side1.descriptor = location().newDatabase("one-" + round + ".kivo");
        side2.descriptor = location().newDatabase("two-" + round + ".kivo");
        reopen();
    }
    TSyncOutcome preview(TSyncDirection direction, TSyncJournal* journal = nullptr,
                         TSyncOptions options = defaultOptions()) {
        return PreviewSynchronization(db1(), side1.rights, db2(), side2.rights, direction, options, previewed, journal);
    }
    TSyncSummary previewed;
};

TEST_P(PreviewTest, WritesNothingAndTheRunThenDoesWhatItShowed) {
    // A one-way run empties a side of its categories here: the run may do it without asking (the
    // preview shows it either way; a refused question is another test's).
    TSyncOptions options;
    options.ForceDelete = true;
    for (TSyncDirection direction : {dirBoth, dirTo2, dirTo1}) {
        SCOPED_TRACE(testing::Message() << "direction " << int(direction));
        freshPair(QString::number(direction));
        BuildMixedHistory(db1(), side1.rights, db2(), side2.rights);
        const QStringList before1 = StoredTables(db1());
        const QStringList before2 = StoredTables(db2());

        TJournalList shown;
        ASSERT_EQ(preview(direction, &shown, options), TSyncOutcome::Finished);
        EXPECT_TRUE(previewed.preview);
        EXPECT_TRUE(previewed.toJson()["preview"].toBool());
        EXPECT_EQ(StoredTables(db1()), before1);
        EXPECT_EQ(StoredTables(db2()), before2);
        EXPECT_FALSE(db1().InPreview() || db2().InPreview());

        TJournalList done;
        ASSERT_EQ(Synchronization(db1(), side1.rights, db2(), side2.rights, direction, options, summary, &done),
                  TSyncOutcome::Finished);
        EXPECT_FALSE(summary.preview);
        EXPECT_EQ(SummaryCounts(previewed), SummaryCounts(summary))
            << previewed.toText().join("\n").toStdString() << "\n---\n"
            << summary.toText().join("\n").toStdString();
        EXPECT_EQ(JournalFacts(shown.entries), JournalFacts(done.entries));
        EXPECT_NE(StoredTables(db2()), before2) << "the run wrote what the preview did not";

        // The history holds something of every sort: one-way runs mirror, both ways merge.
        const TSyncKindSummary& tasks = summary.kind(TSyncKindId::Tasks);
        const TSyncKindSummary& toDos = summary.kind(TSyncKindId::ToDos);
        EXPECT_EQ(tasks.conflicts, 1);
        EXPECT_EQ(toDos.conflicts, 1);
        EXPECT_EQ(summary.kind(TSyncKindId::Contacts).conflicts, 1);
        const TSyncSide target = direction == dirTo1 ? TSyncSide::DB1 : TSyncSide::DB2;
        EXPECT_GT(tasks.side(target).copied, 0);
        EXPECT_GT(tasks.side(target).deleted, 0);
        EXPECT_GT(toDos.findPart("todoLists")->side(TSyncSide::DB2).copied + toDos.side(target).copied, 0);
        if (direction == dirBoth) {
            EXPECT_GT(summary.kind(TSyncKindId::Users).side(TSyncSide::DB1).copied, 0);
            EXPECT_GT(summary.kind(TSyncKindId::Categories).side(TSyncSide::DB1).copied, 0);
            EXPECT_EQ(toDos.findPart("todoLists")->side(TSyncSide::DB2).copied, 1);
        }
    }
}

TEST_P(PreviewTest, APreviewThatFailsOrIsCancelledWritesNothingEither) {
    BuildMixedHistory(db1(), side1.rights, db2(), side2.rights);
    const QStringList before1 = StoredTables(db1());
    const QStringList before2 = StoredTables(db2());
    // Failures at points spread over the run, statements and commits alike.
    for (int failAt : {1, 5, 20, 60, 120}) {
        SCOPED_TRACE(testing::Message() << "write " << failAt);
        TCountingWriteFault fault(failAt);
        std::optional<TInstalledWriteFault> installed(fault);
        bool failed = false;
        try {
            preview(dirBoth);
        } catch (const EDatabaseError&) {
            failed = true;
        }
        installed.reset();
        EXPECT_EQ(failed, fault.fired());
        EXPECT_EQ(StoredTables(db1()), before1);
        EXPECT_EQ(StoredTables(db2()), before2);
        EXPECT_FALSE(db1().InPreview() || db2().InPreview());
    }
    // Cancelled in the middle.
    {
        StatusRecorder status;
        ShowStatus(QString(), 1, true);
        StatusNextStep();
        status.cancelAfterProgressReports(12);
        const TSyncOutcome outcome = preview(dirBoth);
        HideStatus();
        EXPECT_EQ(outcome, TSyncOutcome::Cancelled);
    }
    EXPECT_EQ(StoredTables(db1()), before1);
    EXPECT_EQ(StoredTables(db2()), before2);
    // The connections are as good as before: the real run works on them.
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).conflicts, 1);
}

// Byte copies of one database: the run gives DB1 a new ID, a preview of it must not, not even in
// the connection's memory.
TEST_P(PreviewTest, ThePreviewOfTwoCopiesKeepsTheirOneID) {
    const int32_t id = db1().idDB();
    Exec(db2(), QStringLiteral("update DBParams set ID=%1").arg(id));
    reopen();
    const QStringList before1 = StoredTables(db1());
    ASSERT_EQ(preview(dirBoth), TSyncOutcome::Finished);
    EXPECT_TRUE(previewed.sameDatabaseID);
    EXPECT_EQ(db1().idDB(), id);
    EXPECT_EQ(db2().idDB(), id);
    EXPECT_EQ(StoredTables(db1()), before1);
    ASSERT_EQ(sync(dirBoth), TSyncOutcome::Finished);
    EXPECT_NE(db1().idDB(), id);
    EXPECT_EQ(db1().idDB(), db1().ReadFieldAsInteger("select ID from DBParams"));
}

// A preview asks nobody: the deletions that the guard would ask about are shown, with a note that
// the run will ask; the run then does ask.
TEST_P(PreviewTest, TheMassDeletionGuardIsNotedNotAsked) {
    const TSyncOptions tasksOnly = OptionsFor({itTask});
    {
        const TScopedClock clock(45500);
        TTaskList tasks(db1(), side1.rights);
        for (const char* title : {"one", "two"}) {
            TTask* task = tasks.AddNew();
            task->SetAccess(kAllAccess);
            task->SetTitle(title);
        }
        tasks.Store(false);
    }
    {
        const TScopedClock clock(45501);
        ASSERT_EQ(sync(dirBoth, tasksOnly), TSyncOutcome::Finished);
    }
    Exec(db2(), "update Tasks set Status=1");  // both gone to the trash in DB2
    ScriptedUserInterface ui;                  // answers No
    TJournalList shown;
    ASSERT_EQ(preview(dirBoth, &shown, tasksOnly), TSyncOutcome::Finished);
    EXPECT_TRUE(ui.messages().isEmpty());
    const TSyncKindSummary& tasks = previewed.kind(TSyncKindId::Tasks);
    EXPECT_EQ(tasks.state, TSyncKindState::Done);
    EXPECT_EQ(tasks.note, "would delete all 2 deletable items of DB1; the run asks first");
    EXPECT_EQ(tasks.side(TSyncSide::DB1).deleted, 2);
    int deletions = 0;
    for (const TJournalEntry& entry : shown.entries)
        deletions += entry.action == TJournalAction::Delete && entry.cause == TJournalCause::DeletedThere;
    EXPECT_EQ(deletions, 2);

    ASSERT_EQ(sync(dirBoth, tasksOnly), TSyncOutcome::Finished);
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(summary.kind(TSyncKindId::Tasks).state, TSyncKindState::Refused);
}

KIVO_INSTANTIATE_BACKENDS(PreviewTest);
