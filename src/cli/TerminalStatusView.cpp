/*
 * Draws a status as one line that is overwritten in place. Showing and changing a status both end
 * in draw, which formats the line, cuts it to fit and remembers its width, so that the next draw
 * or the final hiding can blank out what is left.
 */
#include "cli/TerminalStatusView.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>

namespace kivo::cli {

namespace {

constexpr int kMaxLineWidth = 79;

}  // namespace

TerminalStatusView::TerminalStatusView(FILE* stream) : TerminalStatusView(stream, isatty(fileno(stream)) == 1) {}

TerminalStatusView::TerminalStatusView(FILE* stream, bool interactive) : stream_(stream), interactive_(interactive) {}

// ProgressStep counts from 1, so the steps before it are complete and Pos / Max adds the part of
// the current one. Step 3 of 4 at 50 of 100 gives 2.5 steps, 62.5 percent, shown as 63.
int TerminalStatusView::percentDone(const TStatus& status) {
    if (status.ProgressCount <= 0)
        return -1;
    double steps = status.ProgressStep > 0 ? status.ProgressStep - 1 : 0;
    if (status.Max != 0 && status.ProgressStep > 0)
        steps += double(status.Pos) / status.Max;
    return std::clamp(int(std::lround(steps * 100 / status.ProgressCount)), 0, 100);
}

QString TerminalStatusView::formatLine(const TStatus& status) {
    QString line = status.Title;
    QString text = status.Text;
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!text.isEmpty())
        line += (line.isEmpty() ? "" : ": ") + text;
    const int percent = percentDone(status);
    if (percent >= 0)
        line += QString(line.isEmpty() ? "[%1%]" : " [%1%]").arg(percent, 3);
    return line;
}

void TerminalStatusView::draw(const TStatus& status) {
    if (!interactive_)
        return;
    QString line = formatLine(status);
    if (line.size() > kMaxLineWidth)
        line = line.left(kMaxLineWidth - 3) + "...";
    // The width leaves out the carriage return. After a line of 40 characters, one of 25 is
    // followed by 15 blanks.
    const int width = int(line.size());
    // Pad with blanks over what the previous line left behind.
    const QByteArray bytes = ("\r" + line + QString(std::max(0, shownWidth_ - width), ' ')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream_);
    std::fflush(stream_);
    shownWidth_ = width;
}

void TerminalStatusView::statusShown(const TStatus& status, bool) {
    draw(status);
}

void TerminalStatusView::statusChanged(const TStatus& status) {
    draw(status);
}

void TerminalStatusView::statusHidden() {
    if (interactive_ && shownWidth_ > 0) {
        const QByteArray blank = ("\r" + QString(shownWidth_, ' ') + "\r").toLocal8Bit();
        std::fwrite(blank.constData(), 1, size_t(blank.size()), stream_);
        std::fflush(stream_);
    }
    shownWidth_ = 0;
}

}  // namespace kivo::cli
