// The window's preview and run log: the Preview button's menu previews a run in each direction,
// shows what it would write without an outcome message and writes nothing; a real run keeps its
// log and the summary links to it; the summary dialog shows a preview's items, a kind's conflicts,
// the link to the log (which opens the log, readable) or why no log was kept.

#include "MainWindowTestSupport.h"
#include "app/DatabaseGroup.h"
#include "app/MainWindow.h"
#include "app/RunLogView.h"
#include "app/RunSummaryView.h"
#include "db/SessionState.h"
#include "db/TDB.h"
#include "shell/DataPaths.h"
#include "shell/LangStr.h"
#include "shell/LocaleId.h"
#include "shell/Settings.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "sync/RunLog.h"
#include "sync/RunLogFile.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

using namespace kivo;
using namespace kivo::test;

namespace {

// Each test starts with two new databases in a temporary folder, only the first of which holds a
// contact, and a window that already has both files chosen. A test can therefore trigger a preview
// or a run straight away.
class MainWindowPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, not to the test, so the former value is
        // kept here for TearDown to put back.
        previousState_ = qgetenv("XDG_STATE_HOME");
        // Run logs are kept below this folder. Pointing it at an empty temporary folder lets a
        // test expect ListRunLogs() to hold exactly its own logs, whatever the user's real state
        // folder contains.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state_.path()));
        // Settings and login state are process-wide, so values left by an earlier test would show
        // up here. window_ is a member and thus already constructed when these lines run.
        Settings() = TSettings();
        loginState() = TLoginState();
        InitLang(programDataFolder(), kEnglishUnitedStatesLocaleId);
        first_ = folder_.file("first.kivo");
        second_ = folder_.file("second.kivo");
        NewLocalDatabase(first_);
        NewLocalDatabase(second_);
        {
            TDB db;
            db.Open(first_);
            // Having Ann on one side only makes the directions tell apart: a run into the second
            // database copies her, a run into the first would delete her.
            db.ExecWriteSQL(1,
                            "insert into ContactEditView (idContact,Subject,FieldsData,ReadAccess,WriteAccess) values "
                            "(4242,'Ann','000000010003Ann',-1,-1)",
                            false);
            db.Close();
        }
        // The summaries are copied into a list, so a test can count and examine them once the
        // click or trigger has returned.
        window_.setSummaryViewer([this](const TSyncSummary& summary) { summaries_.push_back(summary); });
        // The side number completes the widget names: side 1 fills Local1RB, LocFile1CB and
        // LocPass1Ed. Renaming a widget in the window makes findChild return null here, and the
        // call through it would crash the test.
        for (auto [side, file] : {std::pair{1, first_}, {2, second_}}) {
            const QString n = QString::number(side);
            window_.findChild<QRadioButton*>("Local" + n + "RB")->click();
            window_.findChild<QComboBox*>("LocFile" + n + "CB")->setEditText(file);
            window_.findChild<QLineEdit*>("LocPass" + n + "Ed")->setText({});
        }
    }
    void TearDown() override { qputenv("XDG_STATE_HOME", previousState_); }

    TempFolder state_;
    QByteArray previousState_;
    TempFolder folder_;
    QString first_;
    QString second_;
    // Declared before window_, so the scripted interface exists before the window is built and
    // outlives it on destruction.
    ScriptedUserInterface ui_;
    MainWindow window_;
    std::vector<TSyncSummary> summaries_;
};

}  // namespace

