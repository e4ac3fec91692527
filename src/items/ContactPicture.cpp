#include "items/ContactPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

namespace kivo {

namespace {

bool fitsAsItIs(const QSize& size) {
    return size.width() <= kPictureSide && size.height() <= kPictureSide;
}

// The JPEG of `image` at the size the store rule gives it, drawn on white (a JPEG has no
// transparency); empty when no JPEG writer is available.
QByteArray toJpeg(const QImage& image) {
    const double scale = double(std::max(image.width(), image.height())) / kPictureSide;
    QSize target = image.size();
    if (scale >= 1)
        target = QSize(std::max(1, qRound(image.width() / scale)), std::max(1, qRound(image.height() / scale)));
    QImage canvas(target, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), target), image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "JPEG"))
        return {};
    return bytes;
}

}  // namespace

TPictureHeader ReadPictureHeader(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    TPictureHeader header;
    if (!reader.canRead())
        return header;
    header.Format = reader.format().toLower();
    header.Size = reader.size();
    return header;
}

TStoredPicture PictureToStore(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    const TPictureHeader header = ReadPictureHeader(bytes);
    if (header.Format.isEmpty())
        return {bytes, TPictureHandling::Undecodable};
    const bool bitmap = header.Format == "bmp";
    if (header.Size.isValid()) {
        if (!bitmap && fitsAsItIs(header.Size))
            return {bytes, TPictureHandling::Kept};
        if (qint64(header.Size.width()) * header.Size.height() > kMaxPicturePixels)
            return {bytes, TPictureHandling::TooLarge};
    }

    // The header said nothing of the size, or the picture must be converted: decode it. (Without a
    // size from the header, Qt's own allocation limit still refuses absurd images.)
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, header.Format);
    const QImage image = reader.read();
    if (image.isNull())
        return {bytes, TPictureHandling::Undecodable};
    if (!bitmap && fitsAsItIs(image.size()))
        return {bytes, TPictureHandling::Kept};
    const QByteArray jpeg = toJpeg(image);
    if (jpeg.isEmpty())
        return {bytes, TPictureHandling::Kept};  // no JPEG writer here: better the original than nothing
    return {jpeg, TPictureHandling::Converted};
}

}  // namespace kivo
