#pragma once
// A StatusView for tests: records every call the status procedures make on the main thread's
// view, and can press the cancel button once a number of progress reports has been seen, the way
// a user would during a long loop.
//
// Installs itself on construction and uninstalls on destruction. Main thread only.

#include "shell/Status.h"

#include <QStringList>
#include <QVector>
#include <functional>

namespace kivo::test {

class StatusRecorder final : public StatusView {
public:
    enum class Call { Shown, Changed, Hidden, ProcessEvents };
    struct Record {
        Call call;
        TStatus status;          // the status passed (empty for Hidden and ProcessEvents)
        bool canCancel = false;  // for Shown
    };

    StatusRecorder();
    ~StatusRecorder() override;
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    // Presses cancel (CancelBtnClick) while processing events after the n-th progress report.
    // The view is not told which procedure changed the status, so it tells them apart by the
    // change: StatusText sets the text and moves the step on without touching the position,
    // StatusProgressCount changes the count or puts the step back to 0, and anything else is a
    // progress report. (A report right after StatusNextStep that repeats the previous position
    // exactly looks like StatusText and is not counted.) 0 switches it off.
    void cancelAfterProgressReports(int n) { cancelAfter_ = n; }
    // Presses cancel, the same way, after the first progress report during which `when` holds
    // (asked at every progress report; an empty function switches it off).
    void cancelWhen(std::function<bool()> when) { cancelWhen_ = std::move(when); }

    const QVector<Record>& records() const { return records_; }
    int count(Call call) const;
    int progressReports() const { return progressReports_; }
    // The texts shown, in order, without repeats in a row.
    QStringList texts() const;
    // Whether a view is currently shown (Shown seen and no Hidden since).
    bool shown() const { return shown_; }
    // The last status passed to the view.
    const TStatus& last() const { return last_; }
    void clear();

    void statusShown(const TStatus& status, bool canCancel) override;
    void statusChanged(const TStatus& status) override;
    void statusHidden() override;
    void processEvents() override;

private:
    QVector<Record> records_;
    TStatus last_;
    bool shown_ = false;
    int cancelAfter_ = 0;
    std::function<bool()> cancelWhen_;
    bool conditionMet_ = false;
    int progressReports_ = 0;
};

}  // namespace kivo::test
