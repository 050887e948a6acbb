/*
 * Checks the text helpers behind clip capture: naming a clip from text or bitmap size, parsing an
 * HTML Format clipboard block into HTML and source URL, and taking a leading URL from text or from
 * a browser's quoted reply. Each test runs a table of labelled cases through one function and tags
 * any failure with its label. htmlBlock builds input whose offsets are exactly what a producer
 * writes, so the reader's parsing is tested against correct offsets.
 */
#include "capture/capturetext.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// A block in the header layout every producer writes; offsets with the given digit count.
QByteArray htmlBlock(const QByteArray& html, int digits, const QByteArray& sourceLine) {
    // Zero-pads each offset to a fixed width, so the header's length does not depend on the offset
    // values while they fit in the digits.
    const auto num = [digits](qsizetype n) {
        return QByteArray::number(n).rightJustified(digits, '0');
    };
    QByteArray header;
    // The first pass builds the header with offset 0 only to learn its size; the second writes
    // that size as StartHTML, which leaves the length unchanged because every number keeps its
    // width. With eight digits and the source line below, the header is 84 bytes.
    for (int pass = 0; pass < 2; ++pass) {
        const qsizetype start = header.size();
        header = "Version:0.9\r\nStartHTML:" + num(start) +
                 "\r\nEndHTML:" + num(start + html.size()) + "\r\n" + sourceLine;
    }
    return header + html;
}

} // namespace

