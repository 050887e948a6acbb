/*
 * Tests the BMP reader and writer: readBmp turns file bytes into a result carrying an image, an
 * error code and a truncated flag, and writeBmp turns a QImage into file bytes. Files from a real
 * producer are checked against PNG references through samePixels. The Dib builder assembles
 * headers and damaged files byte by byte for bit masks, RLE escapes, odd header sizes and hostile
 * input, while field32 and field16 read the writer's header fields back. Round trips require that
 * writing what was read repeats the same bytes, and an interop test hands written files to
 * ImageMagick and to Qt's reader.
 */
#include "content/bmp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

// The macro is a string literal joined to the suffix at compile time; the trailing slash lets file
// names be appended directly.
const QString kData = QStringLiteral(SCRAPWELL_TEST_DATA "/bmp/");

// A failed open is recorded as a non-fatal expectation naming the path, and the test goes on with
// whatever readAll returns.
QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Both appenders write little-endian, low byte first: append32 of 0x12345678 gives 78 56 34 12.
void append16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void append32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// Little-endian read at byte offset at; at + 4 must lie within b, so callers check the size first.
quint32 field32(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
// Same as field32 for two bytes; at + 2 must lie within b.
quint16 field16(const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// A hand-made BMP file for the forms and damages no producer writes on request.
struct Dib {
    // Written as biSize. Above 40, the header is zero-filled up to this size after the masks;
    // below 40, only the field changes and a 40-byte body is still written.
    quint32 headerSize = 40;
    // Width and height are written as their 32-bit patterns, so negative (top-down) heights and
    // INT_MIN pass through unchanged.
    qint32 width = 1;
    qint32 height = 1;
    quint16 bpp = 24;
    quint32 compression = 0;
    quint32 clrUsed = 0;
    std::vector<quint32> masks; // after a 40-byte header, else inside the header
    std::vector<QRgb> palette;  // 4 bytes an entry
    QByteArray pixels;
    qint64 offset = -1; // bfOffBits; -1: right after the palette

    // Layout: 14-byte file header, the 40 info-header fields, any masks, padding up to headerSize,
    // palette, then pixels. biSizeImage is the pixel byte count, both resolutions are 2835 and
    // biClrImportant is 0.
    QByteArray build() const {
        QByteArray h;
        append32(h, headerSize);
        append32(h, quint32(width));
        append32(h, quint32(height));
        append16(h, 1);
        append16(h, bpp);
        append32(h, compression);
        append32(h, quint32(pixels.size()));
        append32(h, 2835);
        append32(h, 2835);
        append32(h, clrUsed);
        append32(h, 0);
        for (quint32 m : masks)
            append32(h, m);
        // Four masks with headerSize 56 already fill 56 bytes, so nothing is added; headerSize 108
        // with no masks pads 40 bytes to 108 with zeros.
        if (headerSize > 40)
            h.resize(std::max<qsizetype>(h.size(), headerSize), '\0');
        // c & 0xFFFFFF drops alpha, so 0xAARRGGBB is stored as bytes BB GG RR 00.
        for (QRgb c : palette)
            append32(h, c & 0xFFFFFF);
        QByteArray file("BM");
        // bfSize counts every byte written: tiny(1, 1) has no palette, giving 14 + 40 + 4 = 58.
        append32(file, quint32(14 + h.size() + pixels.size()));
        append32(file, 0);
        // The default offset points where the pixels begin; an explicit offset is written as
        // given, so it can point past the end or into the header.
        append32(file, quint32(offset >= 0 ? offset : 14 + h.size()));
        return file + h + pixels;
    }
};

// Each value is truncated to a char, so callers use 0 to 255.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Compares every pixel as non-premultiplied ARGB; tolerance per channel.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected,
                                      int tolerance = 0) {
    // Sizes are compared first because the loop indexes both images with one set of coordinates.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << " expected "
               << expected.width() << "x" << expected.height();
    // Converting both to ARGB32 lets premultiplied, RGB888 or RGB32 inputs compare as straight
    // values; opaque formats read alpha 255.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance ||
                std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance ||
                std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is "
                                                     << std::hex << p << " expected " << q;
        }
    return ::testing::AssertionSuccess();
}

