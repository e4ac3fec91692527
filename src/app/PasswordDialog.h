#pragma once
// The data password prompt of an encrypted database. OK is enabled exactly when the field holds
// text, so a prefilled (wrong) password can be confirmed or corrected at once. The remember
// controls exist for the dialog's other uses and are hidden here.
//
// Main thread only; modal.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivo {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    QLabel* explanationLabel() const { return label2_; }
    QLabel* passwordLabel() const { return label1_; }
    QLineEdit* passwordEdit() const { return passwordEd_; }
    QCheckBox* rememberBox() const { return remembCB_; }
    QComboBox* rememberTimeBox() const { return remTimeCB_; }
    QPushButton* okButton() const { return okBtn_; }
    QPushButton* cancelButton() const { return cancelBtn_; }

    // Sets the explanatory text; without one the dialog closes up to the password field.
    void setExplanation(const QString& text);
    // Hides the remember controls (this program never remembers a data password here).
    void hideRememberControls();

    // The enabling rule, run on every change of the field.
    void PasswordEdChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void arrange();

    QLabel* label2_;
    QLabel* label1_;
    QLineEdit* passwordEd_;
    QCheckBox* remembCB_;
    QComboBox* remTimeCB_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

// Asks for the data password of the database named `caption` (the window title), prefilled with
// `password`. On OK `password` holds the entry and the result is true; on Cancel false.
bool InputPassword(QString& password, const QString& caption);

}  // namespace kivo
