// The clipboard reader over MIME data as an X11 owner offers it.
#include "platform/qt/qtclipboard.h"
#include "pngbytes.h"

#include <QBuffer>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// The reader gets two callbacks that read the fixture's current source pointer and ownership flag
// at call time, so a test can swap either after construction and the next open() picks it up.
class MimeReader : public ::testing::Test {
protected:
    MimeReader() : reader([this] { return source; }, [this] { return owned; }) {}

    // setData replaces any earlier data for the same format, which later tests use to change an
    // offer between opens.
    void offer(const QString& format, const QByteArray& data) { mime.setData(format, data); }

    QMimeData mime;
    const QMimeData* source = &mime;
    bool owned = false;
    QtClipboardReader reader;
};

// open() fails with no data source, with nothing offered and when only the TARGETS and TIMESTAMP
// pseudo-targets are offered.
TEST_F(MimeReader, OpenFailsWithoutDataAndClosedReaderAnswersNothing) {
    source = nullptr;
    EXPECT_FALSE(reader.open());
    source = &mime;
    EXPECT_FALSE(reader.open()) << "nothing offered";
    offer(QStringLiteral("TARGETS"), "x");
    offer(QStringLiteral("TIMESTAMP"), "x");
    EXPECT_FALSE(reader.open()) << "only pseudo-targets";

    mime.setText(QStringLiteral("hello"));
    ASSERT_TRUE(reader.open());
    // Only the real format is listed once pseudo-targets are ignored.
    EXPECT_EQ(reader.offeredFormats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(reader.text(), QStringLiteral("hello"));
    // After close every query answers nothing, even though the source still holds data.
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_FALSE(reader.text().has_value());
    EXPECT_FALSE(reader.passwordHint());
}

// A browser-style copy offers rich text, text, HTML and a page address; the reader builds an HTML
// block that carries the address as a SourceURL line.
TEST_F(MimeReader, BrowserCopyGivesRichTextTextAndHtmlWithItsSource) {
    offer(QStringLiteral("text/rtf"), "{\\rtf1 hi}");
    mime.setText(QStringLiteral("hi \u00e4"));
    offer(QStringLiteral("text/html"), QStringLiteral("<b>hi \u00e4</b>").toUtf8());
    const QString url = QStringLiteral("https://example.com/\u00fc");
    // The address is offered as raw UTF-16 bytes in host order, as this MIME type carries it.
    offer(QStringLiteral("text/x-moz-url-priv"),
          QByteArray(reinterpret_cast<const char*>(url.utf16()), url.size() * 2));
    // Both source addresses are present and the expected line names the UTF-16 one, so it takes
    // precedence over the Chromium one.
    offer(QStringLiteral("chromium/x-source-url"), "https://wrong.example/");
    ASSERT_TRUE(reader.open());

    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::RichText));
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Html));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Bitmap));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::FileDrop));
    EXPECT_EQ(reader.richText(), QByteArray("{\\rtf1 hi}"));
    EXPECT_EQ(reader.text(), QStringLiteral("hi \u00e4"));
    const std::optional<QByteArray> block = reader.htmlFormat();
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(block->contains("SourceURL:" + url.toUtf8() + "\r\n")) << block->constData();
    EXPECT_TRUE(block->contains(QStringLiteral("<b>hi \u00e4</b>").toUtf8()));
    EXPECT_FALSE(reader.passwordHint());
}

// With no UTF-16 source the Chromium address is used, and application/rtf is accepted as rich
// text.
TEST_F(MimeReader, ChromiumSourceAndOtherRichTextNames) {
    offer(QStringLiteral("application/rtf"), "{\\rtf1 a}");
    offer(QStringLiteral("text/html"), "<p>a</p>");
    offer(QStringLiteral("chromium/x-source-url"), "https://chromium.example/x");
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.richText(), QByteArray("{\\rtf1 a}"));
    EXPECT_TRUE(reader.htmlFormat()->contains("SourceURL:https://chromium.example/x\r\n"));
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_FALSE(reader.text().has_value());
}

// A format that is announced but empty or undecodable is still reported by hasFormat, yet its
// fetch gives nothing.
TEST_F(MimeReader, AnnouncedButEmptyIsNotDelivered) {
    offer(QStringLiteral("text/plain"), QByteArray());
    offer(QStringLiteral("text/html"), QByteArray());
    offer(QStringLiteral("image/png"), "not a picture");
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Text));
    EXPECT_FALSE(reader.text().has_value());
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Html));
    EXPECT_FALSE(reader.htmlFormat().has_value());
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::Bitmap));
    EXPECT_FALSE(reader.bitmap().has_value());
}

// Text is cut at the first NUL, and the second call is served without a new fetch, so text/plain
// appears once in the log.
TEST_F(MimeReader, TextEndsAtNulAndIsFetchedOnce) {
    offer(QStringLiteral("text/plain"), QByteArray("abc\0def", 7));
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.text(), QStringLiteral("abc"));
    EXPECT_EQ(reader.text(), QStringLiteral("abc"));
    EXPECT_EQ(reader.fetchedFormats(), QStringList{QStringLiteral("text/plain")});

    // Text is UTF-8: a NUL in the second byte does not make it UTF-16.
    offer(QStringLiteral("text/plain"), QByteArray("a\0bc", 4));
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.text(), QStringLiteral("a"));
    // With a NUL as the first byte, the text left is empty and so is not delivered.
    offer(QStringLiteral("text/plain"), QByteArray("\0abc", 4));
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(reader.text().has_value());
}