// --- Reading files written by a real producer ---------------------------------------------

struct FixtureCase {
    // File name under kData.
    const char* bmp;
    // Reference image, loaded by Qt from its extension.
    const char* reference;
    bool alpha; // result should carry alpha
    // Channels of 5 or 6 bits get 1, allowing for scaling that rounds differently by one step.
    int tolerance;
};

class BmpFixture : public ::testing::TestWithParam<FixtureCase> {};

// A well-formed fixture must decode fully, and the output is ARGB32 only when alpha is expected.
TEST_P(BmpFixture, DecodesLikeTheReference) {
    const FixtureCase& c = GetParam();
    const BmpReadResult r = readBmp(readFile(kData + c.bmp));
    ASSERT_TRUE(r.ok()) << bmpErrorText(r.error).toStdString();
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(r.image.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const QImage reference(kData + c.reference);
    ASSERT_FALSE(reference.isNull());
    EXPECT_TRUE(samePixels(r.image, reference, c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BmpFixture,
    ::testing::Values(FixtureCase{"pal1.bmp", "mono.png", false, 0},
                      FixtureCase{"core1.bmp", "mono.png", false, 0},
                      FixtureCase{"pal4.bmp", "colors16.png", false, 0},
                      FixtureCase{"pal4_rle4.bmp", "colors16.png", false, 0},
                      FixtureCase{"pal8.bmp", "colors256.png", false, 0},
                      FixtureCase{"pal8_topdown.bmp", "colors256.png", false, 0},
                      // biClrUsed 0 and a palette cut to the entries in use
                      FixtureCase{"pal8_clrused0_short.bmp", "colors256.png", false, 0},
                      FixtureCase{"pal8_rle8.bmp", "runs256.png", false, 0},
                      FixtureCase{"core8.bmp", "colors256.png", false, 0},
                      FixtureCase{"core24.bmp", "colors256.png", false, 0},
                      FixtureCase{"rgb24.bmp", "colors256.png", false, 0},
                      FixtureCase{"rgb24_topdown.bmp", "colors256.png", false, 0},
                      FixtureCase{"rgb24_v5.bmp", "colors256.png", false, 0},
                      FixtureCase{"rgb565.bmp", "rgb565.png", false, 1},
                      FixtureCase{"rgb555.bmp", "rgb555.png", false, 1},
                      FixtureCase{"argb1555.bmp", "argb1555.png", true, 1},
                      // 32-bit BI_RGB: a fourth byte in use is alpha, all zero is opaque
                      FixtureCase{"rgb32_alpha.bmp", "alpha.png", true, 0},
                      FixtureCase{"rgb32_zero_alpha.bmp", "opaque_alpha.png", false, 0},
                      // BI_BITFIELDS without an alpha mask ignores the fourth byte
                      FixtureCase{"bitfields32_v3.bmp", "opaque_alpha.png", false, 0},
                      FixtureCase{"argb32_v4.bmp", "alpha.png", true, 0},
                      FixtureCase{"argb32_v5.bmp", "alpha.png", true, 0}),
    [](const auto& info) {
        // The test name is the file name up to its first dot: "pal8_rle8.bmp" gives "pal8_rle8".
        std::string name = info.param.bmp;
        name = name.substr(0, name.find('.'));
        return name;
    });

// --- Hand-made forms ------------------------------------------------------------------------

struct MaskCase {
    const char* name;
    quint16 bpp;
    // 0 is BI_RGB and 3 is BI_BITFIELDS; 6 is used here with four masks including alpha.
    quint32 compression;
    std::vector<quint32> masks;
    quint32 pixel;
    QRgb expected;
};

class BmpMasks : public ::testing::TestWithParam<MaskCase> {};

// A one-pixel image; for 16 bits the row holds two pixel bytes and two padding bytes, so one
// append32 fills it.
TEST_P(BmpMasks, ScalesChannelsToEightBits) {
    const MaskCase& c = GetParam();
    Dib dib;
    // Four masks need 16 bytes inside the header (40 + 16 = 56); three masks are written after a
    // 40-byte header.
    dib.headerSize = c.masks.size() == 4 ? 56 : 40;
    dib.bpp = c.bpp;
    dib.compression = c.compression;
    dib.masks = c.masks;
    append32(dib.pixels, c.pixel); // 4 bytes: one padded 16-bit pixel or one 32-bit pixel
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok()) << bmpErrorText(r.error).toStdString();
    EXPECT_EQ(r.image.pixel(0, 0), c.expected) << std::hex << r.image.pixel(0, 0);
}

// Worked example for Rgb565Mid, 0x8410: red is 16 of 31, and 16 × 255 / 31 = 131.6 rounds to 132;
// green is 32 of 63, giving 129.5 and 130; blue is 16 of 31, giving 132. For Rgb101010A2,
// 0x7FF00200: red is 1023 → 255, green bits are 0, blue 512 of 1023 → 127.6 → 128, alpha 01 of 3 →
// 85. For Rgb555Default, 0xFC1F: red 31 → 255, green 0, blue 31 → 255, and the top bit is ignored.
INSTANTIATE_TEST_SUITE_P(
    Bitfields, BmpMasks,
    ::testing::Values(
        MaskCase{"Rgb565Red", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, qRgb(255, 0, 0)},
        MaskCase{"Rgb565Green", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, qRgb(0, 255, 0)},
        MaskCase{"Rgb565Mid", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x8410, qRgb(132, 130, 132)},
        // BI_RGB 16-bit is 5-5-5 with the top bit unused
        MaskCase{"Rgb555Default", 16, 0, {}, 0xFC1F, qRgb(255, 0, 255)},
        MaskCase{
            "Argb1555Clear", 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x7C00, qRgba(255, 0, 0, 0)},
        MaskCase{
            "Argb1555Set", 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x801F, qRgba(0, 0, 255, 255)},
        // 10-10-10 with a 2-bit alpha, rounded to 8 bits
        MaskCase{"Rgb101010A2",
                 32,
                 6,
                 {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                 0x7FF00200u,
                 qRgba(255, 0, 128, 85)},
        MaskCase{"Bgr32Masks",
                 32,
                 3,
                 {0x000000FF, 0x0000FF00, 0x00FF0000},
                 0x00112233u,
                 qRgb(0x33, 0x22, 0x11)}),
    [](const auto& info) { return std::string(info.param.name); });

// RLE8 with every escape: an encoded run, an absolute run with its padding byte, end of line,
// a delta, a run longer than the row, and end of bitmap. Skipped pixels are transparent.
TEST(BmpRle, Rle8EscapesPlacePixels) {
    Dib dib;
    dib.width = 6;
    dib.height = 4;
    dib.bpp = 8;
    dib.compression = 1;
    // Seven entries cover every index the stream uses, 0 to 6.
    for (int i = 0; i < 7; ++i)
        dib.palette.push_back(qRgb(i * 30, 255 - i * 30, i));
    // Trace: 3,1 gives three 1s; 0,3 is an absolute run 2,3,4 with a 0 padding it to an even
    // length; 0,0 ends the line. Delta 0,2,2,1 moves right 2 and up 1, leaving the second row
    // untouched. 2,5 then puts 5s at x 2 and 3 of the third row, and 0,0 ends that line. Eight 6s
    // are clipped to the six-pixel top row, and 0,1 ends the bitmap.
    dib.pixels = bytes({3, 1, 0, 3, 2, 3, 4, 0, 0, 0, // bottom row: 1 1 1 2 3 4
                        0, 2, 2, 1,                   // skip a row and two pixels
                        2, 5, 0, 0,                   // two 5s, end of line
                        8, 6,                         // eight 6s in a six-pixel row
                        0, 1});
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok()) << bmpErrorText(r.error).toStdString();
    EXPECT_FALSE(r.truncated);
    ASSERT_EQ(r.image.format(), QImage::Format_ARGB32);
    // Untouched pixels are expected as fully transparent black.
    const QRgb t = 0;
    // The palette was stored without alpha, while decoded pixels are opaque, so 0xFF alpha is
    // added to each expected entry.
    auto p = [&](int i) { return dib.palette[i] | 0xFF000000u; };
    // Rows are listed top first, image row 0, which is the last row in the stream.
    const std::vector<std::vector<QRgb>> expected = {
        {p(6), p(6), p(6), p(6), p(6), p(6)},
        {t, t, p(5), p(5), t, t},
        {t, t, t, t, t, t},
        {p(1), p(1), p(1), p(2), p(3), p(4)},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(r.image.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(BmpRle, Rle4NibblesHighFirstAndEndOfBitmapLeavesRestTransparent) {
    Dib dib;
    dib.width = 8;
    dib.height = 3;
    dib.bpp = 4;
    dib.compression = 2;
    for (int i = 0; i < 16; ++i)
        dib.palette.push_back(qRgb(i * 16, i, 200));
    // Trace: 5,0x12 gives five pixels alternating 1,2,1,2,1; 0,3 is an absolute run of nibbles
    // 3,4,5 in two bytes, even, so no padding; 0,0 ends the line, then 0,1 ends the bitmap. That
    // fills the eight-pixel bottom row, image row 2, and leaves rows 0 and 1 untouched.
    dib.pixels = bytes({5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1});
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok()) << bmpErrorText(r.error).toStdString();
    const int bottom[] = {1, 2, 1, 2, 1, 3, 4, 5};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(r.image.pixel(x, 2), dib.palette[bottom[x]] | 0xFF000000u) << x;
        EXPECT_EQ(qAlpha(r.image.pixel(x, 0)), 0) << x;
    }
}

TEST(BmpRle, DataEndingWithoutEndOfBitmapIsTruncated) {
    Dib dib;
    dib.width = 4;
    dib.height = 2;
    dib.bpp = 8;
    dib.compression = 1;
    dib.palette = {qRgb(1, 2, 3), qRgb(200, 100, 50)};
    // Four 1s fill the bottom row, image row 1; 0,0 ends the line, and the lone 2 lacks its second
    // byte, so the top row stays transparent.
    dib.pixels = bytes({4, 1, 0, 0, 2}); // one row, then a cut-off pair
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.image.pixel(3, 1), qRgb(200, 100, 50));
    EXPECT_EQ(qAlpha(r.image.pixel(0, 0)), 0);
}

TEST(BmpRead, TruncatedRowsYieldTheRowsPresent) {
    // 24-bit, two pixels a row: stride 8; the second row comes without its padding
    Dib dib;
    dib.width = 2;
    dib.height = 3;
    dib.height = 2;
    // Row one is 1 to 6 plus two padding bytes; row two is 7 to 12 with its padding missing, 14
    // bytes in all.
    dib.pixels = bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12});
    BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.truncated) << "a last row without its padding still counts";
    // With three rows declared and two present, the image shrinks to the two rows read, and the
    // first file row becomes image row 1.
    dib.height = 3;
    r = readBmp(dib.build());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.truncated);
    ASSERT_EQ(r.image.size(), QSize(2, 2));
    EXPECT_EQ(r.image.pixel(0, 1), qRgb(3, 2, 1)); // first file row is the bottom
    EXPECT_EQ(r.image.pixel(1, 0), qRgb(12, 11, 10));
}

