#include "content/bmp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

namespace scrapwell {

namespace {

enum Compression : quint32 {
    BiRgb = 0,
    BiRle8 = 1,
    BiRle4 = 2,
    BiBitfields = 3,
    BiAlphaBitfields = 6,
};

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kV5HeaderSize = 124;
constexpr int kDefaultDotsPerMeter = 3780;       // 96 dpi
constexpr quint32 kSrgbColourSpace = 0x73524742; // 'sRGB'
constexpr quint32 kIntentImages = 4;             // LCS_GM_IMAGES

quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}
quint32 u32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
qint32 i32(const uchar* p) {
    return qint32(u32(p));
}

// One colour channel of a BI_BITFIELDS pixel, scaled to 8 bits. Masks need not be contiguous.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    quint64 max = 0;

    explicit Channel(quint32 m) : mask(m) {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    int get(quint32 px) const {
        if (!mask)
            return 0;
        const quint64 v = (px & mask) >> shift;
        return max == 255 ? int(v) : int((v * 255 + max / 2) / max);
    }
};

struct Header {
    bool core = false;
    quint32 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // absolute
    bool topDown = false;
    int bpp = 0;
    quint32 compression = BiRgb;
    quint32 clrUsed = 0;
    qint32 xppm = 0;
    qint32 yppm = 0;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    qint64 headersEnd = 0;           // file header + info header + separate masks
};

BmpError parseHeader(const uchar* d, qint64 n, Header& h) {
    if (n < kFileHeaderSize + 4 || d[0] != 'B' || d[1] != 'M')
        return BmpError::NotBmp;
    h.headerSize = u32(d + 14);
    switch (h.headerSize) {
    case 12: {
        if (n < kFileHeaderSize + 12)
            return BmpError::BadHeader;
        h.core = true;
        h.width = u16(d + 18);
        h.height = u16(d + 20);
        h.bpp = u16(d + 24);
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24)
            return BmpError::Unsupported;
        h.headersEnd = kFileHeaderSize + 12;
        break;
    }
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: {
        if (n < kFileHeaderSize + qint64(h.headerSize))
            return BmpError::BadHeader;
        h.width = i32(d + 18);
        const qint32 height = i32(d + 22);
        if (height == INT_MIN)
            return BmpError::BadHeader;
        h.topDown = height < 0;
        h.height = height < 0 ? -qint64(height) : height;
        h.bpp = u16(d + 28);
        h.compression = u32(d + 30);
        h.xppm = i32(d + 38);
        h.yppm = i32(d + 42);
        h.clrUsed = u32(d + 46);
        h.headersEnd = kFileHeaderSize + h.headerSize;
        // OS/2 2.x headers share the first 40 bytes but number compressions 3 and 4
        // differently (Huffman, RLE24); neither is supported.
        if (h.headerSize == 64 && h.compression > BiRle4)
            return BmpError::Unsupported;
        break;
    }
    default:
        return BmpError::Unsupported;
    }

    switch (h.compression) {
    case BiRgb:
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
            return BmpError::Unsupported;
        if (h.bpp == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        }
        break;
    case BiRle8:
        if (h.bpp != 8)
            return BmpError::Unsupported;
        break;
    case BiRle4:
        if (h.bpp != 4)
            return BmpError::Unsupported;
        break;
    case BiBitfields:
    case BiAlphaBitfields:
        if (h.bpp != 16 && h.bpp != 32)
            return BmpError::Unsupported;
        break;
    default:
        return BmpError::Unsupported;
    }

    if (!h.core && (h.compression == BiBitfields || h.compression == BiAlphaBitfields)) {
        const int count = h.compression == BiAlphaBitfields ? 4 : 3;
        const uchar* at = d + kFileHeaderSize + kInfoHeaderSize;
        if (h.headerSize == 40) {
            h.headersEnd += 4 * count;
            if (h.headersEnd > n)
                return BmpError::BadHeader;
        }
        // V2 and later headers hold the masks themselves, V3 and later the alpha mask too.
        const int held = h.headerSize >= 56 ? 4 : h.headerSize >= 52 ? 3 : count;
        for (int i = 0; i < held; ++i)
            h.masks[i] = u32(at + 4 * i);
    }

    if (h.width <= 0 || h.height <= 0)
        return BmpError::BadHeader;
    if (h.width > kBmpMaxSide || h.height > kBmpMaxSide || h.width * h.height > kBmpMaxPixels)
        return BmpError::TooLarge;
    return BmpError::None;
}

std::vector<QRgb> readPalette(const uchar* d, const Header& h, qint64 pixelOffset) {
    const qint64 entrySize = h.core ? 3 : 4;
    const qint64 full = qint64(1) << h.bpp;
    qint64 count = h.clrUsed != 0 && h.clrUsed < full ? h.clrUsed : full;
    // A palette shorter than announced ends where the pixels start.
    count = std::min(count, (pixelOffset - h.headersEnd) / entrySize);
    std::vector<QRgb> palette;
    palette.reserve(size_t(std::max<qint64>(count, 0)));
    for (qint64 i = 0; i < count; ++i) {
        const uchar* e = d + h.headersEnd + i * entrySize;
        palette.push_back(qRgb(e[2], e[1], e[0]));
    }
    return palette;
}

