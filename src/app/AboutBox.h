#pragma once
// The about box: the program's icon, name and version, the translator of the current language
// with a link to the translator's page, and the maker's web and mail links. Links open only when
// they are web or mail links. Main thread only.

#include <QDialog>

class QLabel;

namespace kivo {

class LinkLabel;

class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);

    // "Kivo Synchronizer  v. 7.2": the application title followed by "  v. " when the title is
    // longer than 15 characters, else by "  Version ", and the version.
    static QString nameText(const QString& applicationTitle);

    // Shows the texts of the current language.
    void updateTexts();

private:
    QLabel* nameLab_ = nullptr;
    LinkLabel* translatorLab_ = nullptr;
    LinkLabel* webLab_ = nullptr;
    LinkLabel* mailLab_ = nullptr;
};

// Shows the about box modally over `parent`.
void ShowAboutForm(QWidget* parent);

}  // namespace kivo