TEST(BmpRead, ShortPaletteIndexesAndOversizedClrUsed) {
    Dib dib;
    dib.width = 3;
    dib.bpp = 8;
    dib.clrUsed = 0xFFFFFFFF; // more than 256: the palette ends where the pixels start
    dib.palette = {qRgb(10, 20, 30), qRgb(40, 50, 60)};
    // Width 3 at 8 bits pads to a four-byte row; index 7 lies past the two entries written.
    dib.pixels = bytes({1, 0, 7, 0});
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.pixel(0, 0), qRgb(40, 50, 60));
    EXPECT_EQ(r.image.pixel(1, 0), qRgb(10, 20, 30));
    EXPECT_EQ(r.image.pixel(2, 0), qRgb(0, 0, 0)) << "an index past the palette is black";
}

// Headers other than the two common ones: V2 with its masks inside, OS/2 2.x, V4 uncompressed.
TEST(BmpRead, OtherHeaderSizes) {
    Dib v2;
    v2.headerSize = 52;
    v2.bpp = 16;
    v2.compression = 3;
    v2.masks = {0xF800, 0x07E0, 0x001F};
    // 0xF81F under 5-6-5 masks is red 31, green 0, blue 31, giving 255, 0, 255.
    v2.pixels = bytes({0x1F, 0xF8, 0, 0}); // 0xF81F
    Dib os2;
    // The 64-byte header is the 40 fields plus 24 zero bytes; the palette still uses 4 bytes per
    // entry, and index 1 selects (4, 5, 6).
    os2.headerSize = 64;
    os2.bpp = 8;
    os2.palette = {qRgb(1, 2, 3), qRgb(4, 5, 6)};
    os2.pixels = bytes({1, 0, 0, 0});
    Dib v4;
    v4.headerSize = 108;
    // A 108-byte header without masks or compression; 24-bit bytes 7,8,9 are blue, green, red.
    v4.pixels = bytes({7, 8, 9, 0});
    const std::pair<Dib, QRgb> cases[] = {
        {v2, qRgb(255, 0, 255)}, {os2, qRgb(4, 5, 6)}, {v4, qRgb(9, 8, 7)}};
    for (const auto& [dib, colour] : cases) {
        const BmpReadResult r = readBmp(dib.build());
        ASSERT_TRUE(r.ok()) << dib.headerSize << ": " << bmpErrorText(r.error).toStdString();
        EXPECT_EQ(r.image.pixel(0, 0), colour) << dib.headerSize;
    }
    os2.compression = 3; // OS/2 Huffman, not bitfields
    EXPECT_EQ(readBmp(os2.build()).error, BmpError::Unsupported);
}

