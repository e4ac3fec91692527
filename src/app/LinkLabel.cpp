/*
 * Shows a text that opens the URL held in its tooltip on a left click; the same test of that URL
 * decides both the look in setLink and the opening on release.
 */
#include "app/LinkLabel.h"

#include "app/ExternalLinks.h"

#include <QMouseEvent>

namespace kivo {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void LinkLabel::setLink(const QString& text, const QString& url) {
    setText(text);
    // The tooltip comes before clickable(), which reads the URL back from it.
    setToolTip(url);
    const bool active = clickable();
    QFont f = font();
    f.setUnderline(active);
    setFont(f);
    QPalette p = palette();
    // A label that stops being a link returns to the default palette's text colour, so no earlier
    // link colour remains.
    p.setColor(QPalette::WindowText, active ? p.color(QPalette::Link) : QPalette().color(QPalette::WindowText));
    setPalette(p);
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool LinkLabel::clickable() const {
    return isSafeExternalUrl(QUrl(toolTip(), QUrl::TolerantMode));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clickable())
        openExternalUrl(QUrl(toolTip(), QUrl::TolerantMode));
    QLabel::mouseReleaseEvent(event);
}

}  // namespace kivo
