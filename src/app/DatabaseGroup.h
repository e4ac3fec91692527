#pragma once
// One of the two groups of controls of the main window: a database, either a local file or a
// database on a server with its login. The group of the first database is built with side 1 and
// named like its controls ("Local1RB", "LocFile1CB", …), the second with side 2 ("Local2RB", …).
//
// The group reads its drop-down lists from the process-wide histories (shell/Settings.h) each
// time one drops down, and never writes settings itself: the window copies `entries()` into the
// settings. Main thread only.

#include "shell/Settings.h"

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kivo {

class HistoryComboBox;

class DatabaseGroup : public QGroupBox {
    Q_OBJECT
public:
    // `side` is 1 or 2.
    explicit DatabaseGroup(int side, QWidget* parent = nullptr);

    int side() const { return side_; }

    // The values of the controls, in the form of that side's settings (DBType 1 = server page).
    TDatabaseSettings entries() const;
    // Sets every control; the login is shown in upper case.
    void setEntries(const TDatabaseSettings& entries);
    // Whether the controls name a database completely (see DatabaseSide.h).
    bool isComplete() const;
    // Names the database `descriptor` as if it had been typed: a server database ("host:/path")
    // on the server page with its server and file, anything else as a local file (its absolute
    // path) on the local page. Logins and passwords stay as they are.
    void setDatabase(const QString& descriptor);

    // The group's fields and buttons in the order Tab visits them: the page choice (the chosen
    // button first: Tab stops at it, the arrow keys choose the other), then the local page, then
    // the server page with its login (only the shown page's are reached).
    QList<QWidget*> tabOrder() const;

    // The handlers of the group's controls, public so that the window and its tests can drive them.
    // Shows the local (false) or server (true) page.
    void showServerPage(bool server);
    // Fills a drop-down with its history: files, servers, or the logins of the login history.
    void fillFileDropDown(HistoryComboBox* combo);
    void fillServerDropDown();
    void fillLoginDropDown();
    // The login drop-down's item `index` was chosen: its password and data password go to the edits
    // and the remember box is checked exactly when the password is not empty. -1 or an entry that
    // is gone gives empty passwords.
    void chooseLogin(int index);
    // "..." beside the file: the file-open dialog for "*.kivo" files.
    void selectLocalFile();
    // "..." beside the server: a menu of the server history; the chosen one goes to the server box.
    void selectServer();
    QMenu* serverMenu() const { return serverMenu_; }

    // Lines up the boxes of both pages and of the login group in one column, whatever the width of
    // the captions in the current language (called after the texts changed).
    void alignColumns();

signals:
    // Any file, server, login or password text or the page changed (the window's TextChange).
    void entriesChanged();

private:
    QLabel* addLabel(const char* name, int textNumber, QWidget* buddy);
    void buildLocalPage(QWidget* page);
    void buildServerPage(QWidget* page);
    QString name(const char* pattern) const;
    void checkedChoiceFirst();

    QList<QLabel*> outerLabels_;  // captions of the page grids
    QList<QLabel*> innerLabels_;  // captions inside the login group

    int side_;
    QRadioButton* localRB_ = nullptr;
    QRadioButton* netRB_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    HistoryComboBox* locFileCB_ = nullptr;
    QPushButton* locSelFileBtn_ = nullptr;
    QLineEdit* locPassEd_ = nullptr;
    QCheckBox* locRememberCB_ = nullptr;
    HistoryComboBox* serverCB_ = nullptr;
    QPushButton* selServerBtn_ = nullptr;
    QMenu* serverMenu_ = nullptr;
    HistoryComboBox* netFileCB_ = nullptr;
    QGroupBox* loginGroup_ = nullptr;
    HistoryComboBox* loginCB_ = nullptr;
    QLineEdit* netPassEd_ = nullptr;
    QLineEdit* netDataPassEd_ = nullptr;
    QCheckBox* netRememberCB_ = nullptr;
};

}  // namespace kivo