// The three previews must come before the real run, because the zero counts checked after them
// hold only while nothing has been written. The real run then uses the same window and databases,
// which also shows that the previews left both usable.
TEST_F(MainWindowPreviewTest, ThePreviewShowsWhatTheRunWouldWriteAndWritesNothing) {
    QPushButton* preview = window_.previewButton();
    ASSERT_TRUE(preview->isEnabled());
    ASSERT_TRUE(preview->menu());
    EXPECT_EQ(withoutMnemonic(preview->text()), "Preview");
    EXPECT_EQ(preview->menu()->actions().size(), 3);
    EXPECT_EQ(window_.previewAction(dirTo2)->text(), "Only into the second database (>>)");

    // The passes are independent of their order: each preview has to leave the databases as they
    // were, so each one starts from Ann being in the first database only.
    for (TSyncDirection direction : {dirBoth, dirTo2, dirTo1}) {
        summaries_.clear();
        window_.previewAction(direction)->trigger();
        // This has to be an ASSERT, since the next line takes element 0 and the list may be empty
        // if the preview failed.
        ASSERT_EQ(summaries_.size(), 1u);
        const TSyncSummary& summary = summaries_[0];
        EXPECT_TRUE(summary.preview);
        EXPECT_EQ(summary.direction, direction);
        EXPECT_EQ(summary.outcome, TSyncOutcome::Finished);
        // With dirBoth and dirTo2 Ann is copied to the second database, which gives 1. With dirTo1
        // the first database follows the second, which has no contact, so the copy count is 0 and
        // the single item is her deletion.
        const int expected = direction == dirTo1 ? 0 : 1;
        EXPECT_EQ(summary.kind(TSyncKindId::Contacts).side(TSyncSide::DB2).copied, expected);
        const std::vector<TJournalEntry>& items = window_.starter().lastItems();
        ASSERT_EQ(items.size(), 1u) << "the copy, or the one-way deletion";
        EXPECT_EQ(items[0].title, "Ann");
        EXPECT_EQ(items[0].action, direction == dirTo1 ? TJournalAction::Delete : TJournalAction::Copy);
        EXPECT_TRUE(window_.starter().lastLogRun().isEmpty()) << "a preview keeps no log";
    }
    EXPECT_TRUE(ui_.messages().isEmpty()) << "a preview's summary says itself what it is";
    EXPECT_EQ(readInteger(second_, "select count(*) from Contacts"), 0);
    // The last preview listed Ann for deletion, so this would be 0 if that preview had touched the
    // first database.
    EXPECT_EQ(readInteger(first_, "select count(*) from Contacts where Status=0"), 1);
    // Counts cannot be negative, so a sum of 0 proves that neither database received a pairing
    // record.
    EXPECT_EQ(
        readInteger(first_, "select count(*) from SyncInfo") + readInteger(second_, "select count(*) from SyncInfo"),
        0);
    EXPECT_TRUE(ListRunLogs().isEmpty());
    EXPECT_TRUE(window_.syncButton()->isEnabled() && preview->isEnabled());

    // The run that follows is logged, and the summary viewer learns which log.
    summaries_.clear();
    // The reply is queued before the click, because the click returns only after the run and its
    // outcome message are over.
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    ASSERT_EQ(summaries_.size(), 1u);
    EXPECT_FALSE(summaries_[0].preview);
    // The items of the previews must not linger, or the summary of a real run would show what an
    // earlier preview had planned.
    EXPECT_TRUE(window_.starter().lastItems().empty());
    const QString run = window_.starter().lastLogRun();
    // Exactly one log exists and it is the one the starter names: the previews added none and the
    // run added one.
    EXPECT_EQ(ListRunLogs(), QStringList{run});
    EXPECT_TRUE(window_.starter().lastLogProblem().isEmpty());
    QString problem;
    const std::optional<TRunLogRecord> log = ReadRunLog(run, problem);
    // Stops the test before the empty optional is dereferenced below, and prints the reason that
    // ReadRunLog left in problem.
    ASSERT_TRUE(log) << problem.toStdString();
    EXPECT_EQ(log->database(1).value("database").toString(), first_);
    EXPECT_EQ(log->outcome(), "finished");
    EXPECT_EQ(readInteger(second_, "select count(*) from Contacts"), 1);
}

