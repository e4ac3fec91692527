#pragma once
// Progress of long operations: the status procedures the sync engine and the database code call,
// with one status per thread in a locked list. Only the main thread's status is shown, through the
// installed StatusView (the progress window, a terminal line, or a test recorder).
//
// Thread: the procedures may be called from any thread; the view is only called on the main thread.

#include <QString>
#include <cstdint>

namespace kivo {

struct TStatus {
    uint64_t ThreadID = 0;
    QString Title;
    QString Text;
    int ProgressStep = 0;
    int ProgressCount = 0;  // <= 0: no bar; < 0: text only
    int Pos = 0;
    int Max = 0;
    bool Cancel = false;
    bool Finished = false;
};

// What shows the main thread's status. Not owned.
class StatusView {
public:
    virtual ~StatusView() = default;
    virtual void statusShown(const TStatus& status, bool canCancel) = 0;
    virtual void statusChanged(const TStatus& status) = 0;
    virtual void statusHidden() = 0;
    // Lets the view handle pending input (the cancel button) during long loops.
    virtual void processEvents() {}
};

void setStatusView(StatusView* view);

void ShowStatus(const QString& title, int progressCount, bool canCancel);
void ShowStatusText(const QString& title, const QString& text, bool canCancel);
void HideStatus();
void StatusText(const QString& text);
void StatusProgressCount(int count);
void StatusNextStep();
void StatusProgress(int pos, int max);
// The calling thread's cancel flag; false when it has no status.
bool StatusCancel();
// The cancel button of the main thread's status (also used for SIGINT in the command line).
void CancelBtnClick();
// The main thread's current status (a copy), for views and tests; empty status when none.
TStatus MainThreadStatus();

// Hides the calling thread's status when the scope ends, however it ends; never throws.
class StatusHider {
public:
    StatusHider() = default;
    ~StatusHider();
    StatusHider(const StatusHider&) = delete;
    StatusHider& operator=(const StatusHider&) = delete;
};

}  // namespace kivo