// Pixels that index past a short palette are black, as Windows shows them.
QRgb paletteColour(const std::vector<QRgb>& palette, unsigned index) {
    return index < palette.size() ? palette[index] : qRgb(0, 0, 0);
}

void makeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

BmpReadResult readUncompressed(const uchar* d, qint64 n, const Header& h, qint64 offset) {
    BmpReadResult result;
    const qint64 rowBytes = (h.width * h.bpp + 7) / 8;
    const qint64 stride = (h.width * h.bpp + 31) / 32 * 4;
    const qint64 available = n - offset;
    qint64 rows = std::min(h.height, available / stride);
    // The last row may come without its padding.
    if (rows < h.height && available - rows * stride >= rowBytes)
        ++rows;
    if (rows == 0) {
        result.error = BmpError::NoPixelData;
        return result;
    }
    result.truncated = rows < h.height;

    std::vector<QRgb> palette;
    if (h.bpp <= 8) {
        palette = readPalette(d, h, offset);
        if (palette.empty()) {
            result.error = BmpError::BadPalette;
            return result;
        }
    }
    const bool rgb32 = h.bpp == 32 && h.compression == BiRgb;
    const bool alphaMask = h.bpp >= 16 && h.compression != BiRgb && h.masks[3] != 0;
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);

    QImage image(int(h.width), int(rows),
                 rgb32 || alphaMask ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        result.error = BmpError::TooLarge;
        return result;
    }
    bool anyAlpha = false;
    const int width = int(h.width);
    for (qint64 r = 0; r < rows; ++r) {
        const uchar* src = d + offset + r * stride;
        const int y = int(h.topDown ? r : rows - 1 - r);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (h.bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / h.bpp;
            const unsigned valueMask = (1u << h.bpp) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - h.bpp * (x % perByte + 1);
                dst[x] = paletteColour(palette, (src[x / perByte] >> shift) & valueMask);
            }
            break;
        }
        case 16:
            for (int x = 0; x < width; ++x) {
                const quint32 px = u16(src + 2 * x);
                dst[x] = qRgba(red.get(px), green.get(px), blue.get(px),
                               alphaMask ? alpha.get(px) : 255);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            for (int x = 0; x < width; ++x) {
                const uchar* p = src + 4 * x;
                if (rgb32) {
                    dst[x] = qRgba(p[2], p[1], p[0], p[3]);
                    anyAlpha |= p[3] != 0;
                } else {
                    const quint32 px = u32(p);
                    dst[x] = qRgba(red.get(px), green.get(px), blue.get(px),
                                   alphaMask ? alpha.get(px) : 255);
                }
            }
            break;
        }
    }
    // In 32-bit BI_RGB the fourth byte is reserved; most writers leave it zero, so it counts
    // as alpha only when some pixel sets it.
    if (rgb32 && !anyAlpha)
        makeOpaque(image);
    result.image = image;
    return result;
}

