// The conversions of X11 clipboard data into the classic formats.
#include "platform/clipboardformats.h"

#include <QList>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// The value after "name:" read as its whole run of digits; -1 without the field.
qint64 headerField(const QByteArray& block, const QByteArray& name) {
    // Reads every digit after the first "name:" however many there are, so the result does not
    // depend on the field's padding width. It is 0 when the colon is followed by no digit.
    const qsizetype at = block.indexOf(name + ':');
    if (at < 0)
        return -1;
    qsizetype i = at + name.size() + 1;
    qint64 value = 0;
    while (i < block.size() && block.at(i) >= '0' && block.at(i) <= '9')
        value = value * 10 + (block.at(i++) - '0');
    return value;
}

// How the capture reads StartHTML: the digits among the nine characters after "StartHTML:".
qint64 startHtmlByNineCharacters(const QByteArray& block) {
    // The offset 10 skips "StartHTML:" (nine letters and the colon). Non-digits in the
    // nine-character window are ignored, so the reading only matches headerField while the field
    // has exactly nine digits.
    const qsizetype p = block.indexOf("StartHTML");
    qint64 n = 0;
    for (char c : block.mid(p + 10, 9)) {
        if (c >= '0' && c <= '9')
            n = n * 10 + (c - '0');
    }
    return n;
}

// The digits written for a field.
QByteArray fieldDigits(const QByteArray& block, const QByteArray& name) {
    // The digits must be followed directly by CR LF, so the captured length is the field's written
    // width. It is empty when the line does not match.
    const QRegularExpression re(QStringLiteral("%1:(\\d*)\\r\\n").arg(QString::fromLatin1(name)));
    return re.match(QString::fromLatin1(block)).captured(1).toLatin1();
}

// The fragment and documentStart are bytes because the header offsets count UTF-8 bytes, not
// characters.
struct HtmlCase {
    const char* name;
    QString html;
    QString url;
    QString expectedUrl;      // the SourceURL line's address; empty: no line
    QByteArray fragment;      // bytes between StartFragment and EndFragment
    QByteArray documentStart; // how the document at StartHTML begins
    friend void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.name; }
};

class HtmlFormatBuilder : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlFormatBuilder, HeaderOffsetsPointAtTheDocumentAndTheFragment) {
    const HtmlCase& c = GetParam();
    const QByteArray block = buildHtmlFormat(c.html, c.url);

    // A NUL anywhere in the block would cut it short for readers that treat it as a C string.
    EXPECT_TRUE(block.startsWith("Version:0.9\r\nStartHTML:")) << block.left(40).constData();
    EXPECT_EQ(block.indexOf('\0'), -1);
    const qint64 startHtml = headerField(block, "StartHTML");
    const qint64 endHtml = headerField(block, "EndHTML");
    const qint64 startFragment = headerField(block, "StartFragment");
    const qint64 endFragment = headerField(block, "EndFragment");

    // StartHTML is written with nine digits and the other three fields with ten; the
    // nine-character reading below depends on that width.
    EXPECT_EQ(fieldDigits(block, "StartHTML").size(), 9);
    EXPECT_EQ(fieldDigits(block, "EndHTML").size(), 10);
    EXPECT_EQ(fieldDigits(block, "StartFragment").size(), 10);
    EXPECT_EQ(fieldDigits(block, "EndFragment").size(), 10);

    // The capture's reading of StartHTML finds the same offset; from that 1-based position
    // the block starts with the header's last line break, then the document.
    ASSERT_EQ(startHtmlByNineCharacters(block), startHtml);
    // The offsets are used here as 0-based indexes into the block: the byte before StartHTML is
    // the header's final line feed.
    ASSERT_GT(startHtml, 0);
    EXPECT_EQ(block.at(startHtml - 1), '\n');
    EXPECT_TRUE(block.mid(startHtml).startsWith(c.documentStart));
    // EndHTML equals the block's length, so the document runs to the end with nothing after it.
    EXPECT_EQ(endHtml, block.size());
    ASSERT_LE(startHtml, startFragment);
    ASSERT_LE(startFragment, endFragment);
    ASSERT_LE(endFragment, endHtml);
    // With StartHTML ≤ StartFragment ≤ EndFragment ≤ EndHTML, the slice between the fragment
    // offsets must be exactly the expected fragment bytes.
    EXPECT_EQ(block.mid(startFragment, endFragment - startFragment), c.fragment);

