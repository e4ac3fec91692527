/*
 * An editable combo box that asks for its items each time it opens: showPopup emits
 * aboutToDropDown, the receiver calls setHistoryItems, and only then does the base class show the
 * list.
 */
#include "app/HistoryComboBox.h"

#include "app/PathLineEdit.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

namespace kivo {

HistoryComboBox::HistoryComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
}

void HistoryComboBox::setHistoryItems(const QStringList& items, const QList<int>& itemData) {
    const QString typed = currentText();
    const int cursor = lineEdit() ? lineEdit()->cursorPosition() : 0;
    {
        // Refilling is not a change of the text: no handler sees it.
        const QSignalBlocker blocker(this);
        clear();
        for (int i = 0; i < items.size(); ++i)
            addItem(items.at(i), i < itemData.size() ? QVariant(itemData.at(i)) : QVariant());
        // The first item added to an empty box becomes current, which would replace the typed
        // text. Deselecting empties the field, so the text is put back after it.
        setCurrentIndex(-1);
        setEditText(typed);
    }
    if (lineEdit())
        lineEdit()->setCursorPosition(cursor);
}

void HistoryComboBox::holdPaths() {
    setLineEdit(new PathLineEdit(this));
    view()->setTextElideMode(Qt::ElideMiddle);
}

void HistoryComboBox::showPopup() {
    emit aboutToDropDown();
    QComboBox::showPopup();
}

}  // namespace kivo
