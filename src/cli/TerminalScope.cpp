/*
 * Registers its own members as the user interface and status view the rest of the program reaches.
 * They must outlive that registration, so the destructor hides the status through the still
 * installed view before clearing both pointers.
 */
#include "cli/TerminalScope.h"

#include "shell/Status.h"
#include "shell/UserInterface.h"

#include <unistd.h>

namespace kivo::cli {

TerminalScope::TerminalScope(PromptVariables variables, bool progressLine)
    : ui_(std::move(variables)), terminal_(stderr, progressLine && isatty(STDERR_FILENO) == 1), view_(terminal_) {
    setUserInterface(&ui_);
    setStatusView(&view_);
}

TerminalScope::~TerminalScope() {
    // An exception leaving a destructor would end the program.
    try {
        HideStatus();
    } catch (...) {
        // Only the progress line could be left standing.
    }
    setStatusView(nullptr);
    setUserInterface(nullptr);
}

void TerminalScope::show(const QString& text) {
    ShowStatusText(QString(), text, /*canCancel=*/true);
}

void TerminalScope::hide() {
    HideStatus();
}

}  // namespace kivo::cli
