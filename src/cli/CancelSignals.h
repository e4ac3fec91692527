#pragma once
// SIGINT and SIGTERM cancel whatever kivosync-cli is doing, cleanly: at a prompt, while a database
// opens or a backup is restored, during a run or while closing. The program polls at its own
// points and turns a signal into the cancel of the current step: a prompt stops reading,
// CancellingStatusView presses the cancel button of the progress status, and each command checks
// received() after each step, rolls back, closes and ends with exit status 3.
//
// The signals are blocked in every thread and taken by a thread of their own (sigwait), so that
// no handler ever interrupts the database engine's threads in a system call, and the client
// library's own handlers (which would shut every connection down) never run; a shutdown callback
// refuses a shutdown that a signal started, in case one runs anyway. For this the object must be
// made first thing in main, before any other thread exists.
//
// A third signal gives up on a clean stop: the default action ends the program at once.
//
// One object for the life of the program, on the main thread.

#include "shell/Status.h"

#include <pthread.h>

namespace kivo::cli {

class CancelSignals {
public:
    CancelSignals();
    ~CancelSignals();
    CancelSignals(const CancelSignals&) = delete;
    CancelSignals& operator=(const CancelSignals&) = delete;

    // A cancelling signal arrived since the object was made.
    static bool received();
    // A signal arrived that no one has acted on yet; takes it (true once per signal).
    static bool take();
    // Counts a cancelling signal as if one had arrived (the signal thread, and tests).
    static void notify();

private:
    pthread_t thread_{};
    bool started_ = false;
};

// Forwards everything to `inner` (the terminal's progress line) and presses the cancel button
// when a cancelling signal arrived, at the next progress report or event processing.
class CancellingStatusView final : public StatusView {
public:
    explicit CancellingStatusView(StatusView& inner) : inner_(inner) {}

    void statusShown(const TStatus& status, bool canCancel) override { inner_.statusShown(status, canCancel); }
    void statusChanged(const TStatus& status) override;
    void statusHidden() override { inner_.statusHidden(); }
    void processEvents() override;

private:
    void pollSignals();
    StatusView& inner_;
};

}  // namespace kivo::cli
