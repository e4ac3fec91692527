#pragma once
// The command line's progress display: one line on standard error, rewritten in place, showing
// the status text and the share done. Nothing is written when standard error is not a terminal
// (a log file gets no carriage-return noise).
//
// While a cancellable status is shown, Ctrl+C presses the cancel button instead of ending the
// program: the signal only sets a flag, and the next progress report turns it into
// CancelBtnClick. The previous signal handler is restored when the status is hidden.
//
// Install with setStatusView(&view). Main thread only.

#include "shell/Status.h"

#include <QString>
#include <csignal>
#include <cstdio>

namespace kivo::cli {

class TerminalStatusView final : public StatusView {
public:
    // Writes to `stream`; `interactive` says whether it is a terminal (by default: isatty).
    explicit TerminalStatusView(FILE* stream = stderr);
    TerminalStatusView(FILE* stream, bool interactive);
    ~TerminalStatusView() override;
    TerminalStatusView(const TerminalStatusView&) = delete;
    TerminalStatusView& operator=(const TerminalStatusView&) = delete;

    // The line for a status: "title: text [ 42%]" (parts left out when empty).
    static QString formatLine(const TStatus& status);
    // The share done in percent, or -1 when the status has no steps.
    static int percentDone(const TStatus& status);

    void statusShown(const TStatus& status, bool canCancel) override;
    void statusChanged(const TStatus& status) override;
    void statusHidden() override;
    void processEvents() override;

private:
    void draw(const TStatus& status);
    void installInterruptHandler();
    void restoreInterruptHandler();

    FILE* stream_;
    bool interactive_;
    int shownWidth_ = 0;
    bool handlerInstalled_ = false;
    struct sigaction previous_ {};
};

}  // namespace kivo::cli
