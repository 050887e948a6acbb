/*
 * Exercises ImageCache, which holds one picture converted to a palette-free 32-bit format, writes
 * it out as BMP bytes through toBmp and bmpSize, and reads such bytes back with loadBmp. The tests
 * compare its output with writeBmp and readBmp. They check that a failed load keeps the previous
 * picture and sets errorString, and that clear or a null image leaves nothing to store.
 */
#include "content/bmp.h"
#include "content/imagecache.h"

#include <gtest/gtest.h>

namespace scrapwell {
namespace {

QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage img(w, h, format);
    img.fill(colour);
    return img;
}

TEST(ImageCache, EmptyBufferHasNothingToStore) {
    ImageCache cache;
    EXPECT_TRUE(cache.isNull());
    EXPECT_EQ(cache.width(), 0);
    EXPECT_EQ(cache.height(), 0);
    EXPECT_TRUE(cache.toBmp().isEmpty());
    EXPECT_EQ(cache.bmpSize(), 0);
}

// An indexed picture is stored as RGB32 with its palette colours resolved, and a premultiplied one
// as plain ARGB32.
TEST(ImageCache, TakesImageWithoutPalette) {
    QImage indexed(640, 480, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    indexed.fill(0);
    indexed.setPixel(639, 479, 1);
    ImageCache cache;
    cache.setImage(indexed);
    EXPECT_EQ(cache.width(), 640);
    EXPECT_EQ(cache.height(), 480);
    EXPECT_EQ(cache.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(cache.image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(cache.image().pixel(639, 479), qRgb(0, 0, 255));

    cache.setImage(filled(2, 2, qRgba(0, 0, 0, 0), QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(cache.image().format(), QImage::Format_ARGB32);
}

// Size is taken from the bytes before the clip is stored; both must come from the picture
// now in the buffer, not from one taken earlier.
TEST(ImageCache, BmpFollowsTheCurrentPicture) {
    ImageCache cache;
    cache.setImage(filled(3, 2, qRgb(10, 20, 30)));
    const QByteArray first = cache.toBmp();
    EXPECT_EQ(cache.bmpSize(), first.size());
    EXPECT_EQ(first, writeBmp(cache.image()));

    cache.setImage(filled(3, 2, qRgb(40, 50, 60)));
    const QByteArray second = cache.toBmp();
    EXPECT_NE(second, first);
    EXPECT_EQ(readBmp(second).image.pixel(1, 1), qRgb(40, 50, 60));

    // Loading earlier bytes must reproduce them exactly, not the picture held before the load.
    ASSERT_TRUE(cache.loadBmp(first));
    EXPECT_EQ(cache.toBmp(), first);

    cache.clear();
    EXPECT_TRUE(cache.toBmp().isEmpty());
}

TEST(ImageCache, StoredClipComesBackIdentical) {
    QImage img(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, qRgba(x * 50, y * 80, 7, x == 2 ? 0 : 255 - y));
    ImageCache capture;
    capture.setImage(img);
    const QByteArray stored = capture.toBmp();

    ImageCache paste;
    ASSERT_TRUE(paste.loadBmp(stored)) << paste.errorString().toStdString();
    EXPECT_EQ(paste.width(), 5);
    EXPECT_EQ(paste.height(), 3);
    EXPECT_EQ(paste.image().convertToFormat(QImage::Format_ARGB32), img);
    EXPECT_EQ(paste.toBmp(), stored);
}

TEST(ImageCache, FailedLoadKeepsThePreviousPicture) {
    ImageCache cache;
    cache.setImage(filled(4, 4, qRgb(1, 2, 3)));
    const QByteArray before = cache.toBmp();
    // Starting with "BM" is not enough: the rest must parse, or the load fails.
    EXPECT_FALSE(cache.loadBmp(QByteArray("BM not really a bitmap")));
    EXPECT_FALSE(cache.errorString().isEmpty());
    EXPECT_EQ(cache.width(), 4);
    EXPECT_EQ(cache.toBmp(), before);

    // A successful load clears the error left by the failed one.
    ASSERT_TRUE(cache.loadBmp(writeBmp(filled(1, 1, qRgb(9, 9, 9)))));
    EXPECT_TRUE(cache.errorString().isEmpty());
    EXPECT_EQ(cache.width(), 1);
}

TEST(ImageCache, NullImageEmptiesTheBuffer) {
    ImageCache cache;
    cache.setImage(filled(2, 2, qRgb(1, 1, 1)));
    cache.setImage(QImage());
    EXPECT_TRUE(cache.isNull());
    EXPECT_TRUE(cache.toBmp().isEmpty());
}

} // namespace
} // namespace scrapwell
