// The clip text the search reads without a document must be the text the editor shows.

#include "content/editcache.h"
#include "content/rtfreader.h"
#include "content/showntext.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace scrapwell {
namespace {

// What the viewer shows: the stored data loaded into the rich-text buffer, its plain text.
QString editorText(const QByteArray& data) {
    EditCache cache;
    cache.load(data);
    return cache.document().toPlainText();
}

TEST(ShownText, RtfFixturesReadAsTheEditorShowsThem) {
    const QDir dir(QStringLiteral(SCRAPWELL_TEST_DATA "/rtf"));
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    int withoutDocument = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_EQ(clipShownText(data), editorText(data));
        if (std::string ascii; readAsciiRtfText(data, ascii)) {
            EXPECT_EQ(QString::fromLatin1(ascii), editorText(data));
        }
        if (const std::optional<QString> text = readRtfText(data)) {
            ++withoutDocument;
            EXPECT_EQ(*text, editorText(data));
        }
    }
    // Most fixtures have no table or picture: they are read without a document.
    EXPECT_GE(withoutDocument, files.size() / 2);
}

TEST(ShownText, EdgesOfTextAndBreaksMatchTheEditor) {
    using namespace std::literals;
    const std::string_view cases[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 one\\par two\\line three\\par}",
        "{\\rtf1\\ansi a\\~b\\-c\\_d\\tab e\\emdash f}",
        "{\\rtf1\\ansi cr\\'0dlf\\'0a crlf\\'0d\\'0a end}",
        "{\\rtf1\\ansi caf\\'e9 \\u8364? {\\v hidden} shown\\par\\par}",
        "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt link}} after}",
        "{\\rtf1\\ansi {\\*\\unknown skipped}{\\info{\\title t}} body\\par\\pard\\qc centred}",
        "{\\rtf1\\ansi\\uc0\\u8232\\u8233 x\\u65532 y}",
        "{\\rtf1\\ansi truncated {\\b bold",
        "{\\rtf1\\ansi \\par\\par\\par}",
        "{\\rtf1}",
        "plain\r\ntext\rwith\nbreaks",
        "latin \xe9t\xe9 and nul\0after"sv,
        "no\xc2\xa0"
        "break and \xe2\x80\xa8line"sv,
        "",
    };
    for (const std::string_view c : cases) {
        const QByteArray data(c.data(), qsizetype(c.size()));
        SCOPED_TRACE(std::string(c));
        EXPECT_EQ(clipShownText(data), editorText(data));
    }
}

// The one-pass reader of ASCII RTF: the same text as the editor where it reads the input,
// and it gives up where the text needs more than it tracks.
TEST(ShownText, AsciiRtfReaderMatchesTheEditorOrGivesUp) {
    const struct {
        const char* rtf;
        bool read;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
         "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red0\\green0\\blue255;}"
         "\\viewkind4\\uc1\\pard\\f0\\fs20 {\\b bold} \\cf1 blue\\cf0 par\\par\r\n"
         "{\\i\\f1 italic}\\par}",
         true},
        {"{\\rtf1\\ansi one\\par two\\line three\\par\\par}", true},
        {"{\\rtf1\\ansi \\par\\par x\\par}", true},
        {"{\\rtf1\\ansi a\\~b\\tab c\\\\d\\{e\\}\\\tf}", true},
        {"{\\rtf1\\ansi a\\\nb\\\rc}", true},
        {"{\\rtf1\\ansi {\\v hid\\'e9den\\tab\\line\\~}shown{\\v\\plain again}{\\v\\par}x}", true},
        {"{\\rtf1\\ansi {\\*\\unknown sk\\'e9 {ipped}}{\\info{\\title t\\u233?}} body}", true},
        {"{\\rtf1\\ansi \\*\\shppict{visible}\\*\\b0 after star}", true},
        {"{\\rtf1\\ansi \\*\r\n\\b not skipped}", true},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Caf\\'e9;}}\\f0 cyrillic font}", true},
        {"{\\rtf1\\ansi\\ansicpg1251 text}", true},
        {"{\\rtf1\\ansi truncated {\\b bold", true},
        {"{\\rtf1\\ansi -12\\fs-20 5\\b1x\\b0 y} after the end", true},
        {"{\\rtf1}", true},
        // Runs longer than the scanner's sixteen-byte steps, stopped in and at the end of one.
        {"{\\rtf1\\ansi a long run of plain text with\ta tab, then CR LF\r\nin the middle, "
         "{\\v then a hidden run longer than sixteen bytes with caf\xe9 in it} and the end of "
         "it all}",
         true},
        {"{\\rtf1\\ansi a long run of plain text that reaches caf\xe9 late}", false},
        {"{\\rtf1\\ansi a long run of plain text that ends at a control byte\x01here}", true},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 abc}", false},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg437 X;}}\\f0 abc}", false},
        {"{\\rtf1\\mac abc}", false},
        {"{\\rtf1\\ansi\\ansicpg932 abc}", false},
        {"{\\rtf1\\ansi caf\\'e9}", false},
        {"{\\rtf1\\ansi caf\xe9}", false},
        {"{\\rtf1\\ansi \\u8364?}", false},
        {"{\\rtf1\\ansi a\\-b}", false},
        {"{\\rtf1\\ansi a\\emdash b}", false},
        {"{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://x.org\"}{\\fldrslt link}}}",
         false},
        {"{\\rtf1\\ansi \\trowd\\cellx1000\\intbl a\\cell\\row}", false},
        {"{\\rtf1\\ansi {\\pict\\pngblip 00}}", false},
        {"{\\rtf1\\ansi \\bin2 {}x}", false},
    };
    for (const auto& c : cases) {
        const QByteArray data(c.rtf);
        SCOPED_TRACE(c.rtf);
        std::string ascii;
        EXPECT_EQ(readAsciiRtfText(data, ascii), c.read);
        if (c.read) {
            EXPECT_EQ(QString::fromLatin1(ascii), editorText(data));
        }
        EXPECT_EQ(clipShownText(data), editorText(data));
    }
}

TEST(ShownText, TablesAndPicturesFallBackToTheDocument) {
    const QByteArray table(
        "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row}");
    EXPECT_FALSE(readRtfText(table).has_value());
    EXPECT_EQ(clipShownText(table), editorText(table));
    EXPECT_FALSE(readRtfText("plain").has_value());
}

} // namespace
} // namespace scrapwell
