// Clip data to clipboard formats per stored type, and the dropped-files block, against a
// recording clipboard writer.

#include "content/bmp.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/cliptype.h"
#include "paste/clipboardoutput.h"
#include "platform/fake/fakeclipboardwriter.h"

#include <QFont>
#include <QImage>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// One output is wired to a recording writer, so each test reads what was written through
// writer.last() and counts writes with writeCount().
class ClipboardOutputTest : public ::testing::Test {
protected:
    // Builds a text clip's stored form: the RTF that an EditCache holding the text produces.
    QByteArray richDocument(const QString& text) {
        EditCache cache;
        cache.setText(text);
        return cache.rtf();
    }
    // Has one differing pixel, so a mirrored or shifted bitmap would not compare equal to the
    // original.
    QImage picture() {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        image.setPixel(2, 1, qRgb(200, 100, 50));
        return image;
    }

    FakeClipboardWriter writer;
    EditCache editCache;
    ImageCache imageCache;
    // Declared after the writer and caches it refers to, because members are constructed in
    // declaration order.
    ClipboardOutput output{writer, editCache, imageCache};
};

TEST_F(ClipboardOutputTest, TextAndRichTextGivePlainRichAndHtml) {
    // A stored rich-text document with bold, and plain bytes of an old store.
    EditCache bold;
    bold.setText(QStringLiteral("Dear reader,\r\nthanks"));
    QTextCursor cursor(&bold.document());
    // From the document's start this selects only "Dear", so only that word turns bold.
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(strong);
    const struct {
        const char* type;
        QByteArray data;
        QString text;
        bool boldHtml;
    } cases[] = {
        {"Text", richDocument(QStringLiteral("one\r\ntwo")), QStringLiteral("one\ntwo"), false},
        {"RTF", bold.rtf(), QStringLiteral("Dear reader,\nthanks"), true},
        {"Text  ", QByteArray("plain \xc3\xa9t\xc3\xa9"), QStringLiteral("plain été"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each pass first sets Plain mode, so the check below shows that putClip leaves the buffer
        // in Plain mode again.
        editCache.setMode(EditCache::Mode::Plain);
        ASSERT_TRUE(output.putClip(QString::fromLatin1(c.type), c.data));
        const QMimeData* mime = writer.last();
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->text(), c.text);
        EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
        ASSERT_TRUE(mime->hasHtml());
        // Only the last line is looked for: for "one\ntwo" the HTML must contain "two".
        EXPECT_TRUE(mime->html().contains(c.text.section(QLatin1Char('\n'), -1)));
        EXPECT_EQ(mime->html().contains(QStringLiteral("font-weight:700")), c.boldHtml)
            << mime->html().toStdString();
        EXPECT_FALSE(mime->hasUrls());
        // The buffer is back in plain-text mode for the capture.
        EXPECT_EQ(editCache.mode(), EditCache::Mode::Plain);
    }
    // Three successful puts, one clipboard write each.
    EXPECT_EQ(writer.writeCount(), 3);
}

TEST_F(ClipboardOutputTest, PageHtmlOfABrowserCopyIsOfferedWhileItSaysWhatTheClipSays) {
    // The note as the capture keeps it: the document of the copy's HTML, in CR LF lines.
    const QString page = QStringLiteral(
        "<html><body>\n<!--StartFragment--><meta charset=\"utf-8\"><p><b>Bold</b> and a "
        "<a href=\"https://example.org/a\">link</a>&nbsp;<img src=\"x.png\"></p>\n"
        "<table><tr><td>Cell A</td><td>Cell B</td></tr></table><!--EndFragment-->\n"
        "</body>\n</html>");
    // What the browser offered as text: its own line and cell breaks.
    const QString copied = QStringLiteral("Bold and a link\u00a0\nCell A\tCell B\n");
    const struct {
        const char* label;
        QString text;
        QString note;
        bool pageHtml;
    } cases[] = {
        {"browser copy", copied, page, true},
        {"edited since", QStringLiteral("Bold and a link\nCell A\tCell C\n"), page, false},
        {"rewritten by a rule", QStringLiteral("Bold and a link"), page, false},
        {"comments", copied, QStringLiteral("seen on the train"), false},
        {"comments saying the text", copied, copied, false},
        {"no note", copied, QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pageHtmlOf(c.note, c.text).has_value(), c.pageHtml);
        ASSERT_TRUE(output.putClip(QStringLiteral("Text"), richDocument(c.text), c.note));
        const QMimeData* mime = writer.last();
        EXPECT_EQ(mime->text(), c.text);
        EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
        ASSERT_TRUE(mime->hasHtml());
        // The output HTML equals the stored page exactly when pageHtmlOf found it.
        EXPECT_EQ(mime->html() == page, c.pageHtml) << mime->html().toStdString();
    }
}

TEST_F(ClipboardOutputTest, BitmapGivesThePictureAndABadOneWritesNothing) {
    ASSERT_TRUE(output.putClip(QStringLiteral("Bitmap"), writeBmp(picture())));
    ASSERT_EQ(writer.writeCount(), 1);
    ASSERT_TRUE(writer.last()->hasImage());
    const QImage image = qvariant_cast<QImage>(writer.last()->imageData());
    // Converted first, because the clipboard may hold the image in another pixel format.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), picture());
    EXPECT_FALSE(writer.last()->hasFormat(QStringLiteral("text/plain")));

    // The buffer still holds the last picture: it must not be handed out for a broken one.
    EXPECT_FALSE(output.putClip(QStringLiteral("Bitmap"), QByteArray("BM not a bitmap")));
    // Empty data is refused too; the count stays at the one earlier write.
    EXPECT_FALSE(output.putClip(QStringLiteral("Bitmap"), QByteArray()));
    EXPECT_EQ(writer.writeCount(), 1);
}

TEST_F(ClipboardOutputTest, FileClipGivesUriListAndGnomeCopiedFiles) {
    EditCache lines;
    lines.setText(QStringLiteral("/home/ann/a b.txt\r\n/tmp/r\u00e9sum\u00e9.pdf"));
    // The file clip is stored as rich text with one path per CR LF line.
    ASSERT_TRUE(output.putClip(QStringLiteral("Drop F"), lines.rtf()));
    const QMimeData* mime = writer.last();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->urls(), (QList<QUrl>{QUrl::fromLocalFile("/home/ann/a b.txt"),
                                         QUrl::fromLocalFile("/tmp/r\u00e9sum\u00e9.pdf")}));
    // Paths are percent-encoded as UTF-8 (é becomes %C3%A9, a space %20). The uri-list ends every
    // entry, the last included, with CR LF. The GNOME list starts with "copy" and separates
    // entries with LF, with no trailing newline.
    EXPECT_EQ(mime->data(QStringLiteral("text/uri-list")),
              "file:///home/ann/a%20b.txt\r\nfile:///tmp/r%C3%A9sum%C3%A9.pdf\r\n");
    EXPECT_EQ(mime->data(QStringLiteral("x-special/gnome-copied-files")),
              "copy\nfile:///home/ann/a%20b.txt\nfile:///tmp/r%C3%A9sum%C3%A9.pdf");
    EXPECT_FALSE(mime->hasFormat(QStringLiteral("text/plain")));
    EXPECT_EQ(editCache.mode(), EditCache::Mode::Plain);

    // A file clip naming no file leaves the clipboard alone.
    EXPECT_FALSE(output.putClip(QStringLiteral("Drop F"), QByteArray()));
    EXPECT_EQ(writer.writeCount(), 1);
}

