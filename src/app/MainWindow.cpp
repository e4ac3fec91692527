/*
 * Lays out the main window and starts runs from it. The two database groups hold the values: they
 * are filled from Settings() at construction, read by attempt for a run and copied back in the
 * destructor. A change in a group signals entriesChanged, which recomputes whether the run buttons
 * are enabled. Sync buttons and preview menu items all end in attempt, which hands the entries to
 * the starter and takes changed file names back into the groups.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/AppTexts.h"
#include "app/DatabaseGroup.h"
#include "app/ExternalLinks.h"
#include "app/HelpWindow.h"
#include "app/LangWidgets.h"
#include "app/Mnemonics.h"
#include "app/OptionsDialog.h"
#include "app/PairActions.h"
#include "app/RunSummaryView.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/Settings.h"
#include "shell/UserInterface.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivo {

namespace {

// The action starts without text; its tag lets SetLangStr fill it in when retranslate runs.
QAction* addMenuAction(QMenu* menu, const char* name, int textNumber) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    setLangTag(action, textNumber);
    return action;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), starter_([this](const TSyncSummary& summary) {
          // Tested at each summary, so a viewer set after construction still takes effect.
          if (summaryViewer_)
              summaryViewer_(summary);
          else
              showSummaryWindow(summary);
      }) {
    setObjectName(QStringLiteral("MainForm"));
    QGuiApplication::setApplicationDisplayName(applicationTitle());
    setWindowTitle(applicationTitle());
    setWindowIcon(applicationIcon());

    auto* central = new QWidget(this);
    group1_ = new DatabaseGroup(1, central);
    group2_ = new DatabaseGroup(2, central);
    syncBtn_ = addSyncButton(central, "SyncBtn", QString());
    setLangTag(syncBtn_, LangText::SyncButton);
    // The arrows read the same in any language, so these two buttons carry no tag; retranslate
    // gives them their tooltips.
    syncZap2_ = addSyncButton(central, "SyncZap2", QStringLiteral(">>"));
    syncZap1_ = addSyncButton(central, "SyncZap1", QStringLiteral("<<"));
    previewBtn_ = addSyncButton(central, "PreviewBtn", QString());
    auto* previewMenu = new QMenu(previewBtn_);
    previewMenu->setObjectName(QStringLiteral("PreviewMenu"));
    // Names, directions and previewActions_ share one order: both, to 2, to 1. previewAction and
    // the lines of PreviewDirections picked in retranslate depend on it, so change them together.
    const char* const actionNames[3] = {"PreviewBothMI", "PreviewTo2MI", "PreviewTo1MI"};
    const TSyncDirection directions[3] = {dirBoth, dirTo2, dirTo1};
    for (int i = 0; i < 3; ++i) {
        previewActions_[i] = previewMenu->addAction(QString());
        previewActions_[i]->setObjectName(QLatin1String(actionNames[i]));
        // Captured by value, because the lambda runs long after this loop has ended.
        const TSyncDirection direction = directions[i];
        connect(previewActions_[i], &QAction::triggered, this, [this, direction] { startPreview(direction); });
    }
    previewBtn_->setMenu(previewMenu);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(syncBtn_);
    buttons->addSpacing(12);
    buttons->addWidget(syncZap2_);
    buttons->addWidget(syncZap1_);
    buttons->addSpacing(12);
    buttons->addWidget(previewBtn_);
    buttons->addStretch(1);

    // The groups share what the window grows by; the buttons keep their width.
    auto* layout = new QHBoxLayout(central);
    layout->addWidget(group1_, 1);
    layout->addLayout(buttons, 0);
    layout->addWidget(group2_, 1);
    setCentralWidget(central);

    // Tab goes through group 1, group 2 and then the buttons. Each call links one neighbouring
    // pair, so n widgets need n - 1 calls.
    const QList<QWidget*> order = group1_->tabOrder() + group2_->tabOrder() + runButtons();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // Must come before retranslate() below, which uses the pairActions_ set here and translates
    // the menus by their tags.
    buildMenu();
    optionsDialog_ = new OptionsDialog(this);

    connect(group1_, &DatabaseGroup::entriesChanged, this, &MainWindow::updateSyncButtons);
    connect(group2_, &DatabaseGroup::entriesChanged, this, &MainWindow::updateSyncButtons);
    connect(syncBtn_, &QPushButton::clicked, this, [this] { startSync(dirBoth); });
    connect(syncZap2_, &QPushButton::clicked, this, [this] { startSync(dirTo2); });
    connect(syncZap1_, &QPushButton::clicked, this, [this] { startSync(dirTo1); });

    // Captions and entries are in place before sizeHint() is taken, so the starting size allows
    // for the texts of the current language.
    retranslate();
    loadFromSettings();
    updateSyncButtons();
    resize(sizeHint());
}

MainWindow::~MainWindow() {
    // The groups still exist at this point: Qt deletes child widgets in the base class destructor,
    // after this body.
    storeToSettings();
}

QString MainWindow::applicationTitle() {
    return QStringLiteral("Kivo Synchronizer");
}

QPushButton* MainWindow::addSyncButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Off until updateSyncButtons finds both databases complete.
    button->setEnabled(false);
    button->setAutoDefault(false);
    button->setMinimumWidth(100);
    return button;
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* fileMenu = bar->addMenu(QString());
    fileMenu->setObjectName(QStringLiteral("FileMI"));
    setLangTag(fileMenu, LangText::FileMenu);
    QAction* exit = addMenuAction(fileMenu, "FileExitMI", LangText::ExitMenuItem);
    // Ctrl+Q as on every Linux desktop, also where the platform's key scheme has no Quit key.
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    pairActions_ = new PairActions(*this, fileMenu, exit);

    QMenu* toolsMenu = bar->addMenu(QString());
    toolsMenu->setObjectName(QStringLiteral("ToolsMI"));
    setLangTag(toolsMenu, LangText::ToolsMenu);
    connect(addMenuAction(toolsMenu, "ToolsOptMI", LangText::OptionsMenuItem), &QAction::triggered, this,
            &MainWindow::showOptions);
    languageMenu_ = toolsMenu->addMenu(QString());
    languageMenu_->setObjectName(QStringLiteral("ToolsLangMI"));
    setLangTag(languageMenu_, LangText::LanguageMenu);
    CreateLanguagesMenu(languageMenu_, this, [this](int index) { switchLanguage(index); });

    QMenu* helpMenu = bar->addMenu(QString());
    helpMenu->setObjectName(QStringLiteral("HelpMI"));
    setLangTag(helpMenu, LangText::HelpMenu);
    QAction* contents = addMenuAction(helpMenu, "HelpContMI", LangText::ContentsMenuItem);
    contents->setShortcut(QKeySequence::HelpContents);
    connect(contents, &QAction::triggered, this, &MainWindow::showHelp);
    connect(addMenuAction(helpMenu, "HelpEmailMI", LangText::SupportMailMenuItem), &QAction::triggered, this,
            &MainWindow::writeToSupport);
    helpMenu->addSeparator();
    connect(addMenuAction(helpMenu, "HelpAboutMI", LangText::AboutMenuItem), &QAction::triggered, this,
            &MainWindow::showAbout);
}

void MainWindow::loadFromSettings() {
    const TSettings& s = Settings();
    group1_->setEntries(s.Database[0]);
    group2_->setEntries(s.Database[1]);
    // Called explicitly so that the buttons are right even when the new entries equal the old ones
    // and no change is signalled.
    updateSyncButtons();
}

// One name replaces the first database only, two replace both, and further names are ignored. With
// an empty list the entries from the settings stay.
void MainWindow::setStartDatabases(const QStringList& databases) {
    if (databases.size() > 0)
        group1_->setDatabase(databases.at(0));
    if (databases.size() > 1)
        group2_->setDatabase(databases.at(1));
    updateSyncButtons();
}

QList<QWidget*> MainWindow::runButtons() const {
    return {syncBtn_, syncZap2_, syncZap1_, previewBtn_};
}

// The counterpart of loadFromSettings: index 0 belongs to the first group, index 1 to the second.
void MainWindow::storeToSettings() {
    TSettings& s = Settings();
    s.Database[0] = group1_->entries();
    s.Database[1] = group2_->entries();
}

QAction* MainWindow::previewAction(TSyncDirection direction) const {
    // Gives the position in the constructor's order: 1 for dirTo2, 2 for dirTo1, and 0 for
    // anything else.
    return previewActions_[direction == dirTo2 ? 1 : direction == dirTo1 ? 2 : 0];
}

void MainWindow::setButtonsEnabled(bool enabled) {
    syncBtn_->setEnabled(enabled);
    syncZap2_->setEnabled(enabled);
    syncZap1_->setEnabled(enabled);
    previewBtn_->setEnabled(enabled);
}

void MainWindow::updateSyncButtons() {
    // The running() test matters when a group signals a change during a run: complete entries
    // alone must not switch the buttons back on.
    setButtonsEnabled(!starter_.running() && group1_->isComplete() && group2_->isComplete());
}

void MainWindow::startSync(TSyncDirection direction) {
    attempt(direction, /*preview=*/false);
}