BmpReadResult readRle(const uchar* d, qint64 n, const Header& h, qint64 offset) {
    BmpReadResult result;
    const qint64 dataBytes = n - offset;
    if (h.width * h.height > std::max(kBmpRleMinPixels, dataBytes * kBmpRlePixelsPerByte)) {
        result.error = BmpError::TooLarge;
        return result;
    }
    if (dataBytes < 2) {
        result.error = BmpError::NoPixelData;
        return result;
    }
    const std::vector<QRgb> palette = readPalette(d, h, offset);
    if (palette.empty()) {
        result.error = BmpError::BadPalette;
        return result;
    }
    // Pixels the data skips (delta, early end of line or bitmap) stay transparent.
    QImage image(int(h.width), int(h.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        result.error = BmpError::TooLarge;
        return result;
    }
    image.fill(Qt::transparent);

    const bool rle4 = h.compression == BiRle4;
    const int width = int(h.width);
    const int height = int(h.height);
    int x = 0;
    int row = 0; // in file order
    qint64 written = 0;
    bool ended = false;
    // Pixels past the end of a row are dropped rather than wrapped to the next one.
    auto put = [&](unsigned index) {
        if (x < width) {
            const int y = h.topDown ? row : height - 1 - row;
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = paletteColour(palette, index);
            ++written;
            ++x;
        }
    };
    qint64 p = offset;
    while (row < height) {
        if (p + 2 > n)
            break;
        const int count = d[p];
        const int value = d[p + 1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(rle4 ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : unsigned(value));
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            ended = true;
            break;
        } else if (value == 2) { // delta: move right and down
            if (p + 2 > n)
                break;
            x = std::min(x + int(d[p]), width);
            row += d[p + 1];
            p += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const qint64 bytes = rle4 ? (value + 1) / 2 : value;
            const qint64 present = std::min(bytes, n - p);
            for (int i = 0; i < value && x < width; ++i) {
                const qint64 at = rle4 ? i / 2 : i;
                if (at >= present)
                    break;
                put(rle4 ? (i % 2 == 0 ? d[p + at] >> 4 : d[p + at] & 0x0F) : d[p + at]);
            }
            if (present < bytes)
                break;
            p += (bytes + 1) & ~qint64(1);
        }
    }
    if (written == 0) {
        result.error = BmpError::NoPixelData;
        return result;
    }
    result.truncated = !ended && row < height;
    if (written == h.width * h.height)
        makeOpaque(image);
    result.image = image;
    return result;
}

void put16(uchar*& p, quint16 v) {
    *p++ = uchar(v);
    *p++ = uchar(v >> 8);
}
void put32(uchar*& p, quint32 v) {
    *p++ = uchar(v);
    *p++ = uchar(v >> 8);
    *p++ = uchar(v >> 16);
    *p++ = uchar(v >> 24);
}

bool hasTransparency(const QImage& argb) {
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

} // namespace

BmpReadResult readBmp(QByteArrayView data) {
    BmpReadResult result;
    const auto* d = reinterpret_cast<const uchar*>(data.data());
    const qint64 n = data.size();
    Header h;
    result.error = parseHeader(d, n, h);
    if (!result.ok())
        return result;
    const qint64 offset = u32(d + 10);
    if (offset < h.headersEnd || offset > n) {
        result.error = BmpError::BadOffset;
        return result;
    }
    result = h.compression == BiRle8 || h.compression == BiRle4 ? readRle(d, n, h, offset)
                                                                : readUncompressed(d, n, h, offset);
    if (result.ok()) {
        if (h.xppm > 0)
            result.image.setDotsPerMeterX(h.xppm);
        if (h.yppm > 0)
            result.image.setDotsPerMeterY(h.yppm);
    }
    return result;
}

QByteArray writeBmp(const QImage& source) {
    if (source.isNull())
        return {};
    // A 32-bit RGB picture already reads as opaque ARGB: a screenshot is not copied for it.
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = source.hasAlphaChannel() && hasTransparency(image);
    const qint64 width = image.width();
    const qint64 height = image.height();
    const int bpp = alpha ? 32 : 24;
    const qint64 stride = (width * bpp + 31) / 32 * 4;
    const qint64 headerSize = alpha ? kV5HeaderSize : kInfoHeaderSize;
    const qint64 offset = kFileHeaderSize + headerSize;
    const qint64 total = offset + stride * height;
    if (total > qint64(UINT32_MAX))
        return {};

    auto resolution = [](int dpm) { return dpm > 0 ? dpm : kDefaultDotsPerMeter; };
    QByteArray out(total, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    *p++ = 'B';
    *p++ = 'M';
    put32(p, quint32(total));
    put32(p, 0); // reserved
    put32(p, quint32(offset));
    put32(p, quint32(headerSize));
    put32(p, quint32(width));
    put32(p, quint32(height)); // positive: rows bottom-up
    put16(p, 1);
    put16(p, quint16(bpp));
    put32(p, alpha ? BiBitfields : BiRgb);
    put32(p, quint32(stride * height));
    put32(p, quint32(resolution(source.dotsPerMeterX())));
    put32(p, quint32(resolution(source.dotsPerMeterY())));
    put32(p, 0); // colours used
    put32(p, 0); // colours important
    if (alpha) {
        put32(p, 0x00FF0000);
        put32(p, 0x0000FF00);
        put32(p, 0x000000FF);
        put32(p, 0xFF000000);
        put32(p, kSrgbColourSpace);
        p += 36 + 12; // colour space end points and gamma: unused for sRGB
        put32(p, kIntentImages);
        put32(p, 0); // profile data
        put32(p, 0); // profile size
        put32(p, 0); // reserved
    }
    Q_ASSERT(p == reinterpret_cast<uchar*>(out.data()) + offset);

    for (qint64 r = 0; r < height; ++r) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(height - 1 - r)));
        uchar* row = reinterpret_cast<uchar*>(out.data()) + offset + r * stride;
        for (qint64 x = 0; x < width; ++x) {
            const QRgb c = line[x];
            *row++ = uchar(qBlue(c));
            *row++ = uchar(qGreen(c));
            *row++ = uchar(qRed(c));
            if (alpha)
                *row++ = uchar(qAlpha(c));
        }
    }
    return out;
}

QString bmpErrorText(BmpError error) {
    switch (error) {
    case BmpError::None:
        return QStringLiteral("No error");
    case BmpError::NotBmp:
        return QStringLiteral("Not a BMP file");
    case BmpError::BadHeader:
        return QStringLiteral("Damaged BMP header");
    case BmpError::Unsupported:
        return QStringLiteral("Unsupported BMP format");
    case BmpError::TooLarge:
        return QStringLiteral("BMP image too large");
    case BmpError::BadOffset:
        return QStringLiteral("BMP pixel data offset out of range");
    case BmpError::BadPalette:
        return QStringLiteral("BMP palette missing");
    case BmpError::NoPixelData:
        return QStringLiteral("BMP pixel data missing");
    }
    return QStringLiteral("Unknown BMP error");
}

} // namespace scrapwell
