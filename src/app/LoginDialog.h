#pragma once
// The server login prompt: a login and a password, and whether to remember the password.
// OK is enabled exactly when both fields hold text. Translated by the controls' language tags.
//
// Main thread only; modal.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivo {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    QGroupBox* groupBox() const { return groupBox1_; }
    QLineEdit* loginEdit() const { return loginEd_; }
    QLineEdit* passwordEdit() const { return passwordEd_; }
    QCheckBox* rememberBox() const { return remembCB_; }
    QPushButton* okButton() const { return okBtn_; }
    QPushButton* cancelButton() const { return cancelBtn_; }

    // The enabling rule, run on every change of either edit.
    void EditChange();

private:
    QGroupBox* groupBox1_;
    QLabel* label1_;
    QLineEdit* loginEd_;
    QLabel* label2_;
    QLineEdit* passwordEd_;
    QCheckBox* remembCB_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

// Asks for a server login. The window title is `caption` (the application title when empty),
// the group's caption `groupCaption`; the fields start with `login` and `password`, the
// remember box ticked exactly when a password is given. On OK the three are replaced by the
// entries and the result is true; on Cancel nothing changes and the result is false.
bool InputLogin(const QString& caption, const QString& groupCaption, QString& login, QString& password, bool& remember);

}  // namespace kivo
