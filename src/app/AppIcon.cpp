/*
 * Paints the icon from shapes whose measures are fractions of the requested size, with lower
 * limits on line widths so that small icons stay legible. applicationPixmap() layers background,
 * arrows and disks in that order, and applicationIcon() collects its result for several sizes.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace kivo {

namespace {

// Angles are in degrees, counter-clockwise from three o'clock; a negative span runs clockwise and
// turns the head round. Leaves the painter with no pen and a white brush.
void drawArrowArc(QPainter& painter, const QRectF& circle, double startDegrees, double spanDegrees, double width) {
    QPainterPath arc;
    arc.arcMoveTo(circle, startDegrees);
    arc.arcTo(circle, startDegrees, spanDegrees);
    painter.strokePath(arc, QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap));

    // The head points along the arc at its end.
    const double end = qDegreesToRadians(startDegrees + spanDegrees);
    const QPointF centre = circle.center();
    const double r = circle.width() / 2;
    // The sine is subtracted because y grows downwards. At size 64, the arc from 20 over 140
    // degrees ends at 160, about (14, 25.4).
    const QPointF tip(centre.x() + r * std::cos(end), centre.y() - r * std::sin(end));
    const double sign = spanDegrees < 0 ? -1.0 : 1.0;
    const QPointF along(-std::sin(end) * sign, -std::cos(end) * sign);
    const QPointF across(std::cos(end), -std::sin(end));
    const double head = width * 1.6;
    QPolygonF triangle;
    triangle << tip + along * head * 1.2 << tip + across * head << tip - across * head;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle);
}

}  // namespace

QPixmap applicationPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, and the rounded corners must stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    QLinearGradient background(0, 0, 0, s);
    background.setColorAt(0, QColor(0x3a, 0x8d, 0xde));
    background.setColorAt(1, QColor(0x1d, 0x4f, 0x91));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);

    const QRectF circle(s * 0.2, s * 0.2, s * 0.6, s * 0.6);
    // The limit takes effect at size 16, where 7 percent would be only 1.12 pixels.
    const double width = qMax(1.5, s * 0.07);
    // The arcs cover 20 to 160 and 200 to 340 degrees, leaving 40-degree gaps for the heads.
    drawArrowArc(painter, circle, 20, 140, width);
    drawArrowArc(painter, circle, 200, 140, width);

    // Two small stacked disks in the middle: the databases.
    painter.setPen(QPen(Qt::white, qMax(1.0, s * 0.03)));
    painter.setBrush(QColor(255, 255, 255, 60));
    const QRectF disk(s * 0.4, s * 0.38, s * 0.2, s * 0.09);
    painter.drawEllipse(disk);
    painter.drawEllipse(disk.translated(0, s * 0.13));
    return pixmap;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(applicationPixmap(size));
    return icon;
}

}  // namespace kivo