void MainWindow::startPreview(TSyncDirection direction) {
    attempt(direction, /*preview=*/true);
}

void MainWindow::attempt(TSyncDirection direction, bool preview) {
    // The same rule as the buttons': a press that reaches here otherwise starts nothing.
    if (starter_.running() || !group1_->isComplete() || !group2_->isComplete())
        return;
    TDatabaseSettings first = group1_->entries();
    TDatabaseSettings second = group2_->entries();
    // The starter works on `first` and `second` and may put another file name in them; these
    // copies show afterwards whether it did.
    const TDatabaseSettings firstBefore = first;
    const TDatabaseSettings secondBefore = second;
    const TSyncOptions options = SyncStarter::optionsFromSettings();

    // The buttons stay off for the whole attempt, whatever reaches the window meanwhile.
    setButtonsEnabled(false);
    if (preview)
        starter_.preview(first, second, direction, options);
    else
        starter_.start(first, second, direction, options);

    // A database restored from a backup is the one to name from now on.
    if (first.LocDBFile != firstBefore.LocDBFile || first.NetFile != firstBefore.NetFile)
        group1_->setEntries(first);
    // A side with both file names unchanged is not written back, so its controls stay as they are.
    // If only NetFile of the second side went from "/db/a.kivo" to "/db/b.kivo", only the second
    // group is set.
    if (second.LocDBFile != secondBefore.LocDBFile || second.NetFile != secondBefore.NetFile)
        group2_->setEntries(second);
    // Computed anew rather than simply switched on, since the entries may have changed during the
    // attempt.
    updateSyncButtons();
}

