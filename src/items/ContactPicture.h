#pragma once
// The picture of a contact or contact group as it is written to the database: the bytes of an
// image file (JPEG, PNG, GIF, BMP, ...), its format recognised from the data.
//
// A picture is re-encoded only when it must be: a bitmap (BMP) of any size, and any image whose
// larger side exceeds 720 pixels, is written as a JPEG, larger ones first scaled so that their
// larger side is 720 pixels (aspect kept, sides rounded). Every other picture is written byte for
// byte, so copying it between databases again and again never degrades it.
//
// Bytes that cannot be decoded (no known image format, a damaged file) are written unchanged and
// the outcome says so: a broken picture never stops the caller. An image whose header declares
// more than kMaxPicturePixels pixels (a 20,000 x 20,000 image in a 1 KB file) is not decoded at
// all: its bytes are kept, and the outcome says so too. Only the header is read to decide.
//
// Pure functions over bytes (Qt Gui image classes, no widgets, no application object needed);
// thread-safe.

#include <QByteArray>
#include <QSize>

namespace kivo {

// The larger side of a picture that is written as it is.
inline constexpr int kPictureSide = 720;
// The most pixels a picture may declare before it is decoded (160 MB as 32-bit pixels).
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

enum class TPictureHandling {
    None,         // no picture
    Kept,         // written byte for byte
    Converted,    // written as a JPEG (a bitmap, or an image larger than 720 x 720)
    Undecodable,  // not an image this program can read: written byte for byte
    TooLarge,     // declares more than kMaxPicturePixels pixels: not decoded, written byte for byte
};

// What the header of a picture says, without decoding its pixels.
struct TPictureHeader {
    QByteArray Format;  // "png", "jpeg", "bmp", ...; empty when no image format recognises the data
    QSize Size;         // invalid when the header does not say
};

[[nodiscard]] TPictureHeader ReadPictureHeader(const QByteArray& bytes);

struct TStoredPicture {
    QByteArray Bytes;
    TPictureHandling Handling = TPictureHandling::None;
};

// The bytes to write for `bytes` (see the top of this file). An empty input gives no picture.
[[nodiscard]] TStoredPicture PictureToStore(const QByteArray& bytes);

}  // namespace kivo
