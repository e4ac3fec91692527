/*
 * Shows progress in a small fixed window whose position and lifetime are controlled from outside.
 * The constructor picks the layout from the first status and then passes that status to
 * showStatus, which handles the later ones too. The cancel button, the close button and Escape all
 * lead to one free function that takes the cancel request; none of them closes the window.
 */
#include "app/StatusForm.h"

#include "app/LangWidgets.h"
#include "shell/LangTexts.h"
#include "shell/Status.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

constexpr int kClientWidth = 257;
constexpr int kClientHeight = 96;
constexpr int kTextOnlyHeight = 72;

}  // namespace

StatusForm::StatusForm(const TStatus& status, bool canCancel)
    : QDialog(nullptr, canCancel ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                                 : Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                       Qt::CustomizeWindowHint),
      canCancel_(canCancel) {
    setObjectName("StatusForm");
    // The owner destroys the form, so Qt must not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);

    statusLab_ = new QLabel(this);
    statusLab_->setObjectName("StatusLab");
    statusLab_->setWordWrap(true);
    statusLab_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    progressBar1_ = new QProgressBar(this);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setTextVisible(false);
    progressBar1_->setMinimum(0);

    cancelBtn_ = new QPushButton(this);
    cancelBtn_->setObjectName("CancelBtn");
    setLangTag(cancelBtn_, LangText::Cancel);
    connect(cancelBtn_, &QPushButton::clicked, this, &StatusForm::CancelBtnClick);
    cancelBtn_->setVisible(canCancel);

    SetLangStr(this);
    setWindowTitle(status.Title.isEmpty() ? QGuiApplication::applicationDisplayName() : status.Title);
    // A negative count selects the low layout without room for a bar. Zero keeps the room but
    // hides the bar, which a later positive count can then show.
    arrange(status.ProgressCount < 0);
    showStatus(status);
}

// The button sits 31 above the lower edge: at y 41 in the low layout, at 65 in the full one.
void StatusForm::arrange(bool textOnly) {
    const int height = textOnly ? kTextOnlyHeight : kClientHeight;
    statusLab_->setGeometry(12, 8, 233, 33);
    progressBar1_->setGeometry(16, 44, 225, 16);
    cancelBtn_->setGeometry((kClientWidth - 78) / 2, height - 31, 78, 25);
    setFixedSize(kClientWidth, height);
}

void StatusForm::showStatus(const TStatus& status) {
    QString text = status.Text;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Unchanged text is skipped to avoid needless painting. New text is painted at once, since the
    // work being reported may not return to the event loop soon.
    if (statusLab_->text() != text) {
        statusLab_->setText(text);
        statusLab_->repaint();
    }
    progressBar1_->setVisible(status.ProgressCount > 0);
    if (status.ProgressCount <= 0)
        return;
    // Each step is worth 100 units, so movement within a step is visible.
    const int maximum = status.ProgressCount * 100;
    if (status.ProgressCount != shownCount_ || status.ProgressStep == 0) {
        // A new count of steps starts the bar over.
        shownCount_ = status.ProgressCount;
        progressBar1_->setMaximum(maximum);
        progressBar1_->setValue(0);
    }
    // Steps count from 1 and Max is a divisor, so a zero in either leaves the bar where it is.
    if (status.Max != 0 && status.ProgressStep > 0) {
        // With 3 steps, step 2 at 5 of 10 gives (0.5 + 2 - 1) * 100 = 150 of 300. The clamp holds
        // the bar in range if Pos runs past Max.
        const double value = (double(status.Pos) / status.Max + status.ProgressStep - 1) * 100;
        progressBar1_->setValue(std::clamp(int(std::lround(value)), 0, maximum));
    }
}

void StatusForm::CancelBtnClick() {
    // The qualifier reaches the free function; without it the method would call itself.
    kivo::CancelBtnClick();
}

void StatusForm::closeEvent(QCloseEvent* event) {
    // Closing the window is the same as pressing its cancel button; without one it stays.
    event->ignore();
    if (canCancel_)
        CancelBtnClick();
}

// Escape arrives here. The base method is not called because it would hide the dialog while the
// work goes on.
void StatusForm::reject() {
    if (canCancel_)
        CancelBtnClick();
}

void StatusForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

}  // namespace kivo