TEST(BmpRead, ResolutionIsKept) {
    Dib dib;
    dib.pixels = bytes({1, 2, 3, 0});
    // build writes 2835 on both axes, and the reader must carry it into the image.
    const BmpReadResult r = readBmp(dib.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.dotsPerMeterX(), 2835);
    EXPECT_EQ(r.image.dotsPerMeterY(), 2835);
}

// --- Hostile input --------------------------------------------------------------------------

struct HostileCase {
    const char* name;
    QByteArray data;
    BmpError error;
};

// Four zero pixel bytes are enough for one pixel of any tested depth. Paletted depths get two
// entries, so palette checks do not fail before the check a case targets.
Dib tiny(qint32 w, qint32 h, quint16 bpp = 24, quint32 compression = 0) {
    Dib d;
    d.width = w;
    d.height = h;
    d.bpp = bpp;
    d.compression = compression;
    if (bpp <= 8)
        d.palette = {qRgb(1, 1, 1), qRgb(2, 2, 2)};
    d.pixels = bytes({0, 0, 0, 0});
    return d;
}

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases;
    auto add = [&](const char* name, QByteArray data, BmpError error) {
        cases.push_back({name, std::move(data), error});
    };
    add("Empty", QByteArray(), BmpError::NotBmp);
    add("MagicOnly", QByteArray("BM"), BmpError::NotBmp);
    // The PNG signature plus the start of an IHDR chunk; the explicit length keeps the embedded
    // NUL bytes.
    add("Png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1", 20), BmpError::NotBmp);
    // 30 bytes: the 14-byte file header and the first 16 bytes of the info header.
    add("HeaderCut", tiny(1, 1).build().left(30), BmpError::BadHeader);
    Dib d = tiny(1, 1);
    // The body is still 40 bytes, so only the biSize value can cause the rejection.
    d.headerSize = 13;
    add("UnknownHeaderSize", d.build(), BmpError::Unsupported);
    add("ZeroWidth", tiny(0, 1).build(), BmpError::BadHeader);
    add("NegativeWidth", tiny(-5, 1).build(), BmpError::BadHeader);
    add("ZeroHeight", tiny(1, 0).build(), BmpError::BadHeader);
    // INT_MIN has no positive counterpart in qint32.
    add("MinIntHeight", tiny(1, INT_MIN).build(), BmpError::BadHeader);
    add("WideSide", tiny(32769, 1).build(), BmpError::TooLarge);
    add("MaxSides", tiny(32768, -32768).build(), BmpError::TooLarge);
    add("ProductOverflow", tiny(INT_MAX, INT_MAX).build(), BmpError::TooLarge);
    // declared 256 Mi pixels of 24-bit data, four bytes present
    add("HugeWithTinyData", tiny(16384, 16384).build(), BmpError::NoPixelData);
    add("HugeOneBitTinyData", tiny(16384, 16384, 1).build(), BmpError::NoPixelData);
    add("HugeRle", tiny(16384, 16384, 8, 1).build(), BmpError::TooLarge);
    d = tiny(1, 1);
    // 4000 lies past the 58-byte file; 20 lies inside the 54-byte headers.
    d.offset = 4000;
    add("OffsetPastEnd", d.build(), BmpError::BadOffset);
    d.offset = 20;
    add("OffsetInsideHeader", d.build(), BmpError::BadOffset);
    d = tiny(1, 1);
    d.pixels.clear();
    add("NoPixels", d.build(), BmpError::NoPixelData);
    add("BitCount7", tiny(1, 1, 7).build(), BmpError::Unsupported);
    add("Rle8With4Bits", tiny(1, 1, 4, 1).build(), BmpError::Unsupported);
    add("Rle4With8Bits", tiny(1, 1, 8, 2).build(), BmpError::Unsupported);
    add("Jpeg", tiny(1, 1, 24, 4).build(), BmpError::Unsupported);
    add("Bitfields24", tiny(1, 1, 24, 3).build(), BmpError::Unsupported);
    d = tiny(1, 1, 32, 3);
    d.pixels.clear(); // masks would follow the 40-byte header; the file ends first
    // With no masks, palette or pixels the file is 54 bytes, so left(60) keeps all of it and the
    // 12 mask bytes are absent.
    add("MasksCut", d.build().left(60), BmpError::BadHeader);
    d = tiny(2, 1, 8);
    // An 8-bit image whose pixels start right after the header has no room for any palette entry.
    d.palette.clear();
    add("PaletteMissing", d.build(), BmpError::BadPalette);
    d = tiny(2, 1, 8, 1);
    d.palette.clear();
    add("RlePaletteMissing", d.build(), BmpError::BadPalette);
    d = tiny(4, 4, 8, 1);
    // Four end-of-line escapes, then end of bitmap: every row ends without a pixel being placed.
    d.pixels = bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 1}); // rows without a single pixel
    add("RleNoPixels", d.build(), BmpError::NoPixelData);
    return cases;
}

class BmpHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(BmpHostile, FailsCleanly) {
    // Each rejection must also give a null image and return within one second, including the cases
    // with 16384 or INT_MAX sides.
    const auto start = std::chrono::steady_clock::now();
    const BmpReadResult r = readBmp(GetParam().data);
    EXPECT_EQ(r.error, GetParam().error) << bmpErrorText(r.error).toStdString();
    EXPECT_TRUE(r.image.isNull());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(Inputs, BmpHostile, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// RLE that runs past the row and past the bitmap decodes what fits and stops.
TEST(BmpHostileRle, RunsPastRowAndBitmapStayInside) {
    Dib d = tiny(3, 2, 8, 1);
    // Trace: a 255-pixel run in a three-pixel row, then delta 255,255 far past the bitmap, then a
    // run and end of bitmap; only the size is checked.
    d.pixels = bytes({255, 1, 0, 2, 255, 255, 3, 1, 0, 1});
    BmpReadResult r = readBmp(d.build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.image.size(), QSize(3, 2));
    // an absolute run announcing 255 bytes with three present
    d.pixels = bytes({0, 0, 0, 255, 1, 0, 1});
    r = readBmp(d.build());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.image.pixel(2, 0), qRgb(2, 2, 2));
}

// --- Writing --------------------------------------------------------------------------------

QImage pattern(int w, int h, bool alpha) {
    // Deterministic values per channel, each masked to 0 to 255; alpha varies only when asked for,
    // else 255.
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         qRgba((x * 37 + y) & 0xFF, (y * 59) & 0xFF, (x * y * 13) & 0xFF,
                               alpha ? (x * 71 + y * 23) & 0xFF : 255));
    return img;
}

