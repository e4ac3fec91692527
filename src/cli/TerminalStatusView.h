#pragma once
// The command line's progress display: one line on standard error, rewritten in place, showing
// the status text and the share done. Nothing is written when standard error is not a terminal
// (a log file gets no carriage-return noise).
//
// Signals are not its business: CancellingStatusView (cli/CancelSignals.h) wraps it and turns
// Ctrl+C into the cancel button.
//
// Install with setStatusView(&view). Main thread only.

#include "shell/Status.h"

#include <QString>
#include <cstdio>

namespace kivo::cli {

class TerminalStatusView final : public StatusView {
public:
    // Writes to `stream`; `interactive` says whether it is a terminal (by default: isatty).
    explicit TerminalStatusView(FILE* stream = stderr);
    TerminalStatusView(FILE* stream, bool interactive);
    TerminalStatusView(const TerminalStatusView&) = delete;
    TerminalStatusView& operator=(const TerminalStatusView&) = delete;

    // The line for a status: "title: text [ 42%]" (parts left out when empty).
    static QString formatLine(const TStatus& status);
    // The share done in percent, or -1 when the status has no steps.
    static int percentDone(const TStatus& status);

    void statusShown(const TStatus& status, bool canCancel) override;
    void statusChanged(const TStatus& status) override;
    void statusHidden() override;

private:
    void draw(const TStatus& status);

    FILE* stream_;
    bool interactive_;
    int shownWidth_ = 0;
};

}  // namespace kivo::cli