TEST_F(MainWindowPreviewTest, ARunWhoseLogCannotBeKeptSaysWhyInTheSummary) {
    // A regular file stands where the state folder should be. No folder can be made below a file,
    // so keeping the log fails regardless of the permissions of the user running the test.
    QFile blocker(state_.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the folder set in SetUp. TearDown restores the value from before the test, so
    // nothing has to be undone here.
    qputenv("XDG_STATE_HOME", QFile::encodeName(blocker.fileName()));
    ui_.answerMessage(MessageResult::Ok);
    window_.syncButton()->click();
    ASSERT_EQ(summaries_.size(), 1u);
    EXPECT_EQ(summaries_[0].outcome, TSyncOutcome::Finished);
    EXPECT_TRUE(window_.starter().lastLogRun().isEmpty());
    // A run fills one of the two: the log's id when it was kept, as in the test above, or the
    // reason when it was not.
    EXPECT_FALSE(window_.starter().lastLogProblem().isEmpty());
    EXPECT_EQ(readInteger(second_, "select count(*) from Contacts"), 1) << "the run ran";
    EXPECT_EQ(ui_.messages().size(), 1) << "one outcome message; the log's trouble is told in the summary";
}

// The summary and its extras are built by hand and no run takes place. The same summary is shown
// four times, with the preview flag and the extras deciding which parts the dialog has.
TEST_F(MainWindowPreviewTest, TheSummaryShowsItemsConflictsAndTheLog) {
    TSyncSummary summary;
    // Kinds that were not selected get no row, so after this loop Tasks is the only kind shown and
    // its row has index 0.
    for (const TSyncKindSummary& kind : summary.kinds())
        summary.kind(kind.kind).state = TSyncKindState::NotSelected;
    summary.outcome = TSyncOutcome::Finished;
    TSyncKindSummary& tasks = summary.kind(TSyncKindId::Tasks);
    tasks.state = TSyncKindState::Done;
    tasks.countUpdated(TSyncSide::DB1);
    tasks.countConflict();
    EXPECT_EQ(summaryRows(summary)[0].result, "Done, conflicts: 1");

    // A preview: its items, the conflict in bold.
    summary.preview = true;
    TSummaryExtras extras;
    // One entry serves for both items, since push_back stores a copy. The second item must set its
    // cause anew, otherwise it would count as a conflict too and be bold.
    TJournalEntry entry;
    entry.kind = TSyncKindId::Tasks;
    entry.side = TSyncSide::DB1;
    entry.action = TJournalAction::Update;
    entry.cause = TJournalCause::Conflict;
    entry.title = "Dentist";
    extras.items.push_back(entry);
    entry.action = TJournalAction::Skip;
    entry.cause = TJournalCause::New;
    entry.reason = TSkipReason::ReadOnly;
    entry.side = TSyncSide::DB2;
    entry.title = "Plumber";
    extras.items.push_back(entry);
    {
        RunSummaryView view(summary, extras);
        EXPECT_EQ(view.windowTitle(), "Synchronization preview");
        EXPECT_TRUE(view.headline()->text().startsWith("Preview: nothing was written."))
            << view.headline()->text().toStdString();
        ASSERT_TRUE(view.itemsTable());
        ASSERT_EQ(view.itemsTable()->rowCount(), 2);
        EXPECT_EQ(view.itemsTable()->item(0, 1)->text(), "Dentist");
        EXPECT_EQ(view.itemsTable()->item(0, 2)->text(), "First database");
        EXPECT_EQ(view.itemsTable()->item(0, 3)->text(), "update");
        // The update goes into DB1, so the winning change is the one from DB2, which the text
        // calls the other one's.
        EXPECT_EQ(view.itemsTable()->item(0, 4)->text(), "both databases changed it; the other one's change wins");
        EXPECT_TRUE(view.itemsTable()->item(0, 0)->font().bold());
        EXPECT_EQ(view.itemsTable()->item(1, 3)->text(), "skipped (read-only)");
        EXPECT_FALSE(view.itemsTable()->item(1, 0)->font().bold());
        EXPECT_FALSE(view.logLink());
    }
    {
        // The summary still counts one updated task, yet the note says nothing would be written:
        // it depends on the list of items, not on the counts.
        RunSummaryView empty(summary, TSummaryExtras{});
        ASSERT_TRUE(empty.note());
        EXPECT_EQ(empty.note()->text(), "Nothing would be written.");
    }

    // A run: the link to its log opens the log, readable.
    summary.preview = false;
    TRunLog::Database one{first_, 1, false};
    TRunLog::Database two{second_, 2, false};
    TRunLog log(one, two, dirBoth, TSyncOptions());
    // The log has to be finished before the link is followed, because the text read below must
    // already contain the closing summary line.
    log.finish(summary);
    extras = TSummaryExtras{};
    extras.logRun = log.runId();
    RunSummaryView view(summary, extras);
    EXPECT_FALSE(view.itemsTable());
    ASSERT_TRUE(view.logLink());
    EXPECT_TRUE(view.logLink()->text().contains("Show the log of this run"));
    QString shown;
    // Following the link opens the log dialog, which holds up the emit until it is closed. The
    // timer is therefore set beforehand: it fires in the dialog's own event loop, reads the text
    // and closes the dialog. Set after the emit, it would never be reached.
    QTimer::singleShot(0, [&] {
        if (auto* logView = view.findChild<RunLogView*>()) {
            shown = logView->text()->toPlainText();
            logView->accept();
        }
    });
    // The signal is emitted directly instead of simulating a mouse click on the link text. When it
    // returns, the dialog has been closed and shown is filled.
    emit view.logLink()->linkActivated("log");
    EXPECT_TRUE(shown.startsWith("Run " + log.runId())) << shown.toStdString();
    EXPECT_TRUE(shown.contains("DB1: " + first_));
    EXPECT_TRUE(shown.contains("Summary: finished"));

    // A run without a log says why.
    extras = TSummaryExtras{};
    // logRun is empty in these extras, so there is nothing to link to and the note takes the place
    // of the link.
    extras.logProblem = "/nowhere cannot be made";
    RunSummaryView noLog(summary, extras);
    EXPECT_FALSE(noLog.logLink());
    ASSERT_TRUE(noLog.note());
    EXPECT_EQ(noLog.note()->text(), "No log was kept for this run: /nowhere cannot be made");
}
