/*
 * Joins the File menu to two stores, the named pairs and their remembered secrets. Saving goes
 * from the name prompt to savePair, which reads both database groups and the settings; loading
 * runs the other way and gathers everything before it touches a control. The store objects live
 * for one call only, so each command starts from what is stored at that moment. A standard
 * exception ends as a message or, while the menu fills, as a disabled entry.
 */
#include "app/PairActions.h"

#include "app/AppTexts.h"
#include "app/DatabaseGroup.h"
#include "app/MainWindow.h"
#include "app/WindowPair.h"
#include "shell/ErrorText.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/UserInterface.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

namespace kivo {

PairActions::PairActions(MainWindow& window, QMenu* fileMenu, QAction* before) : QObject(&window), window_(window) {
    save_ = new QAction(fileMenu);
    save_->setObjectName(QStringLiteral("FileSavePairMI"));
    // Each insertion lands directly in front of `before`, so the order of the calls is the order
    // in the menu: save, load, separator, `before`.
    fileMenu->insertAction(before, save_);
    connect(save_, &QAction::triggered, this, &PairActions::askAndSave);
    load_ = new QMenu(fileMenu);
    load_->setObjectName(QStringLiteral("FileLoadPairMI"));
    fileMenu->insertMenu(before, load_);
    fileMenu->insertSeparator(before);
    // The file may change behind the window's back (kivosync-cli pair add): read when it opens.
    connect(load_, &QMenu::aboutToShow, this, &PairActions::fillLoadMenu);
    // Needs both entries to exist, so it comes last; until then they have no text.
    retranslate();
}

void PairActions::retranslate() {
    save_->setText(appText(LangText::SavePairMenuItem));
    load_->setTitle(appText(LangText::LoadPairMenuItem));
}

void PairActions::showError(const QString& text) const {
    userInterface().showMessage(GetLangStr(LangText::ErrorCaption), text, MessageIcon::Error, MessageButtons::Ok);
}

void PairActions::fillLoadMenu() {
    load_->clear();
    QStringList names;
    try {
        TPairsFile pairs;
        pairs.load();
        names = pairs.names();
    } catch (const std::exception& error) {
        QAction* problem = load_->addAction(errorText(error));
        problem->setEnabled(false);
        return;
    }
    if (names.isEmpty()) {
        load_->addAction(appText(LangText::NoPairs))->setEnabled(false);
        return;
    }
    for (const QString& name : names) {
        // The handler keeps its own copy of the name, since the list is gone by the time an entry
        // is chosen.
        QAction* action = load_->addAction(name);
        // A pair's name has no '&': nothing becomes a mnemonic by accident.
        connect(action, &QAction::triggered, this, [this, name] { loadPair(name); });
    }
}

void PairActions::askAndSave() {
    bool ok = false;
    const QString name = QInputDialog::getText(&window_, appText(LangText::SavePairCaption),
                                               appText(LangText::PairNamePrompt), QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    // Cancelling and a blank name both end here without a message; " Work " is saved as "Work".
    if (ok && !name.isEmpty())
        savePair(name);
}

bool PairActions::savePair(const QString& name) {
    if (!IsPairName(name)) {
        showError(appText(LangText::PairNameInvalid).arg(name));
        return false;
    }
    const TDatabaseSettings first = window_.group(1)->entries();
    const TDatabaseSettings second = window_.group(2)->entries();
    try {
        TPairsFile pairs;
        pairs.load();
        TSyncDirection direction = dirBoth;
        // Only the direction is taken over from the old pair; everything else comes from the
        // window and the settings. A pair that states no direction counts as both ways. Answering
        // anything but Yes returns before either store is written.
        if (pairs.contains(name)) {
            if (userInterface().showMessage(GetLangStr(LangText::WarningCaption),
                                            appText(LangText::PairExists).arg(name), MessageIcon::Question,
                                            MessageButtons::YesNo) != MessageResult::Yes)
                return false;
            try {
                direction = pairs.pair(name).direction.value_or(dirBoth);
            } catch (const EPairsError&) {
                // A section its file describes wrongly is replaced whole, mistakes and all.
                pairs.remove(name);
            }
        }
        pairs.put(NamedPairOfSides(name, first, second, Settings(), direction));
        // The pair is saved before its secrets, so no secrets are written for a pair whose own
        // file could not be saved.
        pairs.save();
        TPairSecrets secrets;
        secrets.load();
        for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
            TPairSideSecrets remembered = RememberedSecretsOf(side == TSyncSide::DB1 ? first : second);
            secrets.remember(name, side, remembered);
            remembered.wipe();
        }
        secrets.save();
    } catch (const std::exception& error) {
        showError(errorText(error));
        return false;
    }
    return true;
}

bool PairActions::loadPair(const QString& name) {
    TNamedPair pair;
    TPairSideSecrets remembered[2];
    // Whatever has to be read is read into locals here, and a failure returns before the first
    // control changes.
    try {
        TPairsFile pairs;
        pairs.load();
        pair = pairs.pair(name);
        TPairSecrets secrets;
        secrets.load();
        for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2})
            remembered[sideIndex(side)] = secrets.side(pair.name, side);
    } catch (const std::exception& error) {
        showError(errorText(error));
        return false;
    }
    for (const TSyncSide side : {TSyncSide::DB1, TSyncSide::DB2}) {
        // sideIndex counts from 0 and group() from 1: DB1 uses remembered[0] and group(1), DB2
        // remembered[1] and group(2). The local secrets are wiped once the group has been filled.
        window_.group(sideIndex(side) + 1)->setEntries(SideOfPair(pair, side, remembered[sideIndex(side)]));
        remembered[sideIndex(side)].wipe();
    }
    ApplyPairOptions(pair, Settings());
    // The enabling rule looks at both sides, so it runs after both are filled.
    window_.updateSyncButtons();
    return true;
}

}  // namespace kivo