    // The header is everything before the document, so a SourceURL line, when present, must be its
    // last line.
    const QByteArray header = block.left(startHtml);
    const qsizetype source = header.indexOf("SourceURL:");
    if (c.expectedUrl.isEmpty()) {
        EXPECT_EQ(source, -1);
    } else {
        ASSERT_GE(source, 0);
        EXPECT_TRUE(header.endsWith("SourceURL:" + c.expectedUrl.toUtf8() + "\r\n"))
            << header.constData();
    }
    // Every header line ends with CR LF and nothing else.
    for (const QByteArray& line : header.split('\n').mid(0, header.count('\n')))
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
}

// 1,500,000 bytes make every offset at least seven digits long, checking that the padded fields
// still have their fixed widths.
const QByteArray kBig(1500000, 'x');

// In lineBreaksInTheAddressCannotEndTheLine, the CR LF inside the address is dropped, so the
// injected "StartHTML:0000000001" stays text on the SourceURL line. A whole document gives its
// body's content as the fragment, and a document already carrying the fragment comments keeps
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlFormatBuilder,
    ::testing::Values(
        HtmlCase{"fragment", QStringLiteral("<b>bold</b> text"),
                 QStringLiteral("https://example.com/page"),
                 QStringLiteral("https://example.com/page"), "<b>bold</b> text",
                 "<html><body>\r\n<!--StartFragment--><b>bold"},
        HtmlCase{"multibyteCountsBytes", QStringLiteral("Gr\u00fc\u00dfe \u20ac \U0001F600"),
                 QStringLiteral("https://b\u00fccher.example/\u00e4"),
                 QStringLiteral("https://b\u00fccher.example/\u00e4"),
                 QString(QStringLiteral("Gr\u00fc\u00dfe \u20ac \U0001F600")).toUtf8(), "<html>"},
        HtmlCase{"noSource", QStringLiteral("<p>x</p>"), QString(), QString(), "<p>x</p>",
                 "<html>"},
        HtmlCase{"lineBreaksInTheAddressCannotEndTheLine", QStringLiteral("<i>a</i>"),
                 QStringLiteral("http://e.example/\r\nStartHTML:0000000001\r\n"),
                 QStringLiteral("http://e.example/StartHTML:0000000001"), "<i>a</i>", "<html>"},
        HtmlCase{"markersKept",
                 QStringLiteral("<html><body><!--StartFragment--><u>u</u><!--EndFragment-->"
                                "</body></html>"),
                 QString(), QString(), "<u>u</u>", "<html><body><!--StartFragment-->"},
        HtmlCase{"wholeDocumentFragmentIsTheBody",
                 QStringLiteral("<meta charset='utf-8'><HTML><BODY class=\"a\"><p>in</p></BODY>"
                                "</HTML>"),
                 QString(), QString(), "<p>in</p>", "<meta charset='utf-8'><HTML>"},
        HtmlCase{"nulRemoved", QString::fromUtf16(u"a\0b", 3), QString(), QString(), "ab",
                 "<html>"},
        HtmlCase{"largeOffsets", QString::fromLatin1(kBig), QStringLiteral("file:///tmp/x.html"),
                 QStringLiteral("file:///tmp/x.html"), kBig, "<html>"}),
    [](const ::testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.name); });

