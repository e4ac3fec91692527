#pragma once
// An editable combo box whose list is filled from a history just before it drops down, so it
// always offers the history as it is at that moment. Typing never adds items.
// Main thread only.

#include <QComboBox>

namespace kivo {

class HistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit HistoryComboBox(QWidget* parent = nullptr);

    // Replaces the items, keeping the typed text as it is. `itemData` (optional, same length) is kept
    // as each item's user data.
    void setHistoryItems(const QStringList& items, const QList<int>& itemData = {});

    // For a box that holds file paths: its field elides a long path in the middle with the whole
    // path as tooltip (PathLineEdit), and so does its list.
    void holdPaths();

    void showPopup() override;

signals:
    // Emitted before the list drops down; the receiver fills it (setHistoryItems).
    void aboutToDropDown();
};

}  // namespace kivo
