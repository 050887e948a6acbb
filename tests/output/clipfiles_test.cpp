/*
 * Tests the file forms used when clips are saved: pictures as JPEG or BMP chosen by file name, RTF
 * detection by extension, text with CRLF line ends, and a write that either replaces a file whole
 * or returns an error string.
 */
#include "output/clipfiles.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(ClipFiles, FileFormsFollowTheExtension) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // JPEG is chosen for a .jpg extension in any case; .jpeg and a name with no extension give
    // BMP.
    const std::pair<const char*, bool> pictures[] = {
        {"a.jpg", true}, {"a.JPG", true}, {"a.jpeg", false}, {"a.bmp", false}, {"a", false}};
    for (const auto& [name, jpeg] : pictures) {
        const QByteArray bytes = pictureFileBytes(image, QString::fromLatin1(name));
        EXPECT_EQ(bytes.startsWith("\xff\xd8\xff"), jpeg) << name;
        EXPECT_EQ(bytes.startsWith("BM"), !jpeg) << name;
        const QImage back = QImage::fromData(bytes);
        ASSERT_EQ(back.size(), image.size()) << name;
        // The red check is loose because JPEG is lossy.
        EXPECT_GT(qRed(back.pixel(2, 2)), 200) << name;
    }
    EXPECT_TRUE(isRtfFileName(QStringLiteral("x.RTF")));
    EXPECT_FALSE(isRtfFileName(QStringLiteral("x.txt")));
    EXPECT_EQ(textFileBytes(QStringLiteral("a\nb\r\nc\rd")), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
}

TEST(ClipFiles, AtomicWriteReplacesWholeOrLeavesTheFileAlone) {
    test::TestProfile profile;
    const QString name = profile.tmpDir() + QStringLiteral("/out.txt");
    // An empty string means success; otherwise the string describes the error.
    EXPECT_EQ(writeFileAtomically(name, "first"), QString());
    EXPECT_EQ(writeFileAtomically(name, "second"), QString());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // A folder that does not exist: an error, and nothing is left behind.
    const QString missing = profile.tmpDir() + QStringLiteral("/no/such/out.txt");
    EXPECT_FALSE(writeFileAtomically(missing, "x").isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
    // No temporary file is left in the folder after any of the writes.
    EXPECT_EQ(QDir(profile.tmpDir()).entryList(QDir::Files), QStringList{"out.txt"});
}

} // namespace
} // namespace scrapwell