TEST(BmpWrite, OpaqueIs24BitInfoHeaderBottomUpPadded) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(1, 2, 3));
    img.setPixel(1, 0, qRgb(4, 5, 6));
    img.setPixel(2, 0, qRgb(7, 8, 9));
    img.setPixel(0, 1, qRgb(10, 11, 12));
    img.setPixel(1, 1, qRgb(13, 14, 15));
    img.setPixel(2, 1, qRgb(16, 17, 18));
    img.setDotsPerMeterX(2835);
    img.setDotsPerMeterY(1234);
    const QByteArray b = writeBmp(img);
    // Three 24-bit pixels are 9 bytes, padded to 12 per row; two rows follow the 54 header bytes.
    ASSERT_EQ(b.size(), 54 + 2 * 12);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    // Offsets 2 to 10 are bfSize, reserved and bfOffBits; 14 onward is biSize, width, height
    // (positive, so bottom-up), planes, bit count, compression, biSizeImage, both resolutions and
    // biClrUsed.
    EXPECT_EQ(field32(b, 2), quint32(b.size()));
    EXPECT_EQ(field32(b, 6), 0u);
    EXPECT_EQ(field32(b, 10), 54u);
    EXPECT_EQ(field32(b, 14), 40u);
    EXPECT_EQ(qint32(field32(b, 18)), 3);
    EXPECT_EQ(qint32(field32(b, 22)), 2);
    EXPECT_EQ(field16(b, 26), 1);
    EXPECT_EQ(field16(b, 28), 24);
    EXPECT_EQ(field32(b, 30), 0u);
    EXPECT_EQ(field32(b, 34), 24u);
    EXPECT_EQ(field32(b, 38), 2835u);
    EXPECT_EQ(field32(b, 42), 1234u);
    EXPECT_EQ(field32(b, 46), 0u);
    EXPECT_EQ(b.mid(54), bytes({12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, // bottom row
                                3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0}));
}