// Three image types are offered but only image/png is fetched, so PNG is chosen ahead of BMP and
// JPEG rather than taken in the order offered.
TEST_F(MimeReader, ImageIsReadFromOneFormatOnly) {
    offer(QStringLiteral("image/bmp"), "BM broken");
    offer(QStringLiteral("image/jpeg"), "broken");
    offer(QStringLiteral("image/png"), test::pngBytes(7, 3));
    ASSERT_TRUE(reader.open());
    ASSERT_TRUE(reader.hasFormat(ClipboardFormat::Bitmap));
    const std::optional<QImage> image = reader.bitmap();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(7, 3));
    EXPECT_EQ(reader.fetchedFormats(), QStringList{QStringLiteral("image/png")});
}

// The picture is decoded from its bytes, so a PNG offered under image/gif still loads.
TEST_F(MimeReader, ImageUnderAWrongTypeIsStillRead) {
    offer(QStringLiteral("image/gif"), test::pngBytes(2, 5));
    ASSERT_TRUE(reader.open());
    ASSERT_TRUE(reader.bitmap().has_value());
    EXPECT_EQ(reader.bitmap()->size(), QSize(2, 5));
}

// A URI list of web addresses is no file drop; files need file: URIs.
TEST_F(MimeReader, FileDropNeedsLocalFiles) {
    offer(QStringLiteral("text/uri-list"), "https://example.com/\r\n");
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(reader.hasFormat(ClipboardFormat::FileDrop));
    EXPECT_FALSE(reader.files().has_value());

    // The leading "copy" line is skipped and the percent escape is decoded, turning "a%20b" into
    // "a b".
    offer(QStringLiteral("x-special/gnome-copied-files"), "copy\nfile:///tmp/a%20b\n");
    ASSERT_TRUE(reader.open());
    EXPECT_TRUE(reader.hasFormat(ClipboardFormat::FileDrop));
    EXPECT_EQ(reader.files(), QStringList{QStringLiteral("/tmp/a b")});

    // When both lists are offered, the URI list supplies the files, in order.
    offer(QStringLiteral("text/uri-list"), "file:///x\r\nfile:///y\r\n");
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.files(), (QStringList{QStringLiteral("/x"), QStringLiteral("/y")}));
}

// Text that only restates the copied files, as paths or as file addresses, is hidden so the copy
// reads as a file list; text holding anything more stays text.
TEST_F(MimeReader, FileManagerCopyIsAFileListNotText) {
    struct Case {
        const char* name;
        QByteArray uriList;
        QByteArray gnomeFiles;
        QByteArray text;
        bool isText;
    };
    const Case cases[] = {
        {"pathsAsText", "file:///tmp/a%20b\r\nfile:///tmp/c\r\n", {}, "/tmp/a b\n/tmp/c\n", false},
        {"addressesAsText", {}, "copy\nfile:///tmp/a%20b", "file:///tmp/a%20b", false},
        {"otherText", "file:///tmp/c\r\n", {}, "/tmp/c and more", true},
        {"moreFilesInTheText", "file:///tmp/c\r\n", {}, "/tmp/c\n/tmp/d", true},
        {"webAddresses", "https://example.com/\r\n", {}, "https://example.com/", true},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (!c.uriList.isEmpty())
            data.setData(QStringLiteral("text/uri-list"), c.uriList);
        if (!c.gnomeFiles.isEmpty())
            data.setData(QStringLiteral("x-special/gnome-copied-files"), c.gnomeFiles);
        data.setData(QStringLiteral("text/plain"), c.text);
        // Each case points the reader at its own data and reopens, so nothing carries over from
        // the previous case.
        source = &data;
        ASSERT_TRUE(reader.open()) << c.name;
        EXPECT_EQ(reader.hasFormat(ClipboardFormat::Text), c.isText) << c.name;
        EXPECT_EQ(reader.text().has_value(), c.isText) << c.name;
        // Every case offers file URIs except the one with web addresses only, so only that one has
        // no file drop.
        EXPECT_EQ(reader.hasFormat(ClipboardFormat::FileDrop), QByteArray(c.name) != "webAddresses")
            << c.name;
    }
}

// Either spelling of the password-manager hint marks the data, and ownership comes from the
// callback on each call rather than being captured at open.
TEST_F(MimeReader, PasswordHintAndOwnership) {
    mime.setText(QStringLiteral("hunter2"));
    ASSERT_TRUE(reader.open());
    EXPECT_FALSE(reader.passwordHint());
    for (const QString& format : {QStringLiteral("x-kde-passwordManagerHint"),
                                  QStringLiteral("text/x-kde-passwordManagerHint")}) {
        QMimeData marked;
        marked.setText(QStringLiteral("hunter2"));
        marked.setData(format, "secret");
        source = &marked;
        ASSERT_TRUE(reader.open());
        EXPECT_TRUE(reader.passwordHint()) << format.toStdString();
    }
    EXPECT_FALSE(reader.ownedByThisProcess());
    owned = true;
    EXPECT_TRUE(reader.ownedByThisProcess());
}

} // namespace
