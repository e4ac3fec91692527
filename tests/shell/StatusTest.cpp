// The status procedures: one status per thread, only the main thread's shown, and the cancel flag.

#include "StatusRecorder.h"
#include "shell/Status.h"

#include <gtest/gtest.h>
#include <thread>

using namespace kivo;
using namespace kivo::test;
using Call = StatusRecorder::Call;

namespace {

// The status belongs to the thread and outlives a test, so TearDown hides it to keep it out of the
// next one. TearDown runs before the fixture's members are destroyed, so the recorder is still
// there to receive the call.
class StatusTest : public ::testing::Test {
protected:
    void TearDown() override { HideStatus(); }
    StatusRecorder recorder;
};

TEST_F(StatusTest, SetUpShowsOneWindowAndASecondSetUpOnlyUpdatesIt) {
    ShowStatus("Title", 3, true);
    ASSERT_EQ(recorder.count(Call::Shown), 1);
    EXPECT_TRUE(recorder.records().front().canCancel);
    EXPECT_EQ(recorder.records().front().status.Title, "Title");
    EXPECT_EQ(recorder.records().front().status.ProgressCount, 3);
    EXPECT_EQ(recorder.records().front().status.Text, "");

    // The second set-up replaces the title and text of the window already open. ShowStatusText
    // takes no number of steps, and ProgressCount becomes -1 instead of keeping the 3 from before.
    ShowStatusText("Other", "Working", false);
    EXPECT_EQ(recorder.count(Call::Shown), 1);
    EXPECT_EQ(recorder.last().Text, "Working");
    EXPECT_EQ(recorder.last().ProgressCount, -1);
    EXPECT_EQ(MainThreadStatus().Title, "Other");

    HideStatus();
    EXPECT_EQ(recorder.count(Call::Hidden), 1);
    EXPECT_FALSE(recorder.shown());
    // The status is gone with the window.
    EXPECT_EQ(MainThreadStatus().Title, "");
}

// HideStatus discards the cancel flag together with the status, so code that needs to know whether
// the user cancelled must ask before hiding.
TEST_F(StatusTest, CancelIsReadBeforeHidingAndGoneAfter) {
    EXPECT_FALSE(StatusCancel());  // no status at all
    ShowStatus("", 0, true);
    EXPECT_FALSE(StatusCancel());
    CancelBtnClick();
    EXPECT_TRUE(StatusCancel());
    HideStatus();
    EXPECT_FALSE(StatusCancel());
    // A new set-up starts uncancelled.
    ShowStatus("", 0, true);
    EXPECT_FALSE(StatusCancel());
}

TEST_F(StatusTest, StepsAndProgressFollowTheProcedures) {
    ShowStatus("", 0, true);
    // StatusText counts as a step of its own, while StatusProgressCount below sets the step back
    // to 0. StatusNextStep then moves to step 1 and resets the position to 0 of 1.
    StatusText("Contacts");
    EXPECT_EQ(MainThreadStatus().ProgressStep, 1);
    EXPECT_EQ(recorder.last().Text, "Contacts");

    StatusProgressCount(4);
    TStatus s = MainThreadStatus();
    EXPECT_EQ(s.ProgressCount, 4);
    EXPECT_EQ(s.ProgressStep, 0);
    EXPECT_EQ(recorder.last().ProgressCount, 4);

    StatusNextStep();
    s = MainThreadStatus();
    EXPECT_EQ(s.ProgressStep, 1);
    EXPECT_EQ(s.Pos, 0);
    EXPECT_EQ(s.Max, 1);

    // Earlier calls have already recorded changes, so the test compares with the count taken here
    // and not with a fixed number.
    const int before = recorder.count(Call::Changed);
    StatusProgress(5, 10);
    EXPECT_EQ(recorder.count(Call::Changed), before + 1);
    EXPECT_EQ(recorder.last().Pos, 5);
    EXPECT_EQ(recorder.last().Max, 10);
    // Progress lets the view see the cancel button.
    EXPECT_EQ(recorder.records().back().call, Call::ProcessEvents);
}

TEST_F(StatusTest, ProgressWithMaxZeroIsStoredButNotShown) {
    ShowStatus("", 2, true);
    StatusNextStep();
    StatusProgress(1, 2);
    const int changes = recorder.count(Call::Changed);
    const int processed = recorder.count(Call::ProcessEvents);
    // With Max 0 the stored status and the view drift apart: the status holds 7 of 0, the view
    // still shows 1. No events are processed either, so such a report gives the view no chance to
    // notice the cancel button.
    StatusProgress(7, 0);
    EXPECT_EQ(recorder.count(Call::Changed), changes);
    EXPECT_EQ(recorder.count(Call::ProcessEvents), processed);
    EXPECT_EQ(recorder.last().Pos, 1);  // the view still shows the last shown position
    const TStatus s = MainThreadStatus();
    EXPECT_EQ(s.Pos, 7);
    EXPECT_EQ(s.Max, 0);
}

TEST_F(StatusTest, RecorderPressesCancelAfterTheGivenNumberOfProgressReports) {
    recorder.cancelAfterProgressReports(3);
    ShowStatus("", 0, true);
    StatusText("Tasks");
    StatusProgressCount(1);
    StatusNextStep();
    int seen = 0;
    // The flag is tested before each item, so the item during which cancel is pressed is still
    // finished: the third report sets it, seen becomes 3, and the loop ends before item 4.
    for (int i = 1; i <= 10 && !StatusCancel(); ++i) {
        StatusProgress(i, 10);
        seen = i;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(recorder.progressReports(), 3);
}

TEST_F(StatusTest, RecorderCountsReportsAcrossSteps) {
    recorder.cancelAfterProgressReports(4);
    ShowStatus("", 0, true);
    StatusText("Notes");
    StatusProgressCount(3);
    int reports = 0;
    // With two items per step, step 1 makes reports 1 and 2 and step 2 makes reports 3 and 4. The
    // fourth presses cancel, which ends both loops, so step 3 does not start and ProgressStep
    // stays at 2.
    for (int step = 1; step <= 3 && !StatusCancel(); ++step) {
        StatusNextStep();
        for (int item = 1; item <= 2 && !StatusCancel(); ++item) {
            StatusProgress(item, 2);
            ++reports;
        }
    }
    EXPECT_EQ(reports, 4);
    EXPECT_TRUE(StatusCancel());
    EXPECT_EQ(MainThreadStatus().ProgressStep, 2);
}

TEST_F(StatusTest, OtherThreadsKeepTheirOwnStatusAndAreNeverShown) {
    ShowStatus("main", 0, true);
    const int callsBefore = int(recorder.records().size());
    // Both cancel results start as true, the opposite of what is expected, so the test also fails
    // if the worker does not set them.
    bool workerCancel = true;
    bool workerCancelAfterMainClick = true;
    bool statusOfWorkerSeenAsMain = false;
    std::thread worker([&] {
        ShowStatusText("worker", "indexing", true);
        StatusText("step");
        StatusProgressCount(5);
        StatusNextStep();
        StatusProgress(1, 2);
        workerCancel = StatusCancel();
        CancelBtnClick();  // the button belongs to the main thread's status
        workerCancelAfterMainClick = StatusCancel();
        statusOfWorkerSeenAsMain = MainThreadStatus().Title == "worker";
        HideStatus();
        // The status of a thread other than the main one stays, marked finished.
        EXPECT_FALSE(StatusCancel());
    });
    // The join must come before the checks, since the worker writes to these local variables
    // through references.
    worker.join();
    EXPECT_FALSE(workerCancel);
    EXPECT_FALSE(workerCancelAfterMainClick);
    EXPECT_FALSE(statusOfWorkerSeenAsMain);
    EXPECT_EQ(int(recorder.records().size()), callsBefore);  // the view saw nothing of the worker
    // The click made on the worker thread has reached the main thread's status, though the
    // worker's own flag stayed false.
    EXPECT_TRUE(StatusCancel());
    EXPECT_EQ(MainThreadStatus().Title, "main");
}

// Without a set-up the calls neither open a window nor create a status: ProgressCount stays 0
// although 3 was passed.
TEST_F(StatusTest, ThreadWithoutStatusChangesNothing) {
    StatusText("nobody");
    StatusProgressCount(3);
    StatusNextStep();
    StatusProgress(1, 2);
    EXPECT_EQ(recorder.count(Call::Shown), 0);
    EXPECT_EQ(recorder.count(Call::Changed), 0);
    EXPECT_FALSE(StatusCancel());
    EXPECT_EQ(MainThreadStatus().ProgressCount, 0);
}

// TearDown depends on this, because it calls HideStatus even after tests that have already hidden
// their status.
TEST_F(StatusTest, HideWithoutStatusIsHarmless) {
    HideStatus();
    EXPECT_EQ(recorder.count(Call::Hidden), 0);
}

}  // namespace