TEST(BmpWrite, TransparentIs32BitV5WithAlphaMask) {
    QImage img(1, 2, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(10, 20, 30, 0));
    img.setPixel(0, 1, qRgba(40, 50, 60, 255));
    const QByteArray b = writeBmp(img);
    // 14 + 124-byte V5 header = 138, then two one-pixel 32-bit rows of 4 bytes each.
    ASSERT_EQ(b.size(), 138 + 8);
    EXPECT_EQ(field32(b, 2), quint32(b.size()));
    EXPECT_EQ(field32(b, 10), 138u);
    EXPECT_EQ(field32(b, 14), 124u);
    EXPECT_EQ(field16(b, 28), 32);
    EXPECT_EQ(field32(b, 30), 3u);
    EXPECT_EQ(field32(b, 34), 8u);
    // The red, green, blue and alpha masks sit at 54, 58, 62 and 66, right after the 40 common
    // fields.
    EXPECT_EQ(field32(b, 54), 0x00FF0000u);
    EXPECT_EQ(field32(b, 58), 0x0000FF00u);
    EXPECT_EQ(field32(b, 62), 0x000000FFu);
    EXPECT_EQ(field32(b, 66), 0xFF000000u);
    EXPECT_EQ(field32(b, 70), 0x73524742u); // sRGB
    // The bottom row, (40, 50, 60, 255), comes first as BGRA.
    EXPECT_EQ(b.mid(138), bytes({60, 50, 40, 255, 30, 20, 10, 0}));
}

TEST(BmpWrite, FormatDoesNotChangeTheBytes) {
    const QImage opaque = pattern(5, 3, false);
    const QByteArray expected = writeBmp(opaque);
    EXPECT_EQ(writeBmp(opaque), expected);
    // Output must depend only on pixel values: every format conversion of an opaque image gives
    // the same bytes.
    for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                             QImage::Format_RGB888, QImage::Format_RGBA8888})
        EXPECT_EQ(writeBmp(opaque.convertToFormat(f)), expected) << f;
    EXPECT_EQ(field16(expected, 28), 24) << "an alpha channel that is all opaque is not kept";
}

