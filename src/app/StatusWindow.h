#pragma once
// The progress window as the view of the main thread's status (shell/Status.h): created when the
// status is set up, updated on each change, destroyed when it is hidden.
//
// While it is shown every other window of the program is disabled, so nothing but the cancel
// button takes input; the windows disabled here are enabled again, and the window that was active
// before is activated again, when it is hidden. Pending events are processed on each progress
// report, which is where a press of the cancel button is seen.
//
// Install with setStatusView(&window) after the QApplication exists. Main thread only.

#include "shell/Status.h"

#include <QList>
#include <QPointer>
#include <memory>

class QWidget;

namespace kivo {

class StatusForm;

class StatusWindow final : public StatusView {
public:
    StatusWindow();
    ~StatusWindow() override;
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    // The window while a status is shown, else null.
    StatusForm* form() const { return form_.get(); }

    void statusShown(const TStatus& status, bool canCancel) override;
    void statusChanged(const TStatus& status) override;
    void statusHidden() override;
    void processEvents() override;

private:
    std::unique_ptr<StatusForm> form_;
    QPointer<QWidget> previousActive_;
    QList<QPointer<QWidget>> disabled_;
};

}  // namespace kivo
