/*
 * Puts the progress form in front of the program and takes input away from its other windows until
 * the work ends. statusShown records what it disabled and which window was active, and
 * statusHidden undoes both from those records.
 */
#include "app/StatusWindow.h"

#include "app/StatusForm.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace kivo {

StatusWindow::StatusWindow() = default;

StatusWindow::~StatusWindow() {
    // Destroying the view while a status is shown must still enable the other windows again.
    if (form_)
        statusHidden();
}

void StatusWindow::statusShown(const TStatus& status, bool canCancel) {
    // A repeated call updates the existing form and ignores `canCancel`.
    if (form_) {
        statusChanged(status);
        return;
    }
    previousActive_ = QApplication::activeWindow();
    // The form has no parent: a disabled parent would disable it with the rest.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Windows that were already disabled are not recorded, so they stay disabled afterwards.
        if (window->isEnabled() && window->isVisible()) {
            window->setEnabled(false);
            disabled_.append(window);
        }
    }
    form_ = std::make_unique<StatusForm>(status, canCancel);
    form_->setWindowModality(Qt::ApplicationModal);
    if (previousActive_) {
        // Asking for the id creates the native window, without which windowHandle would be null.
        form_->winId();
        if (QWindow* handle = form_->windowHandle())
            handle->setTransientParent(previousActive_->windowHandle());
        form_->move(previousActive_->geometry().center() - form_->rect().center());
    }
    form_->show();
    QCoreApplication::processEvents();
}

void StatusWindow::statusChanged(const TStatus& status) {
    if (form_)
        form_->showStatus(status);
}

void StatusWindow::statusHidden() {
    form_.reset();
    for (const QPointer<QWidget>& window : disabled_) {
        if (window)
            window->setEnabled(true);
    }
    disabled_.clear();
    // Activation comes after enabling, as a disabled window cannot take input.
    if (previousActive_)
        previousActive_->activateWindow();
    previousActive_.clear();
}

void StatusWindow::processEvents() {
    QCoreApplication::processEvents();
}

}  // namespace kivo
