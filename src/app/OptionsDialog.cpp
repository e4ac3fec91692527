/*
 * Builds the options window and moves its state to and from the shared settings. The constructor
 * turns the rows of the kinds table into check boxes and pairs each with its bit of SyncItems;
 * loading and storing then walk that one list, so neither names a kind. Showing the dialog reloads
 * the boxes, which discards ticks left by a cancelled visit.
 */
#include "app/OptionsDialog.h"

#include "app/LangWidgets.h"
#include "shell/LangTexts.h"
#include "shell/Settings.h"
#include "sync/SyncKinds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace kivo {

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsDialog"));
    setLangTag(this, LangText::OptionsCaption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("GroupBox1"));
    setLangTag(kinds, LangText::SyncGroup);
    auto* kindsLabel = new QLabel(kinds);
    kindsLabel->setObjectName(QStringLiteral("Label1"));
    kindsLabel->setWordWrap(true);
    setLangTag(kindsLabel, LangText::KindsToSync);

    // One box for every kind the options offer, in the places the table of kinds gives them.
    std::vector<const SyncKindRow*> options = syncKindOptions();
    std::sort(options.begin(), options.end(),
              [](const SyncKindRow* a, const SyncKindRow* b) { return a->option.place < b->option.place; });
    kinds->setMinimumWidth(320);
    auto* kindsGrid = new QGridLayout(kinds);
    kindsGrid->setHorizontalSpacing(24);
    kindsGrid->addWidget(kindsLabel, 0, 0, 1, 2);
    // Row 0 holds the label across both columns, so the boxes start in row 1 and fill left to
    // right in order of place: five kinds land at (1,0), (1,1), (2,0), (2,1) and (3,0).
    int row = 1;
    int column = 0;
    for (const SyncKindRow* kind : options) {
        auto* box = new QCheckBox(kinds);
        box->setObjectName(QLatin1String(kind->option.box));
        setLangTag(box, kind->option.text);
        kindBoxes_.append({box, syncKindOptionBit(*kind)});
        kindsGrid->addWidget(box, row, column);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    }

    allowDeleteCB_ = addCheckBox("AllowDeleteCB", LangText::SyncDeletions);
    inclPrivateCB_ = addCheckBox("InclPrivateCB", LangText::IncludePrivate);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKBtn"));
    setLangTag(ok, LangText::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    setLangTag(cancel, LangText::Cancel);
    // The settings are written before accept() ends the dialog, so code that acts on its result
    // already finds the new values.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        storeToSettings();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(allowDeleteCB_);
    layout->addWidget(inclPrivateCB_);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // The dialog keeps to its size hint, so it follows the length of the translated texts and
    // cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QCheckBox* OptionsDialog::addCheckBox(const char* name, int textNumber) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QLatin1String(name));
    setLangTag(box, textNumber);
    return box;
}

void OptionsDialog::loadFromSettings() {
    SetLangStr(this);
    const TSettings& s = Settings();
    // SyncItems is stored signed while the set works on unsigned bits. The casts here and in
    // storeToSettings keep the bit pattern: bit 15 alone is stored as -32768 and read back as
    // 32768.
    const TItemTypes items(static_cast<quint16>(s.SyncItems));
    for (const KindBox& kind : kindBoxes_)
        kind.box->setChecked(items.Contains(kind.itemType));
    allowDeleteCB_->setChecked(s.AllowDelete);
    inclPrivateCB_->setChecked(s.IncludePrivate);
}

void OptionsDialog::storeToSettings() {
    TSettings& s = Settings();
    // The new set comes from the ticked boxes alone; bits of the old value that no box stands for
    // are not carried over.
    TItemTypes items;
    for (const KindBox& kind : kindBoxes_)
        if (kind.box->isChecked())
            items.Include(kind.itemType);
    s.SyncItems = static_cast<qint16>(items.Bits());
    s.AllowDelete = allowDeleteCB_->isChecked();
    s.IncludePrivate = inclPrivateCB_->isChecked();
}

void OptionsDialog::showEvent(QShowEvent* event) {
    loadFromSettings();
    QDialog::showEvent(event);
}

}  // namespace kivo