TEST(BmpWrite, PremultipliedIsStoredStraight) {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Straight red is about 100 × 255 / 128 = 199, so a value above 190 shows the data was
    // unpremultiplied rather than copied.
    img.setPixel(0, 0, qRgba(100, 50, 0, 128)); // premultiplied values
    const QByteArray b = writeBmp(img);
    ASSERT_EQ(field16(b, 28), 32);
    const QRgb straight = img.convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    EXPECT_EQ(b.mid(138), bytes({qBlue(straight), qGreen(straight), qRed(straight), 128}));
    EXPECT_GT(qRed(straight), 190);
}

TEST(BmpWrite, ResolutionDefaultsTo96Dpi) {
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(0);
    img.setDotsPerMeterX(-1);
    img.setDotsPerMeterY(-1);
    ASSERT_LE(img.dotsPerMeterX(), 0) << "QImage kept its resolution; nothing to default";
    const QByteArray b = writeBmp(img);
    // 3780 dots per meter is 96 / 0.0254 = 3779.5 rounded.
    EXPECT_EQ(field32(b, 38), 3780u);
    EXPECT_EQ(field32(b, 42), 3780u);
}

TEST(BmpWrite, NullImageGivesNothing) {
    EXPECT_TRUE(writeBmp(QImage()).isEmpty());
}

struct RoundTripCase {
    const char* name;
    QImage image;
};

class BmpRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Rewriting the decoded image must repeat the bytes, so the reader has to keep alpha exactly when
// the written file had it, choosing 24 or 32 bits the same way again.
TEST_P(BmpRoundTrip, PixelExact) {
    const QImage& img = GetParam().image;
    const QByteArray b = writeBmp(img);
    const BmpReadResult r = readBmp(b);
    ASSERT_TRUE(r.ok()) << bmpErrorText(r.error).toStdString();
    EXPECT_FALSE(r.truncated);
    EXPECT_TRUE(samePixels(r.image, img));
    EXPECT_EQ(r.image.dotsPerMeterX(), img.dotsPerMeterX());
    EXPECT_EQ(writeBmp(r.image), b) << "writing what was read gives the same bytes";
}

std::vector<RoundTripCase> roundTripCases() {
    QImage clear(4, 3, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 100, 50, 0)); // colour under zero alpha survives too
    // 11811 dots per meter is about 300 dpi.
    QImage dpm = pattern(2, 2, false);
    dpm.setDotsPerMeterX(11811);
    dpm.setDotsPerMeterY(11811);
    // Widths 1, 2, 3 and 5 give 24-bit rows of 3, 6, 9 and 15 bytes, padded by 1, 2, 3 and 1;
    // width 333 gives 999 bytes padded to 1000.
    return {{"OnePixel", pattern(1, 1, false)},
            {"Width2", pattern(2, 3, false)},
            {"Width3", pattern(3, 2, false)},
            {"Width5", pattern(5, 4, false)},
            {"Alpha", pattern(7, 5, true)},
            {"AllTransparent", clear},
            {"Resolution", dpm},
            {"Wide", pattern(333, 2, false)}};
}

INSTANTIATE_TEST_SUITE_P(Images, BmpRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Other readers must see the same picture: ImageMagick and Qt's own BMP reader.
TEST(BmpInterop, OtherReadersDecodeWhatWeWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (bool alpha : {false, true}) {
        const QImage img = pattern(7, 5, alpha);
        const QString bmp = dir.filePath(alpha ? "a.bmp" : "o.bmp");
        const QString png = dir.filePath(alpha ? "a.png" : "o.png");
        QFile f(bmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(writeBmp(img));
        f.close();

        QProcess convert;
        // The PNG32: prefix makes the output 8-bit RGBA, so alpha survives for the comparison; the
        // test fails if convert cannot be run.
        convert.start("convert", {bmp, "PNG32:" + png});
        ASSERT_TRUE(convert.waitForFinished(30000)) << "ImageMagick convert is needed";
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        EXPECT_TRUE(samePixels(QImage(png), img)) << "ImageMagick, alpha " << alpha;

        // Naming "BMP" makes Qt use its BMP reader whatever the file contents suggest.
        const QImage qt(bmp, "BMP");
        EXPECT_TRUE(samePixels(qt, img)) << "Qt, alpha " << alpha;
    }
}

} // namespace
} // namespace scrapwell
