/*
 * Records the calls made on the status view and compares each changed status with the one before
 * it to recognise progress reports. statusChanged only counts these and asks the condition; cancel
 * itself is pressed in processEvents, so a loop that never processes events is not cancelled.
 */
#include "StatusRecorder.h"

namespace kivo::test {

StatusRecorder::StatusRecorder() {
    setStatusView(this);
}

StatusRecorder::~StatusRecorder() {
    setStatusView(nullptr);
}

int StatusRecorder::count(Call call) const {
    int n = 0;
    for (const Record& r : records_)
        n += r.call == call ? 1 : 0;
    return n;
}

QStringList StatusRecorder::texts() const {
    QStringList result;
    for (const Record& r : records_) {
        // Repeats are dropped only next to each other: A, A, B, A gives A, B, A.
        if ((r.call == Call::Shown || r.call == Call::Changed) && !r.status.Text.isEmpty() &&
            (result.isEmpty() || result.last() != r.status.Text))
            result << r.status.Text;
    }
    return result;
}

// Keeps last_, because the next change is still compared with it, and keeps the cancel settings,
// which count afresh from here.
void StatusRecorder::clear() {
    records_.clear();
    progressReports_ = 0;
    conditionMet_ = false;
}

void StatusRecorder::statusShown(const TStatus& status, bool canCancel) {
    records_.push_back(Record{Call::Shown, status, canCancel});
    last_ = status;
    shown_ = true;
}

void StatusRecorder::statusChanged(const TStatus& status) {
    // StatusText sets the text and moves the step on, leaving the position alone;
    // StatusProgressCount sets the count and the step back to 0. Everything else is StatusProgress.
    const bool textChange = status.Text != last_.Text || (status.ProgressStep == last_.ProgressStep + 1 &&
                                                          status.Pos == last_.Pos && status.Max == last_.Max);
    const bool countChange =
        status.ProgressCount != last_.ProgressCount || (status.ProgressStep == 0 && last_.ProgressStep != 0);
    // From step 4 at position 10, with text, count and maximum unchanged, step 5 at position 10 is
    // taken as a text change, but at position 11 as progress.
    const bool progress = !textChange && !countChange;
    if (progress) {
        ++progressReports_;
        if (cancelWhen_ && !conditionMet_)
            conditionMet_ = cancelWhen_();
    }
    records_.push_back(Record{Call::Changed, status, false});
    last_ = status;
}

void StatusRecorder::statusHidden() {
    records_.push_back(Record{Call::Hidden, TStatus(), false});
    shown_ = false;
}

// Once the limit is reached or the condition has held, each further call presses cancel again;
// clear() starts both over.
void StatusRecorder::processEvents() {
    records_.push_back(Record{Call::ProcessEvents, TStatus(), false});
    if ((cancelAfter_ > 0 && progressReports_ >= cancelAfter_) || conditionMet_)
        CancelBtnClick();
}

}  // namespace kivo::test
