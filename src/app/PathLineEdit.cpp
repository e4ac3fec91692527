/*
 * Shows a text that is too wide with its middle cut out while the field lacks the focus, so both
 * ends of a path stay visible. Painting and the tool tip both compare shownText() with the full
 * text; the text itself stays whole.
 */
#include "app/PathLineEdit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kivo {

namespace {

// The blank QLineEdit keeps on each side of its text.
constexpr int kHorizontalMargin = 2;

}  // namespace

PathLineEdit::PathLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &PathLineEdit::updateToolTip);
}

QRect PathLineEdit::textRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect rect = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    rect = rect.marginsRemoved(textMargins());
    return rect.adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
}

QString PathLineEdit::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

void PathLineEdit::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    // With the focus, the base class draws the full text with cursor and selection. An empty text
    // also goes this way, which keeps a placeholder working.
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shown);
}

// A new width can cut or uncover the text without any textChanged, so the tool tip is decided
// again here.
void PathLineEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    updateToolTip();
}

void PathLineEdit::updateToolTip() {
    setToolTip(shownText() == text() ? QString() : text());
}

}  // namespace kivo
