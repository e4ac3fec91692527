// The store rule of contact pictures, on bytes alone: which pictures are kept byte for byte, which
// are converted to JPEG and at what size, and that broken or absurd pictures are kept, not decoded.

#include "items/ContactPicture.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <QBuffer>
#include <QImage>
#include <QtEndian>

using namespace kivo;

namespace {

QByteArray encoded(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// A BMP whose header declares `width` x `height` 24-bit pixels, followed by only `dataBytes` bytes.
QByteArray declaredBitmap(int width, int height, int dataBytes) {
    QByteArray bytes(54, '\0');
    auto put16 = [&bytes](int at, quint16 value) { qToLittleEndian(value, bytes.data() + at); };
    auto put32 = [&bytes](int at, quint32 value) { qToLittleEndian(value, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, quint32(54 + dataBytes));
    put32(10, 54);  // pixel data offset
    put32(14, 40);  // info header size
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);   // planes
    put16(28, 24);  // bits per pixel
    put32(34, quint32(width) * quint32(height) * 3);
    bytes.append(QByteArray(dataBytes, '\x7f'));
    return bytes;
}

// A PNG whose header declares `width` x `height` pixels, with the pixel data of a 1 x 1 image.
QByteArray declaredPng(quint32 width, quint32 height) {
    QByteArray bytes = encoded(1, 1, "PNG");
    // The IHDR chunk: length at 8, type at 12, width at 16, height at 20, CRC of type and data at 29.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17));
    qToBigEndian(crc, bytes.data() + 29);
    return bytes;
}

QSize jpegSize(const QByteArray& bytes) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(bytes, "JPEG"));
    return image.size();
}

}  // namespace

TEST(ContactPictureTest, PicturesAreKeptOrConvertedByFormatAndSize) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TPictureHandling handling;
        QSize jpeg;  // the size written when converted
    };
    const QByteArray png600 = encoded(600, 400, "PNG");
    const Case cases[] = {
        {"large bitmap scaled to 720 wide", encoded(1000, 500, "BMP"), TPictureHandling::Converted, {720, 360}},
        {"small bitmap converted at its size", encoded(600, 400, "BMP"), TPictureHandling::Converted, {600, 400}},
        {"tall PNG scaled to 720 high", encoded(300, 1000, "PNG"), TPictureHandling::Converted, {216, 720}},
        {"wide JPEG scaled", encoded(1440, 200, "JPEG"), TPictureHandling::Converted, {720, 100}},
        {"small PNG kept", png600, TPictureHandling::Kept, {}},
        {"PNG of exactly 720 x 720 kept", encoded(720, 720, "PNG"), TPictureHandling::Kept, {}},
        {"small JPEG kept, not re-encoded", encoded(600, 400, "JPEG"), TPictureHandling::Kept, {}},
        {"not an image", QByteArray("just some text, not a picture"), TPictureHandling::Undecodable, {}},
        {"PNG cut short after its header", encoded(1000, 1000, "PNG").left(60), TPictureHandling::Undecodable, {}},
        {"PNG declaring 20,000 x 20,000 in 70 bytes", declaredPng(20000, 20000), TPictureHandling::TooLarge, {}},
        {"bitmap declaring 12,000 x 12,000 in 1 KB", declaredBitmap(12000, 12000, 1024), TPictureHandling::TooLarge, {}},
        // Beyond what the bitmap reader accepts at all: not even its size is read.
        {"bitmap declaring 20,000 x 20,000 in 1 KB", declaredBitmap(20000, 20000, 1024), TPictureHandling::Undecodable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStoredPicture stored = PictureToStore(c.bytes);
        EXPECT_EQ(stored.Handling, c.handling);
        if (c.handling == TPictureHandling::Converted) {
            EXPECT_EQ(ReadPictureHeader(stored.Bytes).Format, "jpeg");
            EXPECT_EQ(jpegSize(stored.Bytes), c.jpeg);
        } else {
            EXPECT_EQ(stored.Bytes, c.bytes) << "kept byte for byte";
        }
    }
    EXPECT_EQ(PictureToStore(QByteArray()).Handling, TPictureHandling::None);
    EXPECT_TRUE(PictureToStore(QByteArray()).Bytes.isEmpty());
}

TEST(ContactPictureTest, AHeaderIsReadWithoutDecodingThePixels) {
    const TPictureHeader header = ReadPictureHeader(declaredPng(20000, 20000));
    EXPECT_EQ(header.Format, "png");
    EXPECT_EQ(header.Size, QSize(20000, 20000));
    EXPECT_TRUE(ReadPictureHeader("no picture").Format.isEmpty());
}

TEST(ContactPictureTest, TransparentPicturesBecomeJpegsOnWhite) {
    QImage image(800, 800, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    const TStoredPicture stored = PictureToStore(bytes);
    ASSERT_EQ(stored.Handling, TPictureHandling::Converted);
    QImage written;
    ASSERT_TRUE(written.loadFromData(stored.Bytes, "JPEG"));
    EXPECT_EQ(written.size(), QSize(720, 720));
    EXPECT_GT(qGray(written.pixel(360, 360)), 240) << "white, not black";
}
