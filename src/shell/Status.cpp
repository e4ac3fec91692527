#include "shell/Status.h"

#include <QThread>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kivo {

namespace {

uint64_t currentThreadId() {
    return uint64_t(reinterpret_cast<uintptr_t>(QThread::currentThreadId()));
}

// Captured while the program starts, which happens on the main thread; kept apart from
// QCoreApplication so that the command line and the tests work without one.
const uint64_t kMainThreadId = currentThreadId();

bool onMainThread() {
    return currentThreadId() == kMainThreadId;
}

// The process-wide list. The view is only ever called with the lock released: a view that
// processes events may run CancelBtnClick, which takes the lock again.
struct StatusList {
    std::mutex mutex;
    std::vector<std::unique_ptr<TStatus>> statuses;
    StatusView* view = nullptr;
    bool windowShown = false;  // the main thread's view has been shown and not hidden yet

    TStatus* find(uint64_t threadId) {
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
            if ((*it)->ThreadID == threadId)
                return it->get();
        }
        return nullptr;
    }
};

StatusList& list() {
    static StatusList instance;
    return instance;
}

// Applies `change` to the calling thread's status under the lock; returns a copy of the result,
// or nothing when the thread has no status.
template <typename Change>
std::optional<TStatus> updateOwnStatus(Change change) {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    TStatus* status = l.find(currentThreadId());
    if (!status)
        return std::nullopt;
    change(*status);
    return *status;
}

// The view to call for the main thread's window, or null when no window is shown.
StatusView* shownView() {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    return l.windowShown ? l.view : nullptr;
}

StatusView* installedView() {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    return l.view;
}

void setUp(const QString& title, const QString& text, int progressCount, bool canCancel) {
    StatusList& l = list();
    const uint64_t threadId = currentThreadId();
    const bool mainThread = onMainThread();
    TStatus copy;
    StatusView* viewToShow = nullptr;
    StatusView* viewToUpdate = nullptr;
    {
        std::lock_guard lock(l.mutex);
        TStatus* status = l.find(threadId);
        if (!status) {
            l.statuses.push_back(std::make_unique<TStatus>());
            status = l.statuses.back().get();
        }
        status->ThreadID = threadId;
        status->Title = title;
        status->Text = text;
        status->ProgressCount = progressCount;
        status->Cancel = false;
        // A thread that sets up again is working again.
        status->Finished = false;
        copy = *status;
        if (mainThread && l.view) {
            if (!l.windowShown) {
                l.windowShown = true;
                viewToShow = l.view;
            } else {
                viewToUpdate = l.view;
            }
        }
    }
    if (viewToShow)
        viewToShow->statusShown(copy, canCancel);
    else if (viewToUpdate)
        viewToUpdate->statusChanged(copy);
}

}  // namespace

void setStatusView(StatusView* view) {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    l.view = view;
    l.windowShown = false;
}

void ShowStatus(const QString& title, int progressCount, bool canCancel) {
    setUp(title, QString(), progressCount, canCancel);
}

void ShowStatusText(const QString& title, const QString& text, bool canCancel) {
    setUp(title, text, -1, canCancel);
}

void HideStatus() {
    StatusList& l = list();
    const uint64_t threadId = currentThreadId();
    if (!onMainThread()) {
        std::lock_guard lock(l.mutex);
        if (TStatus* status = l.find(threadId))
            status->Finished = true;
        return;
    }
    StatusView* viewToHide = nullptr;
    {
        std::lock_guard lock(l.mutex);
        if (l.windowShown) {
            viewToHide = l.view;
            l.windowShown = false;
        }
        l.statuses.erase(std::remove_if(l.statuses.begin(), l.statuses.end(),
                                        [&](const auto& s) { return s->ThreadID == threadId; }),
                         l.statuses.end());
    }
    if (viewToHide)
        viewToHide->statusHidden();
}

void StatusText(const QString& text) {
    const std::optional<TStatus> status = updateOwnStatus([&](TStatus& s) {
        ++s.ProgressStep;
        s.Text = text;
    });
    if (!onMainThread())
        return;
    StatusView* view = shownView();
    if (view && status)
        view->statusChanged(*status);
    if (StatusView* any = view ? view : installedView())
        any->processEvents();
}

void StatusProgressCount(int count) {
    const std::optional<TStatus> status = updateOwnStatus([&](TStatus& s) {
        s.ProgressCount = count;
        s.ProgressStep = 0;
    });
    if (!onMainThread() || !status)
        return;
    if (StatusView* view = shownView())
        view->statusChanged(*status);
}

void StatusNextStep() {
    updateOwnStatus([](TStatus& s) {
        ++s.ProgressStep;
        s.Pos = 0;
        s.Max = 1;
    });
}

void StatusProgress(int pos, int max) {
    const std::optional<TStatus> status = updateOwnStatus([&](TStatus& s) {
        s.Pos = pos;
        s.Max = max;
    });
    // With Max 0 the values are only stored: the bar stays where it is.
    if (!onMainThread() || !status || max == 0)
        return;
    if (StatusView* view = shownView()) {
        view->statusChanged(*status);
        view->processEvents();
    }
}

bool StatusCancel() {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    const TStatus* status = l.find(currentThreadId());
    return status && status->Cancel;
}

void CancelBtnClick() {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    if (TStatus* status = l.find(kMainThreadId))
        status->Cancel = true;
}

TStatus MainThreadStatus() {
    StatusList& l = list();
    std::lock_guard lock(l.mutex);
    const TStatus* status = l.find(kMainThreadId);
    return status ? *status : TStatus();
}

StatusHider::~StatusHider() {
    try {
        HideStatus();
    } catch (...) {
        // A view that fails to hide leaves a stale line; nothing else depends on it.
    }
}

}  // namespace kivo