void MainWindow::showOptions() {
    // The dialog built in the constructor is reused each time; exec() returns once it is closed.
    optionsDialog_->exec();
}

void MainWindow::switchLanguage(int languageIndex) {
    // Has to precede retranslate, which fetches its texts in the language set here.
    SetLanguage(languageIndex);
    retranslate();
}

// A missing page gives an error message naming its path. Otherwise the desktop is asked first, and
// the program's own help window is the fallback when that fails.
void MainWindow::showHelp() {
    const QString path = helpPagePath();
    if (!QFileInfo::exists(path)) {
        userInterface().showMessage(GetLangStr(LangText::ErrorCaption), appText(LangText::HelpMissing).arg(path),
                                    MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    if (!openExternalUrl(QUrl::fromLocalFile(path)))
        HelpWindow::showPage(path, this);
}

void MainWindow::writeToSupport() {
    const QUrl url = supportMailUrl();
    if (openExternalUrl(url))
        return;
    // The message includes the whole link, so the user can still read the support address in it.
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), appText(LangText::LinkFailed).arg(url.toString()),
                                MessageIcon::Error, MessageButtons::Ok);
}

void MainWindow::showAbout() {
    ShowAboutForm(this);
}

// SetLangStr handles the tagged objects; the lines after it set texts that have no tag. A new
// untagged text must be added here too, or it keeps the previous language after a switch.
void MainWindow::retranslate() {
    SetLangStr(this);
    group1_->setTitle(appText(LangText::SummaryFirst));
    group2_->setTitle(appText(LangText::SummarySecond));
    // Only now do the labels hold their new texts, whose widths decide the column.
    group1_->alignColumns();
    group2_->alignColumns();
    syncZap2_->setToolTip(appText(LangText::OneWayTo2Hint));
    syncZap1_->setToolTip(appText(LangText::OneWayTo1Hint));
    previewBtn_->setText(appText(LangText::PreviewButton));
    for (int i = 0; i < 3; ++i)
        previewActions_[i]->setText(appSubText(LangText::PreviewDirections, i));
    pairActions_->retranslate();
    // Kept last because a later setText on a button would discard the mnemonic assigned to it.
    AssignMnemonics(this, {syncBtn_, previewBtn_});
}

// An empty viewer brings back the built-in summary window.
void MainWindow::setSummaryViewer(SyncStarter::SummaryViewer viewer) {
    summaryViewer_ = std::move(viewer);
}

// Items and log details come from the starter's record of its last run, so they match `summary`
// only while no other run has followed.
void MainWindow::showSummaryWindow(const TSyncSummary& summary) {
    TSummaryExtras extras;
    extras.items = starter_.lastItems();
    extras.logRun = starter_.lastLogRun();
    extras.logProblem = starter_.lastLogProblem();
    RunSummaryView view(summary, extras, this);
    view.exec();
}

}  // namespace kivo
