#pragma once
// The progress window itself: a status line, a progress bar and a cancel button. StatusWindow
// creates it when the main thread's status is set up and destroys it when it is hidden.
//
// Without a cancel button the window cannot be closed by the user at all (no close button, no
// Escape, no close command). Main thread only.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kivo {

struct TStatus;

class StatusForm : public QDialog {
    Q_OBJECT
public:
    StatusForm(const TStatus& status, bool canCancel);

    QLabel* statusLabel() const { return statusLab_; }
    QProgressBar* progressBar() const { return progressBar1_; }
    QPushButton* cancelButton() const { return cancelBtn_; }
    bool canCancel() const { return canCancel_; }

    // Shows the status: the text, and the bar (visible when there are steps, maximum
    // steps × 100, position at the current step's share).
    void showStatus(const TStatus& status);

    void CancelBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void arrange(bool textOnly);

    QLabel* statusLab_;
    QProgressBar* progressBar1_;
    QPushButton* cancelBtn_;
    bool canCancel_;
    int shownCount_ = 0;
};

}  // namespace kivo
