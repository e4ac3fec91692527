/*
 * Builds and runs the entry fields for one of the two databases: a pair of radio buttons chooses
 * between a page for a local file and a page for a database on a server. Values enter through
 * setEntries, setDatabase, the history lists or the user's typing, and leave through entries,
 * which reads both pages. Radio button, visible page and tab order belong together and are changed
 * together. Listeners learn of changes through entriesChanged. The history lists come from the
 * shared Settings() and are read again each time a list opens.
 */
#include "app/DatabaseGroup.h"

#include "app/DatabaseSide.h"
#include "app/HistoryComboBox.h"
#include "app/LangWidgets.h"
#include "app/LoginHistory.h"
#include "app/UpperCaseValidator.h"
#include "db/DatabaseDescriptor.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kivo {

namespace {

// Text numbers of the group's captions.

constexpr int kLocalPage = 0;
// The page numbers follow the order of the addWidget calls in the constructor, local page first;
// the two have to change together.
constexpr int kServerPage = 1;

QPushButton* browseButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    // Just wide enough for the dots, like the boxes beside it are high.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    // A push button in a dialog is auto-default unless told otherwise, and Enter in one of the
    // fields could then open the file or server choice.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* passwordEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

// The local page must be built before the server page, because both store their captions in
// outerLabels_ and the local one counts on finding that list empty. The stack shows the page added
// first, which agrees with the local button checked here.
DatabaseGroup::DatabaseGroup(int side, QWidget* parent) : QGroupBox(parent), side_(side) {
    setObjectName(side_ == 1 ? QStringLiteral("GroupBox1") : QStringLiteral("GroupBox3"));

    localRB_ = new QRadioButton(this);
    localRB_->setObjectName(name("Local%1RB"));
    setLangTag(localRB_, LangText::LocalFile);
    netRB_ = new QRadioButton(this);
    netRB_->setObjectName(name("Net%1RB"));
    setLangTag(netRB_, LangText::DatabaseServer);
    localRB_->setChecked(true);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(name("PageControl%1"));
    auto* localPage = new QWidget(pages_);
    localPage->setObjectName(name("Local%1TS"));
    auto* serverPage = new QWidget(pages_);
    serverPage->setObjectName(name("Net%1TS"));
    buildLocalPage(localPage);
    buildServerPage(serverPage);
    pages_->addWidget(localPage);
    pages_->addWidget(serverPage);

    auto* choice = new QHBoxLayout;
    choice->addWidget(localRB_);
    choice->addWidget(netRB_);
    choice->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(pages_);

    // Each call places one widget directly behind its predecessor, so the chain has to be laid
    // from front to back, and only after both pages have created their widgets.
    const QList<QWidget*> order = tabOrder();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    // clicked comes from the user's click and not from setChecked, so showServerPage can set the
    // buttons itself without being called again.
    connect(localRB_, &QRadioButton::clicked, this, [this] { showServerPage(false); });
    connect(netRB_, &QRadioButton::clicked, this, [this] { showServerPage(true); });
    connect(locSelFileBtn_, &QPushButton::clicked, this, &DatabaseGroup::selectLocalFile);
    connect(selServerBtn_, &QPushButton::clicked, this, &DatabaseGroup::selectServer);
    connect(locFileCB_, &HistoryComboBox::aboutToDropDown, this, [this] { fillFileDropDown(locFileCB_); });
    connect(netFileCB_, &HistoryComboBox::aboutToDropDown, this, [this] { fillFileDropDown(netFileCB_); });
    connect(serverCB_, &HistoryComboBox::aboutToDropDown, this, &DatabaseGroup::fillServerDropDown);
    connect(loginCB_, &HistoryComboBox::aboutToDropDown, this, &DatabaseGroup::fillLoginDropDown);
    // activated fires only when the user picks a row. Setting the login from code, as setEntries
    // does, therefore never replaces the passwords.
    connect(loginCB_, qOverload<int>(&QComboBox::activated), this, &DatabaseGroup::chooseLogin);
    // editTextChanged and textChanged also fire when code sets a text, so listeners hear of typing
    // and of loaded values alike.
    for (QComboBox* combo : {static_cast<QComboBox*>(locFileCB_), static_cast<QComboBox*>(serverCB_),
                             static_cast<QComboBox*>(netFileCB_), static_cast<QComboBox*>(loginCB_)})
        connect(combo, &QComboBox::editTextChanged, this, &DatabaseGroup::entriesChanged);
    for (QLineEdit* edit : {locPassEd_, netPassEd_, netDataPassEd_})
        connect(edit, &QLineEdit::textChanged, this, &DatabaseGroup::entriesChanged);
}

// Puts the side number into an object name: "Local%1RB" becomes "Local1RB" on side 1. Names that
// differ between the sides in more than the number are written out where they are set.
QString DatabaseGroup::name(const char* pattern) const {
    return QString::fromLatin1(pattern).arg(side_);
}

// The label becomes a sibling of its field, so the field must already have its parent. The caller
// still has to put the label into a layout. As buddy, the field gets the focus when the caption's
// shortcut key is pressed.
QLabel* DatabaseGroup::addLabel(const char* labelName, int textNumber, QWidget* buddy) {
    auto* label = new QLabel(buddy->parentWidget());
    label->setObjectName(name(labelName));
    label->setBuddy(buddy);
    setLangTag(label, textNumber);
    return label;
}

void DatabaseGroup::buildLocalPage(QWidget* page) {
    locFileCB_ = new HistoryComboBox(page);
    locFileCB_->setObjectName(name("LocFile%1CB"));
    locFileCB_->holdPaths();
    locFileCB_->setMinimumContentsLength(18);
    locSelFileBtn_ = browseButton(page);
    locSelFileBtn_->setObjectName(side_ == 1 ? QStringLiteral("LocSelFile1Btn") : QStringLiteral("LocalSelFile2Btn"));
    locPassEd_ = passwordEdit(page);
    locPassEd_->setObjectName(name("LocPass%1Ed"));
    locRememberCB_ = new QCheckBox(page);
    locRememberCB_->setObjectName(name("LocRemember%1CB"));
    setLangTag(locRememberCB_, LangText::RememberPassword);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    // The fixed positions 0 and 1 used below hold only because nothing was added to outerLabels_
    // before.
    outerLabels_ << addLabel("LocFile%1Lab", LangText::DatabaseFileLabel, locFileCB_)
                 << addLabel("LocPass%1Lab", LangText::DataPasswordLabel, locPassEd_);
    grid->addWidget(outerLabels_.at(0), 0, 0);
    grid->addWidget(locFileCB_, 0, 1);
    grid->addWidget(locSelFileBtn_, 0, 2);
    grid->addWidget(outerLabels_.at(1), 1, 0);
    grid->addWidget(locPassEd_, 1, 1, 1, 2);
    grid->addWidget(locRememberCB_, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row 3 takes the spare height, which keeps the fields together at the top when the
    // other page is taller.
    grid->setRowStretch(3, 1);
}

void DatabaseGroup::buildServerPage(QWidget* page) {
    serverCB_ = new HistoryComboBox(page);
    serverCB_->setObjectName(name("Server%1CB"));
    selServerBtn_ = browseButton(page);
    selServerBtn_->setObjectName(name("SelServer%1Btn"));
    serverMenu_ = new QMenu(selServerBtn_);
    serverMenu_->setObjectName(name("Server%1Menu"));
    netFileCB_ = new HistoryComboBox(page);
    netFileCB_->setObjectName(name("NetFile%1CB"));
    netFileCB_->holdPaths();

    loginGroup_ = new QGroupBox(page);
    loginGroup_->setObjectName(side_ == 1 ? QStringLiteral("GroupBox2") : QStringLiteral("GroupBox4"));
    setLangTag(loginGroup_, LangText::LoginData);
    loginCB_ = new HistoryComboBox(loginGroup_);
    loginCB_->setObjectName(name("Login%1CB"));
    loginCB_->setValidator(new UpperCaseValidator(loginCB_));
    loginCB_->setCompleter(nullptr);  // a login is chosen from the list, never completed behind the user's back
    netPassEd_ = passwordEdit(loginGroup_);
    netPassEd_->setObjectName(name("NetPass%1Ed"));
    netDataPassEd_ = passwordEdit(loginGroup_);
    netDataPassEd_->setObjectName(name("NetDataPass%1Ed"));
    netRememberCB_ = new QCheckBox(loginGroup_);
    netRememberCB_->setObjectName(name("NetRemember%1CB"));
    setLangTag(netRememberCB_, LangText::RememberPassword);

    // Kept apart from outerLabels_ because these captions sit inside the login group's margin and
    // need a different width in alignColumns.
    innerLabels_ << addLabel("Login%1Lab", LangText::ServerLoginLabel, loginCB_)
                 << addLabel("NetPass%1Lab", LangText::ServerPasswordLabel, netPassEd_)
                 << addLabel("NetDataPass%1Lab", LangText::DataPasswordLabel, netDataPassEd_);
    auto* login = new QGridLayout(loginGroup_);
    login->addWidget(innerLabels_.at(0), 0, 0);
    login->addWidget(loginCB_, 0, 1);
    login->addWidget(innerLabels_.at(1), 1, 0);
    login->addWidget(netPassEd_, 1, 1);
    login->addWidget(innerLabels_.at(2), 2, 0);
    login->addWidget(netDataPassEd_, 2, 1);
    login->addWidget(netRememberCB_, 3, 1);
    login->setColumnStretch(1, 1);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    // The local page's two captions are already in the list, so the server page's own start at 2
    // and are found at 2 and 3.
    const int firstServerLabel = int(outerLabels_.size());
    outerLabels_ << addLabel("Server%1Lab", LangText::ServerLabel, serverCB_)
                 << addLabel("NetFile%1Lab", LangText::DatabaseFileLabel, netFileCB_);
    grid->addWidget(outerLabels_.at(firstServerLabel), 0, 0);
    grid->addWidget(serverCB_, 0, 1);
    grid->addWidget(selServerBtn_, 0, 2);
    grid->addWidget(outerLabels_.at(firstServerLabel + 1), 1, 0);
    grid->addWidget(netFileCB_, 1, 1, 1, 2);
    grid->addWidget(loginGroup_, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
}

// Gives all captions of both pages a common right edge, so the fields line up. With a margin of 9,
// a widest outer caption of 120 and a widest inner one of 115, the width is max(120, 115 + 9) =
// 124; outer captions get 124 and inner ones 115, which ends at 9 + 115 = 124 too. Needs both
// pages built, since it reads the login group's layout.
void DatabaseGroup::alignColumns() {
    // The login group's captions start further right by the group's own margin.
    const int inset = loginGroup_->layout()->contentsMargins().left();
    int width = 0;
    for (QLabel* label : outerLabels_)
        width = qMax(width, label->sizeHint().width());
    for (QLabel* label : innerLabels_)
        width = qMax(width, label->sizeHint().width() + inset);
    for (QLabel* label : outerLabels_)
        label->setFixedWidth(width);
    for (QLabel* label : innerLabels_)
        label->setFixedWidth(width - inset);
}

// Reads the hidden page as well, so what was entered for the other kind of database is kept.
// DBType tells which half counts: 1 for the server, 0 for the local file.
TDatabaseSettings DatabaseGroup::entries() const {
    TDatabaseSettings e;
    e.DBType = netRB_->isChecked() ? 1 : 0;
    e.LocDBFile = locFileCB_->currentText();
    e.LocPass = locPassEd_->text();
    e.LocRememb = locRememberCB_->isChecked();
    e.Server = serverCB_->currentText();
    e.NetFile = netFileCB_->currentText();
    e.NetLogin = loginCB_->currentText();
    e.NetPass = netPassEd_->text();
    e.NetDataPass = netDataPassEd_->text();
    e.NetRememb = netRememberCB_->isChecked();
    return e;
}

// Any DBType other than 1 selects the local page. The text fields send entriesChanged one by one
// while they are filled, so a listener may see old and new values mixed until the last signal.
void DatabaseGroup::setEntries(const TDatabaseSettings& e) {
    (e.DBType == 1 ? netRB_ : localRB_)->setChecked(true);
    pages_->setCurrentIndex(e.DBType == 1 ? kServerPage : kLocalPage);
    // Has to follow setChecked, because it reads the button's state.
    checkedChoiceFirst();
    locFileCB_->setEditText(e.LocDBFile);
    locPassEd_->setText(e.LocPass);
    locRememberCB_->setChecked(e.LocRememb);
    serverCB_->setEditText(e.Server);
    netFileCB_->setEditText(e.NetFile);
    // A validator checks typing, not text set from code, so the capitals are made here.
    loginCB_->setEditText(e.NetLogin.toUpper());
    netPassEd_->setText(e.NetPass);
    netDataPassEd_->setText(e.NetDataPass);
    netRememberCB_->setChecked(e.NetRememb);
    // Needed even though the text fields report their own changes: radio buttons and check boxes
    // set from code send nothing, and the texts may all have stayed the same.
    emit entriesChanged();
}

bool DatabaseGroup::isComplete() const {
    return isSideComplete(entries());
}

// Fills only the file, or the server and its file; login, passwords and the other page's fields
// stay as they were.
void DatabaseGroup::setDatabase(const QString& descriptor) {
    // An existing file is a local database whatever its name holds (a colon, say).
    const DatabaseDescriptor named(descriptor);
    const bool server = !QFileInfo::exists(descriptor) && named.isServer();
    if (server) {
        serverCB_->setEditText(named.server());
        netFileCB_->setEditText(named.path());
    } else {
        // A relative name is resolved against the current directory: "data.kivo" in /work becomes
        // "/work/data.kivo". The entry then still means the same file if the program later runs
        // from elsewhere.
        locFileCB_->setEditText(QFileInfo(descriptor).absoluteFilePath());
    }
    showServerPage(server);
}

// Lists the fields of both pages; Tab passes over those on the hidden page. The order of the first
// two depends on the current choice, so a list fetched earlier is out of date after a switch.
QList<QWidget*> DatabaseGroup::tabOrder() const {
    QWidget* chosen = netRB_->isChecked() ? netRB_ : localRB_;
    QWidget* other = chosen == netRB_ ? localRB_ : netRB_;
    return {chosen,        other,      locFileCB_, locSelFileBtn_, locPassEd_,     locRememberCB_, serverCB_,
            selServerBtn_, netFileCB_, loginCB_,   netPassEd_,     netDataPassEd_, netRememberCB_};
}

// Serves the radio buttons and setDatabase. After a click the button is checked already and
// setChecked changes nothing; for setDatabase it makes the choice, and checking one button
// releases the other.
void DatabaseGroup::showServerPage(bool server) {
    (server ? netRB_ : localRB_)->setChecked(true);
    pages_->setCurrentIndex(server ? kServerPage : kLocalPage);
    checkedChoiceFirst();
    emit entriesChanged();
}

// Only the two buttons change places, since setTabOrder moves its second widget directly behind
// the first: local, server, file becomes server, local, file.
void DatabaseGroup::checkedChoiceFirst() {
    // Tab stops at the first button of the exclusive pair (the arrows choose between them): the
    // chosen one, so that Tab lands on what is chosen.
    if (netRB_->isChecked())
        setTabOrder(netRB_, localRB_);
    else
        setTabOrder(localRB_, netRB_);
}

void DatabaseGroup::fillFileDropDown(HistoryComboBox* combo) {
    combo->setHistoryItems(Settings().FileHistory);
}

void DatabaseGroup::fillServerDropDown() {
    serverCB_->setHistoryItems(Settings().ServerHistory);
}

// Row and history position are collected side by side, because a row's number in the list need not
// be its place in the history. The position travels with the row as item data, and chooseLogin
// reads it back from there.
void DatabaseGroup::fillLoginDropDown() {
    QStringList logins;
    QList<int> positions;
    for (const TLoginChoice& choice : loginChoices(Settings().LoginHistory)) {
        logins.append(choice.Login);
        positions.append(choice.HistoryIndex);
    }
    loginCB_->setHistoryItems(logins, positions);
}

// The entry starts out empty and is filled only if the row carries a usable position. In every
// other case both passwords are cleared, so those of the previously chosen login do not stay
// beside the new name.
void DatabaseGroup::chooseLogin(int index) {
    TLoginEntry entry;
    const QStringList& history = Settings().LoginHistory;
    if (index >= 0 && index < loginCB_->count()) {
        bool ok = false;
        const int position = loginCB_->itemData(index).toInt(&ok);
        // The history may have changed since the list was filled: position 2 in a history that now
        // has two entries is out of range and counts as no entry.
        if (ok && position >= 0 && position < history.size())
            entry = splitLoginEntry(history.at(position));
    }
    netPassEd_->setText(entry.Password);
    netDataPassEd_->setText(entry.DataPassword);
    // Follows the server password alone; an entry with only a data password leaves the box
    // unchecked.
    netRememberCB_->setChecked(!entry.Password.isEmpty());
}

void DatabaseGroup::selectLocalFile() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("*.kivo"));
    dialog.setDefaultSuffix(QStringLiteral("kivo"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QString current = locFileCB_->currentText();
    if (!current.isEmpty())
        dialog.selectFile(current);
    // Cancelling leaves the field as it was and sends no signal.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    locFileCB_->setEditText(dialog.selectedFiles().constFirst());
    emit entriesChanged();
}

// The menu is built anew on each click, so it shows the current history and marks the server now
// in the field. With no history only the heading appears.
void DatabaseGroup::selectServer() {
    // There is no browser for the computers of the network here: the servers used before are offered.
    serverMenu_->clear();
    // A disabled entry serves as the heading. A menu entry has one line, so the text's line breaks
    // become spaces.
    QAction* title =
        serverMenu_->addAction(GetLangStr(LangText::SelectServer).replace(QLatin1Char('\r'), QLatin1Char(' ')));
    title->setEnabled(false);
    serverMenu_->addSeparator();
    const QString current = serverCB_->currentText();
    for (const QString& server : Settings().ServerHistory) {
        // A single "&" would mark a shortcut key and vanish from the name. The doubling is done on
        // a copy; the handler below captures the plain name, which is what goes into the field.
        QAction* action = serverMenu_->addAction(QString(server).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setCheckable(true);
        action->setChecked(server == current);
        connect(action, &QAction::triggered, this, [this, server] {
            serverCB_->setEditText(server);
            emit entriesChanged();
        });
    }
    // popup returns at once while the menu is still open, so the menu has to outlive this method:
    // it is a member whose parent is the button. The point is the button's lower left corner.
    serverMenu_->popup(selServerBtn_->mapToGlobal(QPoint(0, selServerBtn_->height())));
}

}  // namespace kivo
