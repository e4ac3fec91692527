#pragma once
// The main window's named pairs, in its File menu: "Save pair as…" puts the window's current pair
// (its two databases, their server logins and the options of the settings) under a name into the
// named pairs (sync/NamedPairs.h), with the passwords whose remember box is checked, which the
// pair's runs without a person then find (sync/PairSecrets.h); "Load pair" lists the named pairs
// and fills the window from the one chosen: both sides with what is remembered for them, and the
// options it sets. The window's direction buttons stay as they are: a pair saved anew runs both
// ways, one saved again keeps its direction (a pair its file describes wrongly is replaced whole).
//
// Errors (a file that cannot be read or written, a pair its file describes wrongly) are shown as
// messages; nothing of a pair that failed to load reaches the window. Main thread only.

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace kivo {

class MainWindow;

class PairActions : public QObject {
    Q_OBJECT
public:
    // Puts the two entries into `fileMenu` before `before`.
    PairActions(MainWindow& window, QMenu* fileMenu, QAction* before);

    QAction* saveAction() const { return save_; }
    QMenu* loadMenu() const { return load_; }

    // Saves the window's pair as `name`. A name that may not name a pair is refused, and replacing a
    // pair asks first. True when it was saved.
    bool savePair(const QString& name);
    // Fills the window from the pair `name`. True when it was loaded.
    bool loadPair(const QString& name);
    // Asks for a name (the dialog), then saves.
    void askAndSave();

    void retranslate();

private:
    void fillLoadMenu();
    void showError(const QString& text) const;

    MainWindow& window_;
    QAction* save_ = nullptr;
    QMenu* load_ = nullptr;
};

}  // namespace kivo
