#pragma once
// The options dialog: which kinds of items take part in a run, whether deletions are carried over
// and whether private items are included. It shows the settings "SyncItems", "AllowDelete" and
// "IncludePrivate" each time it is shown and writes them back only on OK (the settings file itself
// is written when the program ends). Main thread only.

#include "items/ItemTypes.h"

#include <QDialog>

class QCheckBox;

namespace kivo {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Translates the dialog and sets the boxes from the settings (what showing it does).
    void loadFromSettings();
    // Writes the boxes into the settings (what OK does).
    void storeToSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* addCheckBox(const char* name, int textNumber);

    // A box of a kind the options offer (sync/SyncKinds.h) and the bit of "SyncItems" it stands for.
    struct KindBox {
        QCheckBox* box;
        TItemType itemType;
    };
    QList<KindBox> kindBoxes_;
    QCheckBox* allowDeleteCB_ = nullptr;
    QCheckBox* inclPrivateCB_ = nullptr;
};

}  // namespace kivo
