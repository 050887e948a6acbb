// The clipboard reader and change notifications against real owners: xclip and the helper.
#include "children.h"
#include "platform/qt/qtclipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

class X11Clipboard : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& data) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // xclip owning the clipboard with data as type, in the foreground so it can be ended.
    void xclip(const QString& type, const QByteArray& data) {
        ASSERT_TRUE(owner.start(QStringLiteral("xclip"),
                                {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                 QStringLiteral("clipboard"), QStringLiteral("-t"), type,
                                 QStringLiteral("-i"), file(QStringLiteral("xclip.in"), data)}));
    }
    // Opens the reader once the owner offers format.
    bool openWith(ClipboardFormat format) {
        return waitUntil([&] { return reader.open() && reader.hasFormat(format); });
    }

    QTemporaryDir dir;
    Child owner;
    QtClipboardReader reader;
};

TEST_F(X11Clipboard, TextFromXclipIsReadAndAnnounced) {
    QtClipboardNotifier notifier;
    QSignalSpy changes(&notifier, &ClipboardNotifier::clipboardChanged);
    const QString text = QStringLiteral("Gr\u00fc\u00dfe from xclip\nsecond line");
    xclip(QStringLiteral("UTF8_STRING"), text.toUtf8());

    ASSERT_TRUE(waitUntil([&] { return changes.count() > 0; })) << "no change notification";
    ASSERT_TRUE(openWith(ClipboardFormat::Text));
    EXPECT_EQ(reader.text(), text);
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::RichText));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Bitmap));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::FileDrop));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Html));
    EXPECT_FALSE(reader.passwordHint());
    EXPECT_FALSE(reader.ownedByThisProcess());
    for (const QString& format : reader.offeredFormats())
        EXPECT_NE(format, QStringLiteral("TARGETS"));
    reader.close();

    // No clipboard manager runs: when the owner ends, the clipboard empties.
    const qsizetype before = changes.count();
    owner.end();
    EXPECT_TRUE(waitUntil([&] { return changes.count() > before; }));
    EXPECT_TRUE(waitUntil([&] { return !reader.open(); }));
    EXPECT_FALSE(reader.text().has_value());
}

TEST_F(X11Clipboard, PngFromXclipIsABitmap) {
    QImage image(13, 7, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    xclip(QStringLiteral("image/png"), png);

    ASSERT_TRUE(openWith(ClipboardFormat::Bitmap));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Text));
    const std::optional<QImage> read = reader.bitmap();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), QSize(13, 7));
    EXPECT_EQ(read->pixelColor(3, 3), QColor(Qt::green));
}

TEST_F(X11Clipboard, UriListFromXclipGivesLocalFiles) {
    xclip(QStringLiteral("text/uri-list"),
          "# two files\r\nfile:///tmp/a%20b.txt\r\nhttp://example.com/\r\nfile:///etc/hosts\r\n");
    ASSERT_TRUE(openWith(ClipboardFormat::FileDrop));
    EXPECT_EQ(reader.files(),
              (QStringList{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/etc/hosts")}));
}

TEST_F(X11Clipboard, FileManagerCopyIsAFileList) {
    ASSERT_TRUE(owner.startHelper(
        {QStringLiteral("offer"),
         QStringLiteral("x-special/gnome-copied-files=") +
             file(QStringLiteral("g"), "copy\nfile:///home/u/caf%C3%A9.txt\nfile:///home/u/b"),
         QStringLiteral("text/uri-list=") +
             file(QStringLiteral("u"), "file:///home/u/caf%C3%A9.txt\r\nfile:///home/u/b\r\n"),
         QStringLiteral("text/plain=") +
             file(QStringLiteral("t"), "/home/u/caf\xc3\xa9.txt\n/home/u/b")}));
    ASSERT_EQ(owner.waitReady(), 0);
    ASSERT_TRUE(openWith(ClipboardFormat::FileDrop));
    EXPECT_EQ(reader.files(),
              (QStringList{QStringLiteral("/home/u/caf\u00e9.txt"), QStringLiteral("/home/u/b")}));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Text));
}

TEST_F(X11Clipboard, HtmlWithFirefoxSourceAddressFromAQtOwner) {
    const QString url = QStringLiteral("https://example.com/w\u00e4g?x=1");
    QByteArray mozUrl(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
    ASSERT_TRUE(owner.startHelper(
        {QStringLiteral("offer"),
         QStringLiteral("text/html=") +
             file(QStringLiteral("h"), QStringLiteral("<b>w\u00e4g</b>").toUtf8()),
         QStringLiteral("text/x-moz-url-priv=") + file(QStringLiteral("u"), mozUrl),
         QStringLiteral("text/plain=") + file(QStringLiteral("t"), "w\xc3\xa4g"),
         QStringLiteral("x-kde-passwordManagerHint=") + file(QStringLiteral("p"), "secret")}));
    ASSERT_EQ(owner.waitReady(), 0);

    ASSERT_TRUE(openWith(ClipboardFormat::Html));
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_EQ(reader.text(), QStringLiteral("w\u00e4g"));
    const std::optional<QByteArray> block = reader.htmlFormat();
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(block->contains("SourceURL:" + url.toUtf8() + "\r\n")) << block->constData();
    EXPECT_TRUE(block->contains("<!--StartFragment--><b>w\xc3\xa4g</b><!--EndFragment-->"));
    EXPECT_TRUE(reader.passwordHint());
}

TEST_F(X11Clipboard, PictureOfferedInManyTypesIsFetchedInOne) {
    ASSERT_TRUE(owner.startHelper(
        {QStringLiteral("offer-image"), QStringLiteral("31"), QStringLiteral("17")}));
    ASSERT_EQ(owner.waitReady(), 0);
    ASSERT_TRUE(openWith(ClipboardFormat::Bitmap));
    EXPECT_GT(reader.offeredFormats().size(), 3)
        << reader.offeredFormats().join(u' ').toStdString();
    const std::optional<QImage> image = reader.bitmap();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(31, 17));
    EXPECT_EQ(reader.fetchedFormats(), QStringList{QStringLiteral("image/png")});
}

TEST_F(X11Clipboard, OwnWritesAreOwnedByThisProcess) {
    QtClipboardNotifier notifier;
    QSignalSpy changes(&notifier, &ClipboardNotifier::clipboardChanged);
    QGuiApplication::clipboard()->setText(QStringLiteral("mine"));
    EXPECT_TRUE(waitUntil([&] { return changes.count() > 0; }));
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.ownedByThisProcess());
    EXPECT_EQ(reader.text(), QStringLiteral("mine"));

    // Another owner takes it over.
    xclip(QStringLiteral("UTF8_STRING"), "theirs");
    ASSERT_TRUE(
        waitUntil([&] { return reader.open() && reader.text() == QStringLiteral("theirs"); }));
    EXPECT_FALSE(reader.ownedByThisProcess());
}

} // namespace
