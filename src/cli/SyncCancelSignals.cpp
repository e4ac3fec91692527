/*
 * Carries a signal from its handler to the cancel button through one flag, which the progress view
 * takes after forwarding each change or event call; signals that arrive between two polls count as
 * one.
 */
#include "cli/SyncCancelSignals.h"

namespace kivo::cli {

namespace {

volatile std::sig_atomic_t cancelRequested = 0;

extern "C" void onCancelSignal(int) {
    cancelRequested = 1;
}

}  // namespace

SyncCancelSignals::SyncCancelSignals() {
    // Cleared before the handlers go in, so a signal left over from an earlier object cannot
    // cancel this run.
    cancelRequested = 0;
    struct sigaction action {};
    action.sa_handler = onCancelSignal;
    sigemptyset(&action.sa_mask);
    // A prompt reading the terminal goes on reading; the run stops at its next progress report.
    action.sa_flags = SA_RESTART;
    installedInt_ = sigaction(SIGINT, &action, &previousInt_) == 0;
    installedTerm_ = sigaction(SIGTERM, &action, &previousTerm_) == 0;
}

SyncCancelSignals::~SyncCancelSignals() {
    // Restored only if installed: after a failed call the saved action is still zero-filled, not
    // the real previous one.
    if (installedInt_)
        sigaction(SIGINT, &previousInt_, nullptr);
    if (installedTerm_)
        sigaction(SIGTERM, &previousTerm_, nullptr);
}

bool SyncCancelSignals::pending() {
    return cancelRequested != 0;
}

bool SyncCancelSignals::take() {
    if (!cancelRequested)
        return false;
    cancelRequested = 0;
    return true;
}

void SyncProgressView::pollSignals() {
    if (SyncCancelSignals::take())
        CancelBtnClick();
}

void SyncProgressView::statusChanged(const TStatus& status) {
    inner_.statusChanged(status);
    pollSignals();
}

void SyncProgressView::processEvents() {
    inner_.processEvents();
    pollSignals();
}

}  // namespace kivo::cli