TEST_F(ClipboardOutputTest, OtherTypesWriteNothing) {
    // Names match exactly: case ("bitmap"), spacing ("Drop Files") and extra letters ("Texts") all
    // fail.
    for (const char* type : {"Drop Files", "HTML", "", "Texts", "bitmap"}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(output.putClip(QString::fromLatin1(type), richDocument("x")));
        EXPECT_EQ(output.clipMimeData(QString::fromLatin1(type), richDocument("x")), nullptr);
    }
    EXPECT_FALSE(output.PutBlockOnClipboard(1, QByteArray("text")));
    EXPECT_EQ(writer.writeCount(), 0);
}

TEST_F(ClipboardOutputTest, EachTypeIsWrittenInExactlyItsFormats) {
    EditCache files;
    files.setText(QStringLiteral("/home/ann/a.txt"));
    const struct {
        ClipType type;
        QByteArray data;
    } cases[] = {
        {ClipType::Text, richDocument(QStringLiteral("words"))},
        {ClipType::RTF, richDocument(QStringLiteral("words"))},
        {ClipType::Bitmap, writeBmp(picture())},
        {ClipType::DropFiles, files.rtf()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(clipTypeName(c.type).toStdString());
        ASSERT_TRUE(output.putClip(storedClipTypeName(c.type), c.data));
        QStringList written = writer.last()->formats();
        QStringList expected = clipMimeFormats(c.type);
        written.sort();
        // Both lists are sorted so only the set of formats is compared, not their order.
        expected.sort();
        EXPECT_EQ(written, expected);
    }
}

TEST(DropFilesBlock, HeaderThenNamesEachWithANulThenOneMore) {
    const QString first = QStringLiteral("/home/ann/notes.txt");
    const QString second = QStringLiteral("/tmp/\u00e9t\u00e9");
    const QByteArray block = dropFilesBlock({first, second});
    const QByteArray one = first.toUtf8(), two = second.toUtf8();
    // A 20-byte header, the 19-byte and 10-byte UTF-8 names each with a NUL, then one more NUL: 52
    // bytes.
    ASSERT_EQ(block.size(), 20 + one.size() + 1 + two.size() + 1 + 1);
    // The first four bytes hold, little-endian, the offset 20 where names begin; the remaining 16
    // header bytes stay zero.
    EXPECT_EQ(qFromLittleEndian<quint32>(block.constData()), 20u);
    EXPECT_EQ(block.mid(4, 16), QByteArray(16, '\0'));
    EXPECT_EQ(block.mid(20), one + '\0' + two + '\0' + '\0');
    EXPECT_EQ(dropFilesOfBlock(block), (QStringList{first, second}));

    // An empty list yields no block at all, not a bare header.
    EXPECT_TRUE(dropFilesBlock({}).isEmpty());
}

TEST(DropFilesBlock, ReadersStopAtAnEmptyNameAndRefuseBrokenHeaders) {
    EXPECT_EQ(dropFilesOfBlock(dropFilesBlock({"/a", "", "/b"})), QStringList{"/a"});
    EXPECT_TRUE(dropFilesOfBlock(dropFilesBlock({"", "/b"})).isEmpty());

    QByteArray block = dropFilesBlock({"/a", "/b"});
    // Shorter than the 20-byte header: nothing is read.
    EXPECT_TRUE(dropFilesOfBlock(block.left(19)).isEmpty());
    // A name cut off before its NUL still counts.
    EXPECT_EQ(dropFilesOfBlock(block.left(25)), (QStringList{"/a", "/b"}));
    QByteArray farOffset = block;
    // An offset equal to the block size leaves no name bytes to read.
    qToLittleEndian<quint32>(quint32(block.size()), farOffset.data());
    EXPECT_TRUE(dropFilesOfBlock(farOffset).isEmpty());
    QByteArray intoHeader = block;
    // An offset of 4 points inside the header and is refused.
    qToLittleEndian<quint32>(4, intoHeader.data());
    EXPECT_TRUE(dropFilesOfBlock(intoHeader).isEmpty());

    // Wide names, as other programs write them.
    QByteArray wide(20, '\0');
    qToLittleEndian<quint32>(20, wide.data());
    // A 1 at byte 16 marks the names as two bytes per character, low byte first.
    qToLittleEndian<quint32>(1, wide.data() + 16);
    for (const QString& name : {QStringLiteral("/x\u00e9"), QStringLiteral("/y"), QString()}) {
        for (QChar ch : name)
            wide.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
        // Each name ends with a two-byte zero. The final empty name adds the pair that ends the
        // list.
        wide.append(2, '\0');
    }
    EXPECT_EQ(dropFilesOfBlock(wide), (QStringList{"/x\u00e9", "/y"}));
}

TEST(DropFilesBlock, PutDropFilesWritesTheBlocksFileList) {
    FakeClipboardWriter writer;
    EditCache editCache;
    ImageCache imageCache;
    ClipboardOutput output(writer, editCache, imageCache);
    // No files means no write and a false result.
    EXPECT_FALSE(output.PutDropFilesOnClipboard({}));
    EXPECT_EQ(writer.writeCount(), 0);
    // The empty name ends the list for the reader of the block, here as on any desktop.
    ASSERT_TRUE(output.PutDropFilesOnClipboard({"/a", "", "/b"}));
    EXPECT_EQ(writer.last()->urls(), QList<QUrl>{QUrl::fromLocalFile("/a")});
}

} // namespace
} // namespace scrapwell
