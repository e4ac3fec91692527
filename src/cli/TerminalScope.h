#pragma once
// The terminal as one command of kivosync-cli uses it, installed for the scope of the command:
// prompts and messages through TerminalUserInterface, the progress line on standard error, and a
// cancelling signal pressing the cancel button of the progress status. Uninstalled (and the
// status hidden) when the scope ends.
//
// Main thread only.

#include "cli/CancelSignals.h"
#include "cli/TerminalStatusView.h"
#include "cli/TerminalUserInterface.h"

#include <QString>

namespace kivo::cli {

class TerminalScope {
public:
    // Without `progressLine` nothing is drawn on standard error for the status (sync --quiet and
    // --verbose); prompts and messages are the same.
    explicit TerminalScope(PromptVariables variables, bool progressLine = true);
    ~TerminalScope();
    TerminalScope(const TerminalScope&) = delete;
    TerminalScope& operator=(const TerminalScope&) = delete;

    TerminalUserInterface& ui() { return ui_; }

    // Shows what is happening ("Opening …") until the next call or the end of the scope;
    // cancellable, so that a signal stops long work (a restore) at its next progress report.
    void show(const QString& text);
    void hide();

private:
    TerminalUserInterface ui_;
    TerminalStatusView terminal_;
    CancellingStatusView view_;
};

}  // namespace kivo::cli