TEST(HtmlFormatBuilderSource, SourceUrlLineReadsBackUpToItsCarriageReturn) {
    const QByteArray block =
        buildHtmlFormat(QStringLiteral("<p>x</p>"), QStringLiteral("https://example.com/a?b=c"));
    // The capture's rule: after "SourceURL:" up to and including the first CR, trimmed.
    const QByteArray rest = block.mid(block.indexOf("SourceURL:") + 10);
    // The reader takes the text up to and including the first CR, then trims it, so the address
    // must contain no CR of its own.
    const qsizetype cr = rest.indexOf('\r');
    ASSERT_GE(cr, 0);
    EXPECT_EQ(rest.left(cr + 1).trimmed(), "https://example.com/a?b=c");
}

// Works per UTF-16 code unit, low byte first, so a character outside the BMP becomes two surrogate
// units; no byte order mark is added.
QByteArray utf16le(const QString& s) {
    QByteArray bytes;
    for (QChar c : s) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The high byte comes first, with no mark, so the decoder must detect big-endian from the bytes
// alone.
QByteArray utf16be(const QString& s) {
    QByteArray bytes;
    for (QChar c : s) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

struct UrlCase {
    const char* name;
    QByteArray data;
    QString expected;
    friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class SourceUrlDecoding : public ::testing::TestWithParam<UrlCase> {};

TEST_P(SourceUrlDecoding, GivesTheFirstLineAsText) {
    EXPECT_EQ(decodeSourceUrl(GetParam().data), GetParam().expected);
}

// The non-ASCII characters make a wrong byte order or a Latin-1 reading give a different string.
const QString kUmlautUrl = QStringLiteral("https://example.com/\u00e4\u20ac");

// Only the first line counts, and decoding ends at a NUL. An odd trailing byte after UTF-16 text
// is ignored. Control characters are removed and surrounding spaces trimmed. An address of more
// than 9000 bytes gives an empty string rather than a truncated one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SourceUrlDecoding,
    ::testing::Values(
        UrlCase{"utf16le", utf16le(kUmlautUrl), kUmlautUrl},
        UrlCase{"utf16leWithTitleLineAndNul",
                utf16le(kUmlautUrl + QStringLiteral("\nPage title")) + QByteArray(2, '\0'),
                kUmlautUrl},
        UrlCase{"utf16leWithMark", "\xFF\xFE" + utf16le(kUmlautUrl), kUmlautUrl},
        UrlCase{"utf16beWithoutMark", utf16be(kUmlautUrl), kUmlautUrl},
        UrlCase{"utf16OddTrailingByte", utf16le(QStringLiteral("http://a/")) + "\x41",
                QStringLiteral("http://a/")},
        UrlCase{"utf8", kUmlautUrl.toUtf8() + "\r\n", kUmlautUrl},
        UrlCase{"utf8WithNul", "http://a.example/\0http://b.example/", "http://a.example/"},
        UrlCase{"controlCharactersDropped", "  http://a.example/\x01\x7fx  ",
                QStringLiteral("http://a.example/x")},
        UrlCase{"empty", QByteArray(), QString()},
        UrlCase{"tooLong", "http://a.example/" + QByteArray(9000, 'a'), QString()}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

// An FF FE mark selects UTF-16LE, and an EF BB BF mark is removed before UTF-8 decoding. The
// single invalid byte 0xFF becomes U+FFFD while the text on both sides is kept.
TEST(ClipboardText, Utf16HtmlFromOlderBrowsersIsDecoded) {
    const QString html = QStringLiteral("<p>\u00c4</p>");
    EXPECT_EQ(decodeClipboardText("\xFF\xFE" + utf16le(html)), html);
    EXPECT_EQ(decodeClipboardText(html.toUtf8()), html);
    EXPECT_EQ(decodeClipboardText("\xEF\xBB\xBF" + html.toUtf8()), html);
    // Broken UTF-8 does not stop the text.
    EXPECT_EQ(decodeClipboardText("a\xff"
                                  "b"),
              QStringLiteral("a\ufffdb"));
}

struct FilesCase {
    const char* name;
    QByteArray data;
    QStringList expected;
    friend void PrintTo(const FilesCase& c, std::ostream* os) { *os << c.name; }
};

class UriListParsing : public ::testing::TestWithParam<FilesCase> {};

TEST_P(UriListParsing, GivesTheLocalFilesOnly) {
    EXPECT_EQ(localFilesFromUriList(GetParam().data), GetParam().expected);
}

// Only "file:" lines with an empty host or "localhost" and an absolute path count. A path decoding
// to a NUL is skipped. The explicit size 24 keeps the embedded NUL that constructing from the
// literal alone would stop at, and reading the list ends there.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriListParsing,
    ::testing::Values(
        FilesCase{"percentDecoded",
                  "file:///tmp/a%20b.txt\r\nfile:///home/u/caf%C3%A9\r\n",
                  {QStringLiteral("/tmp/a b.txt"), QStringLiteral("/home/u/caf\u00e9")}},
        FilesCase{"commentsAndOtherSchemesSkipped",
                  "# copied from a browser\r\nhttp://example.com/x\r\nfile:///etc/hosts\r\n"
                  "mailto:a@b.example\r\n",
                  {QStringLiteral("/etc/hosts")}},
        FilesCase{"bareLineFeedsAndBlankLines",
                  "\nfile:///a\n\n  file:///b  \n",
                  {QStringLiteral("/a"), QStringLiteral("/b")}},
        FilesCase{"localhostIsLocal",
                  "file://localhost/tmp/x\r\nfile://far.example/tmp/y\r\n",
                  {QStringLiteral("/tmp/x")}},
        FilesCase{"schemeCaseIgnored", "FILE:///tmp/up", {QStringLiteral("/tmp/up")}},
        FilesCase{"relativeAndNulPathsSkipped", "file:relative\r\nfile:///tmp/%00evil\r\n", {}},
        FilesCase{
            "endsAtNul", QByteArray("file:///a\r\n\0file:///b\r\n", 24), {QStringLiteral("/a")}},
        FilesCase{"garbage", "\xff\xfe\x01 not a list", {}}),
    [](const ::testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

// A first line of "copy" or "cut" is the action and not a file. A list starting directly with a
// file address still gives that file, and an action line alone gives an empty list.
TEST(GnomeCopiedFiles, ActionLineIsNotAFile) {
    EXPECT_EQ(localFilesFromGnomeCopiedFiles("copy\nfile:///a/b\nfile:///c%20d"),
              (QStringList{QStringLiteral("/a/b"), QStringLiteral("/c d")}));
    EXPECT_EQ(localFilesFromGnomeCopiedFiles("cut\nfile:///x\n"),
              QStringList{QStringLiteral("/x")});
    EXPECT_EQ(localFilesFromGnomeCopiedFiles("file:///only"), QStringList{QStringLiteral("/only")});
    EXPECT_TRUE(localFilesFromGnomeCopiedFiles("copy\n").isEmpty());
}

// Only the exact, case-sensitive word "secret" counts, optionally followed by a line feed or a
// NUL. A longer word such as "secrets" and empty data do not count.
TEST(PasswordHint, OnlySecretCounts) {
    const QList<std::pair<QByteArray, bool>> cases = {
        {"secret", true},  {"secret\n", true}, {QByteArray("secret\0", 7), true},
        {"Secret", false}, {"public", false},  {"", false},
        {"secrets", false}};
    for (const auto& [data, secret] : cases)
        EXPECT_EQ(isPasswordManagerSecret(data), secret) << data.constData();
}

// TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS and an empty name are removed, and the remaining
// formats keep their offered order.
TEST(PseudoTargets, AreNotDataFormats) {
    const QStringList offered = {QStringLiteral("TARGETS"),
                                 QStringLiteral("text/plain"),
                                 QStringLiteral("MULTIPLE"),
                                 QStringLiteral("TIMESTAMP"),
                                 QStringLiteral("SAVE_TARGETS"),
                                 QStringLiteral("image/png"),
                                 QString()};
    EXPECT_EQ(dataFormats(offered),
              (QStringList{QStringLiteral("text/plain"), QStringLiteral("image/png")}));
}

} // namespace