// Each control character, CR and LF separately included, becomes one space instead of being
// dropped, and nothing is trimmed; the limit counts code points, so a surrogate pair fills one of
// three places.
TEST(MakeClipName, CutsAtTheLimitAndBlanksControls) {
    struct Case {
        const char* label;
        QString text;
        int limit;
        QString name;
    };
    const QString long300 = QString(300, QLatin1Char('x'));
    const std::vector<Case> cases = {
        {"300 characters", long300, 200, QString(200, QLatin1Char('x'))},
        {"shorter text kept whole", "short", 200, "short"},
        {"TAB and line breaks", "a\tb\r\nc", 200, "a b  c"},
        {"nothing trimmed", "  lead\n", 200, "  lead "},
        {"DEL and C1 controls",
         QString::fromUtf16(u"a\x7f"
                            u"b\x85"
                            u"c"),
         200, "a b c"},
        {"bidi override and zero-width", QString::fromUtf16(u"evil\x202Etxt.exe\x200B"), 200,
         "evil txt.exe "},
        {"accents and CJK stay", QString::fromUtf16(u"café 日本"), 200,
         QString::fromUtf16(u"café 日本")},
        {"pair counted as one character", QString::fromUtf16(u"ab\U0001F600cd"), 3,
         QString::fromUtf16(u"ab\U0001F600")},
        {"lone surrogate", QString(QChar(0xD800)) + "x", 200, " x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeClipName(c.text, c.limit), c.name) << c.label;
}

TEST(BitmapClipName, WidthThenHeight) {
    EXPECT_EQ(bitmapClipName(640, 480), "Image 640 x 480");
}

TEST(ReadHtmlFormat, OffsetDigitsDecideWhereTheHtmlStarts) {
    // The offsets as written are right; what is read differs for ten digits.
    const QByteArray html = "<html><body>Hello</body></html>";
    const QByteArray eight = htmlBlock(html, 8, "SourceURL:https://example.org/a\r\n");
    EXPECT_EQ(readHtmlFormat(eight).html, QString::fromLatin1(html));

    // Ten digits: the last one is lost, so the offset is a tenth and the HTML starts inside
    // the header.
    const QByteArray ten = htmlBlock(html, 10, "SourceURL:https://example.org/a\r\n");
    // With ten digits the header is 88 bytes, so the tag starts at 88; the reader sees 8 and
    // starts one character earlier, at index 7 inside the Version line.
    const qsizetype written = ten.indexOf("<html>");
    // At least 20 keeps written / 10 - 1 a positive index inside the header.
    ASSERT_GE(written, 20);
    const QString read = readHtmlFormat(ten).html;
    EXPECT_EQ(read, QString::fromLatin1(ten.mid(written / 10 - 1)).trimmed());
    EXPECT_TRUE(read.endsWith(QLatin1String("</html>")));
    EXPECT_FALSE(read.startsWith(QLatin1String("<html>")));
}

TEST(ReadHtmlFormat, HeaderCases) {
    struct Case {
        const char* label;
        QByteArray block;
        QString html;
        std::optional<QString> url;
    };
    // The first two rows show the offset taken from the nine characters after the colon, with the
    // HTML starting one character before it: 0000000105 becomes 10 and the slice starts at index
    // 9, while 00000105 stays 105 and the line break just before it is trimmed.
    const std::vector<Case> cases = {
        {"ten digits 0000000105 read as 10",
         "Version:1.0\r\nStartHTML:0000000105\r\n" + QByteArray(200, 'a'),
         QString::fromLatin1(
             ("Version:1.0\r\nStartHTML:0000000105\r\n" + QByteArray(200, 'a')).mid(9)),
         std::nullopt},
        {"eight digits and line break 00000105 read as 105",
         "Version:1.0\r\nStartHTML:00000105\r\n" + QByteArray(70, '-') + "\r\n<p>x</p>", "<p>x</p>",
         std::nullopt},
        {"SourceURL up to CR, trimmed", "StartHTML:00000000\r\nSourceURL: http://a.b/c \r\nx",
         "StartHTML:00000000\r\nSourceURL: http://a.b/c \r\nx", QString("http://a.b/c")},
        {"SourceURL as last line without CR", "StartHTML:00000000\r\nSourceURL:http://a.b/c",
         "StartHTML:00000000\r\nSourceURL:http://a.b/c", std::nullopt},
        {"SourceURL ended by a bare LF", "Version:1.0\nSourceURL:http://a.b/c\n<p>x</p>\r\n", "",
         QString("http://a.b/c")},
        {"offset beyond the block", "StartHTML:00009999\r\n<p>", "", std::nullopt},
        {"no StartHTML", "Version:1.0\r\nEndHTML:00000010\r\n<p>x</p>", "", std::nullopt},
        {"block ends at NUL",
         QByteArray("StartHTML:00000000\r\n<b>", 23) + '\0' + "SourceURL:x\r\n",
         "StartHTML:00000000\r\n<b>", std::nullopt},
        {"StartHTML at the very end", "StartHTML", "StartHTML", std::nullopt},
        {"UTF-8 HTML", "StartHTML:00000020\r\n<p>caf\xc3\xa9</p>", QString::fromUtf8("<p>café</p>"),
         std::nullopt},
    };
    // A SourceURL value counts only when a CR or LF ends it and is trimmed; an offset past the end
    // or a missing StartHTML gives empty HTML, everything from a NUL on is ignored, and the HTML
    // bytes are decoded as UTF-8.
    for (const Case& c : cases) {
        const HtmlFormatSource source = readHtmlFormat(c.block);
        EXPECT_EQ(source.html, c.html) << c.label;
        EXPECT_EQ(source.url, c.url) << c.label;
    }
}

// An address counts only at the very start, with a lowercase scheme among those accepted here, and
// ends at the first space; a file URL, a leading space or an uppercase scheme gives an empty
// result.
TEST(UrlFromText, OnlyAnAddressAtTheStartInExactCase) {
    struct Case {
        QString name;
        QString url;
    };
    const std::vector<Case> cases = {
        {"http://example.org/page and some words", "http://example.org/page"},
        {"https://example.org", "https://example.org"},
        {"mailto:a@b.c please", "mailto:a@b.c"},
        {"ftp://host/f.txt  next line", "ftp://host/f.txt"},
        {"see http://example.org/page", ""},
        {"HTTP://EXAMPLE.ORG", ""},
        {" http://example.org", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(urlFromText(c.name), c.url) << c.name.toStdString();
}

TEST(BrowserUrlFromReply, FirstQuotedFieldWithin255Characters) {
    struct Case {
        const char* label;
        QString reply;
        QString url;
    };
    // The nine characters of the prefix plus 246 make 255; a closing quote at index 255 of the
    // reply is accepted and one at 256 is not, and without both quotes the result is empty.
    const QString longAddress = "http://h/" + QString(246, QLatin1Char('p')); // 255 characters
    const std::vector<Case> cases = {
        {"address then title", R"("http://example.org/","Example","")", "http://example.org/"},
        {"no quote", "http://example.org/", ""},
        {"no closing quote", R"("http://example.org/)", ""},
        {"closing quote as 255th character", "\"" + longAddress.left(254) + "\"",
         longAddress.left(254)},
        {"closing quote as 256th character", "\"" + longAddress + "\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browserUrlFromReply(c.reply), c.url) << c.label;
}
