#pragma once
// SIGINT and SIGTERM cancel a running synchronisation the way the cancel button of the progress
// window does. The handlers only set a flag (async-signal-safe); SyncProgressView, the status view
// of the sync command, polls the flag on the main thread whenever the run reports progress and
// turns it into CancelBtnClick.
//
// Main thread only (the handlers themselves run wherever the signal lands).

#include "shell/Status.h"

#include <csignal>

namespace kivo::cli {

// Installs the handlers for its lifetime and restores the previous ones afterwards.
class SyncCancelSignals {
public:
    SyncCancelSignals();
    ~SyncCancelSignals();
    SyncCancelSignals(const SyncCancelSignals&) = delete;
    SyncCancelSignals& operator=(const SyncCancelSignals&) = delete;

    // A cancelling signal arrived and was not taken yet.
    static bool pending();
    // Takes a pending signal: true when there was one.
    static bool take();

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    bool installedInt_ = false;
    bool installedTerm_ = false;
};

// Forwards everything to `inner` (the terminal's progress line) and presses the cancel button
// when a cancelling signal arrived.
class SyncProgressView final : public StatusView {
public:
    explicit SyncProgressView(StatusView& inner) : inner_(inner) {}

    void statusShown(const TStatus& status, bool canCancel) override { inner_.statusShown(status, canCancel); }
    void statusChanged(const TStatus& status) override;
    void statusHidden() override { inner_.statusHidden(); }
    void processEvents() override;

private:
    void pollSignals();
    StatusView& inner_;
};

}  // namespace kivo::cli
