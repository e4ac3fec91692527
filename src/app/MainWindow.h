#pragma once
// The main window: the two database groups, the three sync buttons between them with the
// preview button under them (its menu picks the direction), and the menu.
//
// Created: takes the application title "Kivo Synchronizer", translates itself, builds the language
// menu and copies the settings of both sides into the groups. Destroyed: copies the groups back
// into the settings (the settings file itself is written by the program's end, SaveParam).
//
// The File menu also saves the current pair under a name and loads a named pair (PairActions.h).
//
// A window of normal frame that can be resized: the two groups share the width that grows, the
// buttons keep theirs. Tab goes through the first group, the second, then the run buttons; every
// button and labelled field has a mnemonic of its own (Mnemonics.h); Ctrl+Q quits, F1 shows help.
//
// The sync buttons and the preview button are enabled exactly when both sides name a database
// completely and no run is going on. A run is started by the SyncStarter the window owns; the window only collects the
// entries and shows the summary.
// Main thread only.

#include "app/SyncStarter.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QPushButton;

namespace kivo {

class DatabaseGroup;
class OptionsDialog;
class PairActions;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The application title, also the window's caption.
    static QString applicationTitle();

    DatabaseGroup* group(int side) const { return side == 1 ? group1_ : group2_; }
    QPushButton* syncButton() const { return syncBtn_; }
    QPushButton* oneWayTo2Button() const { return syncZap2_; }
    QPushButton* oneWayTo1Button() const { return syncZap1_; }
    QPushButton* previewButton() const { return previewBtn_; }
    // The preview button's menu entries: both ways, ">>", "<<".
    QAction* previewAction(TSyncDirection direction) const;
    OptionsDialog* optionsDialog() const { return optionsDialog_; }
    SyncStarter& starter() { return starter_; }
    // The File menu's named pairs: save the current pair under a name, load one.
    PairActions* pairActions() const { return pairActions_; }

    // Settings → controls, and back.
    void loadFromSettings();
    void storeToSettings();
    // The databases the program was started with: the first names side 1, the second side 2, as
    // if typed (DatabaseGroup::setDatabase).
    void setStartDatabases(const QStringList& databases);
    // The run buttons in the order Tab reaches them.
    QList<QWidget*> runButtons() const;

    // The enabling rule of the sync buttons.
    void updateSyncButtons();
    // Starts a run in `direction` (1 ">>", 2 "<<", 3 both ways) from the controls.
    void startSync(TSyncDirection direction);
    // The same as a preview: what the run would do, nothing written.
    void startPreview(TSyncDirection direction);

    // Menu commands.
    void showOptions();
    void switchLanguage(int languageIndex);
    // The help page with the desktop's handler of web pages, or in a HelpWindow where the desktop
    // has none; only a page that is missing is reported.
    void showHelp();
    void writeToSupport();
    void showAbout();

    // Re-applies the texts of the current language.
    void retranslate();

    // Replaces how the run summary is shown (tests answer it instead of a window); by default a
    // modal RunSummaryView.
    void setSummaryViewer(SyncStarter::SummaryViewer viewer);

private:
    void buildMenu();
    QPushButton* addSyncButton(QWidget* parent, const char* name, const QString& text);
    void showSummaryWindow(const TSyncSummary& summary);
    void setButtonsEnabled(bool enabled);
    void attempt(TSyncDirection direction, bool preview);

    DatabaseGroup* group1_ = nullptr;
    DatabaseGroup* group2_ = nullptr;
    QPushButton* syncBtn_ = nullptr;
    QPushButton* syncZap2_ = nullptr;
    QPushButton* syncZap1_ = nullptr;
    QPushButton* previewBtn_ = nullptr;
    QAction* previewActions_[3] = {nullptr, nullptr, nullptr};  // both ways, >>, <<
    QMenu* languageMenu_ = nullptr;
    OptionsDialog* optionsDialog_ = nullptr;
    PairActions* pairActions_ = nullptr;
    SyncStarter::SummaryViewer summaryViewer_;
    SyncStarter starter_;
};

}  // namespace kivo
