// The progress window as the view of the main thread's status.

#include "app/StatusForm.h"
#include "app/StatusWindow.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"
#include "shell/Status.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

using namespace kivo;

namespace {

// Calls the global status functions and checks through view_.form() what the registered view makes
// of them: window, texts, bar and cancel flag. Settings, language and view are process-wide state,
// so SetUp puts them in place before each test and TearDown takes the view away again. The form
// exists only between ShowStatus and HideStatus, which is why tests fetch it after showing.
class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings() = TSettings();
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        // The cancel button's text is compared with string 11, and without loaded strings two
        // empty texts would match.
        ASSERT_FALSE(GetLangStr(11).isEmpty());
        setStatusView(&view_);
        mainWindow_.show();
    }
    // A test may end with the status still shown, so it is hidden while the view is still
    // registered. The pointer is then cleared because view_ dies with the fixture.
    void TearDown() override {
        HideStatus();
        setStatusView(nullptr);
    }

    StatusWindow view_;
    QMainWindow mainWindow_;
};

TEST_F(StatusWindowTest, DisablesTheOtherWindowsWhileShown) {
    ShowStatus("Sync", 3, true);
    ASSERT_NE(view_.form(), nullptr);
    EXPECT_TRUE(view_.form()->isVisible());
    EXPECT_TRUE(view_.form()->isEnabled());
    EXPECT_FALSE(mainWindow_.isEnabled());
    EXPECT_EQ(view_.form()->windowTitle(), "Sync");

    ShowStatus("Again", 3, true);  // a second set-up makes no second window
    const QWidgetList windows = QApplication::topLevelWidgets();
    // topLevelWidgets() also returns hidden widgets, hence the visibility check in the count.
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return qobject_cast<StatusForm*>(w) && w->isVisible(); }),
              1);

    HideStatus();
    EXPECT_EQ(view_.form(), nullptr);
    EXPECT_TRUE(mainWindow_.isEnabled());
}

TEST_F(StatusWindowTest, TheBarSpansTheStepsAndFollowsProgress) {
    ShowStatus("", 0, true);
    StatusForm* form = view_.form();
    ASSERT_NE(form, nullptr);
    // isVisibleTo() asks for the bar's own hidden state, whether or not the form itself is on
    // screen.
    EXPECT_FALSE(form->progressBar()->isVisibleTo(form));  // no steps, no bar
    EXPECT_EQ(form->windowTitle(), QApplication::applicationDisplayName());

    StatusText("Synchronizing contacts...");
    EXPECT_EQ(form->statusLabel()->text(), "Synchronizing contacts...");
    StatusProgressCount(4);
    EXPECT_TRUE(form->progressBar()->isVisibleTo(form));
    // Each step is worth 100 units, so 4 steps give 400.
    EXPECT_EQ(form->progressBar()->maximum(), 400);
    EXPECT_EQ(form->progressBar()->value(), 0);

    // Steps count from 1: after two calls the second step is current and covers 100 to 200.
    StatusNextStep();
    StatusNextStep();
    StatusProgress(1, 4);  // (1/4 + 2 - 1) * 100
    EXPECT_EQ(form->progressBar()->value(), 125);
    StatusProgress(3, 0);  // stored, the bar stays
    EXPECT_EQ(form->progressBar()->value(), 125);
    StatusProgress(2, 3);  // 166.67 rounds to 167
    EXPECT_EQ(form->progressBar()->value(), 167);
}

TEST_F(StatusWindowTest, CancelButtonSetsTheMainThreadsCancel) {
    ShowStatus("", 2, true);
    StatusForm* form = view_.form();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->cancelButton()->isVisibleTo(form));
    EXPECT_EQ(form->cancelButton()->text(), GetLangStr(11));
    EXPECT_FALSE(StatusCancel());
    // click() runs the connected slots directly, so no event loop is needed before the flag is
    // read.
    form->cancelButton()->click();
    EXPECT_TRUE(StatusCancel());
}

TEST_F(StatusWindowTest, WithoutCancelTheWindowCannotBeClosed) {
    ShowStatusText("", "Restoring", false);
    StatusForm* form = view_.form();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cancelButton()->isVisibleTo(form));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->height(), 72);  // text only

    form->close();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
    // Handles events still queued, so that a delayed close would show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(StatusCancel());
    EXPECT_EQ(form->statusLabel()->text(), "Restoring");
}

TEST_F(StatusWindowTest, ClosingACancellableWindowCancels) {
    ShowStatus("", 1, true);
    StatusForm* form = view_.form();
    ASSERT_NE(form, nullptr);
    form->close();
    // The close request only raises the cancel flag; the window stays until HideStatus.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(StatusCancel());
}

}  // namespace
