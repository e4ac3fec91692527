#pragma once
// The text field of a combo box that holds a file path. While it has no keyboard focus and the path
// is wider than the field, it shows the path elided in the middle ("/home/anna/…/team.kivo": the
// start and the file name stay visible) and offers the full path as its tooltip; with focus it is
// an ordinary line edit. Only the drawing changes: text() is always the whole path.
// Main thread only.

#include <QLineEdit>

namespace kivo {

class PathLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PathLineEdit(QWidget* parent = nullptr);

    // What the field shows while it has no focus: the path, elided in the middle when it does not fit.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRect() const;
    void updateToolTip();
};

}  // namespace kivo
