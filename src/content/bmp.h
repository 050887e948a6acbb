#pragma once
// Windows BMP file images: reading every common form, writing the two forms the image buffer
// stores.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace scrapwell {

enum class BmpError {
    None,
    NotBmp,      // no "BM" file header
    BadHeader,   // info header cut short or with impossible fields
    Unsupported, // header size, bit count or compression this reader does not handle
    TooLarge,    // dimensions beyond the limits below, or the image could not be allocated
    BadOffset,   // pixel data offset inside the headers or past the end of the file
    BadPalette,  // a palette image without a single palette entry
    NoPixelData, // not even one row of pixels present
};

// Sides beyond this are refused whatever the data says.
inline constexpr int kBmpMaxSide = 32768;
// Decoded images never hold more pixels than this (1 GiB as 32-bit pixels).
inline constexpr qint64 kBmpMaxPixels = qint64(1) << 28;
// RLE data can describe large empty areas in a few bytes, so its size is tied to the input:
// at most kBmpRlePixelsPerByte pixels per byte of RLE data, or kBmpRleMinPixels.
inline constexpr qint64 kBmpRleMinPixels = qint64(1) << 22;
inline constexpr qint64 kBmpRlePixelsPerByte = 256;

struct BmpReadResult {
    // Format_RGB32 when every pixel is opaque by the file's own rules, else Format_ARGB32.
    // Carries the file's resolution in dots per metre when it gives one.
    QImage image;
    BmpError error = BmpError::None;
    // Pixel data ended early: uncompressed images hold only the rows present, RLE images
    // leave the pixels never reached transparent.
    bool truncated = false;

    bool ok() const { return error == BmpError::None; }
};

// Decodes a BMP file image (BITMAPFILEHEADER first). Never reads outside data and never
// allocates more than the limits above allow.
BmpReadResult readBmp(QByteArrayView data);

// Encodes image as a BMP file image: 24-bit BI_RGB with a BITMAPINFOHEADER when every pixel is
// opaque, else 32-bit BI_BITFIELDS with a BITMAPV5HEADER carrying an alpha mask. Rows are
// bottom-up. The same image always gives the same bytes. A null image, or one too large for
// the format's 32-bit size fields, gives an empty array.
QByteArray writeBmp(const QImage& image);

QString bmpErrorText(BmpError error);

} // namespace scrapwell
