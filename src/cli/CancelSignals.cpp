#include "cli/CancelSignals.h"

#include <ibase.h>
#include <atomic>
#include <csignal>

namespace kivo::cli {

namespace {

std::atomic<int> signalsReceived{0};
std::atomic<int> signalsTaken{0};
std::atomic<bool> stopping{false};

sigset_t cancellingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Refuses the client library's own shutdown of every connection on a signal: the program stops
// by itself, closing what it opened.
extern "C" int refuseSignalShutdown(int reason, int, void*) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

extern "C" void* waitForSignals(void*) {
    const sigset_t set = cancellingSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0 || stopping)
            return nullptr;
        CancelSignals::notify();
        if (signalsReceived >= 3) {
            // Asked three times: stop at once, the way the signal does by default.
            std::signal(signal, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            std::raise(signal);
        }
    }
}

}  // namespace

CancelSignals::CancelSignals() {
    signalsReceived = 0;
    signalsTaken = 0;
    stopping = false;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    // Blocked here, and so in every thread started from now on; taken by the signal thread.
    const sigset_t set = cancellingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    started_ = pthread_create(&thread_, nullptr, waitForSignals, nullptr) == 0;
}

CancelSignals::~CancelSignals() {
    if (started_) {
        stopping = true;
        pthread_kill(thread_, SIGTERM);
        pthread_join(thread_, nullptr);
    }
    const sigset_t set = cancellingSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool CancelSignals::received() {
    return signalsReceived > 0;
}

bool CancelSignals::take() {
    const int received = signalsReceived;
    if (signalsTaken.exchange(received) >= received)
        return false;
    return true;
}

void CancelSignals::notify() {
    ++signalsReceived;
}

void CancellingStatusView::pollSignals() {
    if (CancelSignals::take())
        CancelBtnClick();
}

void CancellingStatusView::statusChanged(const TStatus& status) {
    inner_.statusChanged(status);
    pollSignals();
}

void CancellingStatusView::processEvents() {
    inner_.processEvents();
    pollSignals();
}

}  // namespace kivo::cli
