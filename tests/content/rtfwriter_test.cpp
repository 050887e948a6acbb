#include "content/rtfreader.h"
#include "content/rtfwriter.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// Arial 10 is the format most expected strings assume: sizes are written in half-points, so 10
// points appears as \fs20, and Arial is \f0 when it is the first font used.
QTextCharFormat baseFormat(const QString& family = "Arial", qreal points = 10) {
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    return f;
}

// A table without lines and with columns of 100 pixels, at the start of doc.
QTextTable* tableWithoutLines(QTextDocument& doc, int rows, int columns) {
    QTextTableFormat tf;
    // Border 0 keeps the table free of cell border words, so expectations see only the border
    // words that a cell sets itself.
    tf.setBorder(0);
    tf.setColumnWidthConstraints(
        QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, 100)));
    return QTextCursor(&doc).insertTable(rows, columns, tf);
}

// A document holding one paragraph of text in Arial 10.
void fillPlain(QTextDocument& doc, const QString& text) {
    QTextCursor c(&doc);
    // The block's char format is set as well, so the paragraph mark has the same Arial 10 as the
    // text.
    c.setBlockCharFormat(baseFormat());
    c.insertText(text, baseFormat());
}

// Converts to std::string so that gtest prints a mismatch as readable text.
std::string rtfOf(const QTextDocument& doc) {
    return writeRtf(doc).toStdString();
}

// The body between the header and the closing brace.
std::string bodyOf(const QTextDocument& doc) {
    std::string rtf = rtfOf(doc);
    size_t start = rtf.find("\\viewkind4\\uc1");
    // If the marker is missing, the whole output is returned, so a failing expectation still shows
    // everything that was written.
    return start == std::string::npos ? rtf : rtf.substr(start);
}

TEST(RtfWriter, PlainTextDocumentIsTheEditorForm) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f = baseFormat();
    // Black is set on purpose: it becomes colour-table entry 1, and the paragraph starts with
    // \cf1. Without a colour, the table keeps only its empty entry, as in the next test.
    f.setForeground(Qt::black);
    c.setBlockCharFormat(f);
    // insertText turns the \n into a block break, so two paragraphs are written, each ending in
    // \par and CRLF.
    c.insertText("Hello\nworld", f);
    EXPECT_EQ(rtfOf(doc),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
              "\r\n{\\colortbl ;\\red0\\green0\\blue0;}\r\n"
              "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs20 Hello\\par\r\n"
              "world\\par\r\n}\r\n");
}

TEST(RtfWriter, EmptyDocumentNamesItsDefaultFont) {
    QTextDocument doc;
    QFont font("Courier New");
    font.setPointSize(11);
    doc.setDefaultFont(font);
    // With no text, the only font is the document default, where 11 points gives \fs22. No colour
    // is used, so the colour table holds only its leading empty entry.
    EXPECT_EQ(rtfOf(doc), "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 "
                          "Courier New;}}\r\n{\\colortbl ;}\r\n"
                          "\\viewkind4\\uc1\\pard\\f0\\fs22\\par\r\n}\r\n");
}

// One string case: the text put into a single paragraph, and the exact RTF that must follow the
// size word for it.
struct TextCase {
    const char* name;
    QString text;
    std::string expected; // the paragraph's body after "\fs20"
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfWriterText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfWriterText, EscapesAndEncodes) {
    QTextDocument doc;
    fillPlain(doc, GetParam().text);
    EXPECT_EQ(bodyOf(doc),
              "\\viewkind4\\uc1\\pard\\f0\\fs20" + GetParam().expected + "\\par\r\n}\r\n");
}

TEST_P(RtfWriterText, ReaderGetsTheTextBack) {
    QTextDocument doc;
    fillPlain(doc, GetParam().text);
    QTextDocument back;
    ASSERT_TRUE(readRtf(writeRtf(doc), back));
    QString want = GetParam().text;
    // The writer drops control characters other than tab (see ControlCharactersDropped), so the
    // expected text loses 0x00–0x08 and 0x0a–0x1f before the comparison.
    want.remove(QRegularExpression("[\\x00-\\x08\\x0a-\\x1f]"));
    QString got = back.toRawText();
    EXPECT_EQ(got.toStdString(), want.toStdString());
    // Writing the read-back document must give the original's bytes, so the reader keeps
    // everything the writer put out for this text.
    EXPECT_EQ(writeRtf(back), writeRtf(doc));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfWriterText,
    ::testing::Values(
        TextCase{"Ascii", "plain text", " plain text"},
        TextCase{"Specials", "a\\b{c}d", " a\\\\b\\{c\\}d"},
        TextCase{"Latin1", QString::fromUtf8("caf\u00e9 \u00c5\u00ff\u00a0"),
                 " caf\\'e9 \\'c5\\'ff\\'a0"},
        TextCase{"Cp1252Extras", QString::fromUtf8("\u20ac\u2013\u201c\u0152\u0178"),
                 "\\'80\\'96\\'93\\'8c\\'9f"},
        TextCase{"Cyrillic", QString::fromUtf8("\u0416\u044f"), "\\u1046?\\u1103?"},
        TextCase{"HighBmpIsSigned", QString::fromUtf8("\u4e2d\uff21"), "\\u20013?\\u-223?"},
        TextCase{"SurrogatePair", QString::fromUtf8("\U0001F600"), "\\u-10179?\\u-8704?"},
        TextCase{"TabAndLineBreak", QString("a\tb") + QChar(QChar::LineSeparator) + "c",
                 " a\\tab b\\line c"},
        TextCase{"TabBeforeSpaceAndDigit", "\t 1\t2", "\\tab  1\\tab 2"},
        TextCase{"ControlCharactersDropped", QString("a") + QChar(0x01) + "b", " ab"},
        TextCase{"C1ControlIsUnicode", QString("a") + QChar(0x81) + "b", " a\\u129?b"}),
    [](const auto& info) { return std::string(info.param.name); });

// One formatting case. apply changes the middle run's char format or the paragraph's block format.
// expected lists body fragments that must appear in this order. colorTable is the table the header
// must contain.
struct FormatCase {
    const char* name;
    std::function<void(QTextCharFormat&, QTextBlockFormat&)> apply;
    std::vector<std::string> expected; // fragments of the body, in order
    // Defaults to the table with only its empty entry, for cases that use no colour.
    std::string colorTable = "{\\colortbl ;}";
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfWriterFormat : public ::testing::TestWithParam<FormatCase> {};

// "a" plain, then "X" formatted in a paragraph of its own format, then "b" plain again.
TEST_P(RtfWriterFormat, WritesStateChanges) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f = baseFormat();
    QTextBlockFormat bf;
    // Only the block and the middle run "X" carry the case's change, while "a" and "b" use the
    // plain base. The body therefore shows the switch going on and coming back off.
    GetParam().apply(f, bf);
    c.setBlockFormat(bf);
    c.insertText("a", baseFormat());
    c.insertText("X", f);
    c.insertText("b", baseFormat());
    std::string rtf = rtfOf(doc);
    std::string body = bodyOf(doc);
    size_t pos = 0;
    // Each fragment is searched from the end of the previous match, so the fragments must appear
    // in order and must not overlap.
    for (const std::string& want : GetParam().expected) {
        size_t found = body.find(want, pos);
        ASSERT_NE(found, std::string::npos) << want << " not after " << pos << " in " << body;
        pos = found + want.size();
    }
    // The colour table is in the header, which bodyOf cuts off, so it is checked in the full
    // output.
    EXPECT_NE(rtf.find(GetParam().colorTable), std::string::npos) << rtf;
}

// Read back, the document has the text and formatting it was written from, so writing it
// again gives the same bytes.
TEST_P(RtfWriterFormat, RoundTripsThroughTheReader) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f = baseFormat();
    QTextBlockFormat bf;
    GetParam().apply(f, bf);
    c.setBlockFormat(bf);
    c.insertText("a", baseFormat());
    c.insertText("X", f);
    c.insertText("b", baseFormat());
    // A second, plain paragraph follows. If the case's paragraph format carried past \par on
    // reading back, the second write would differ.
    c.insertBlock(QTextBlockFormat());
    c.insertText("next", baseFormat());
    QByteArray first = writeRtf(doc);
    QTextDocument back;
    ASSERT_TRUE(readRtf(first, back));
    EXPECT_EQ(back.toRawText(), doc.toRawText());
    EXPECT_EQ(writeRtf(back).toStdString(), first.toStdString());
}

// Paragraph values are pixels written as twips at 15 per pixel. Left margin 40 gives \li600, right
// 20 gives \ri300, indent −10 gives \fi-150, top 8 gives \sb120 and bottom 4 gives \sa60. Point
// sizes are doubled, so 15.5 gives \fs31. Colours index the table from 1, and \cf0 or \highlight0
// returns to no colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfWriterFormat,
    ::testing::Values(
        FormatCase{"Bold",
                   [](auto& f, auto&) { f.setFontWeight(QFont::Bold); },
                   {"\\fs20 a\\b X\\b0 b\\par"}},
        FormatCase{"Italic", [](auto& f, auto&) { f.setFontItalic(true); }, {"a\\i X\\i0 b"}},
        FormatCase{
            "Underline", [](auto& f, auto&) { f.setFontUnderline(true); }, {"a\\ul X\\ulnone b"}},
        FormatCase{"StrikeOut",
                   [](auto& f, auto&) { f.setFontStrikeOut(true); },
                   {"a\\strike X\\strike0 b"}},
        FormatCase{
            "Superscript",
            [](auto& f, auto&) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); },
            {"a\\super X\\nosupersub b"}},
        FormatCase{"Size", [](auto& f, auto&) { f.setFontPointSize(15.5); }, {"a\\fs31 X\\fs20 b"}},
        FormatCase{"Font",
                   [](auto& f, auto&) { f.setFontFamilies({"Times New Roman"}); },
                   {"\\f0\\fs20 a\\f1 X\\f0 b"}},
        FormatCase{"TextColour",
                   [](auto& f, auto&) { f.setForeground(QColor(255, 0, 0)); },
                   {"a\\cf1 X\\cf0 b"},
                   "{\\colortbl ;\\red255\\green0\\blue0;}"},
        FormatCase{"BackgroundColour",
                   [](auto& f, auto&) { f.setBackground(QColor(0, 128, 255)); },
                   {"a\\highlight1 X\\highlight0 b"},
                   "{\\colortbl ;\\red0\\green128\\blue255;}"},
        FormatCase{
            "Centre", [](auto&, auto& b) { b.setAlignment(Qt::AlignHCenter); }, {"\\pard\\qc\\f0"}},
        FormatCase{
            "Right", [](auto&, auto& b) { b.setAlignment(Qt::AlignRight); }, {"\\pard\\qr\\f0"}},
        FormatCase{"Justify",
                   [](auto&, auto& b) { b.setAlignment(Qt::AlignJustify); },
                   {"\\pard\\qj\\f0"}},
        FormatCase{"Indents",
                   [](auto&, auto& b) {
                       b.setLeftMargin(40);
                       b.setRightMargin(20);
                       b.setTextIndent(-10);
                   },
                   {"\\pard\\fi-150\\li600\\ri300\\f0"}},
        FormatCase{"Spacing",
                   [](auto&, auto& b) {
                       b.setTopMargin(8);
                       b.setBottomMargin(4);
                   },
                   {"\\pard\\sb120\\sa60\\f0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fonts and colours are numbered by first use. Times with blue comes first and gets \f0 and \cf1;
// Arial with red gets \f1 and \cf2. The third run reuses the first entries without adding new
// ones.
TEST(RtfWriter, FontAndColourTablesFollowFirstUse) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat times = baseFormat("Times");
    times.setForeground(QColor(0, 0, 255));
    QTextCharFormat arial = baseFormat("Arial");
    arial.setForeground(QColor(255, 0, 0));
    c.insertText("one", times);
    c.insertText("two", arial);
    c.insertText("three", times);
    std::string rtf = rtfOf(doc);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil\\fcharset0 Times;}{\\f1\\fnil\\fcharset0 Arial;}}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"),
              std::string::npos)
        << rtf;
    // Between runs, only the words that change are written; the size stays 20 points, so \fs20
    // appears only once.
    EXPECT_NE(rtf.find("\\cf1\\f0\\fs20 one\\cf2\\f1 two\\cf1\\f0 three\\par"), std::string::npos)
        << rtf;
}

TEST(RtfWriter, SameDocumentGivesSameBytes) {
    auto build = [](QTextDocument& doc) {
        QTextCursor c(&doc);
        QTextCharFormat f = baseFormat("Georgia", 13);
        f.setForeground(QColor(10, 20, 30));
        c.insertText("first", f);
        c.insertBlock();
        f.setFontWeight(QFont::Bold);
        c.insertText(QString::fromUtf8("zweite \u00fc \u4e2d"), f);
        // The table puts table markup into the output too, so the comparison below covers it.
        c.insertTable(2, 2);
    };
    QTextDocument a, b;
    build(a);
    build(b);
    QByteArray first = writeRtf(a);
    // Two writes of one document, and a write of a separately built equal document, must all
    // agree. The output may therefore depend only on the document's content.
    EXPECT_EQ(first, writeRtf(a));
    EXPECT_EQ(first, writeRtf(b));
}

TEST(RtfWriter, TableRowsAndCells) {
    QTextDocument doc;
    QTextCursor c(&doc);
    doc.setDefaultFont(QFont("Arial", 10));
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 60)});
    QTextTable* table = c.insertTable(2, 2, tf);
    const char* texts[2][2] = {{"r0c0", "r0c1"}, {"r1c0", "r1c1"}};
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            table->cellAt(r, col).firstCursorPosition().insertText(texts[r][col], baseFormat());
    std::string body = bodyOf(doc);
    EXPECT_NE(body.find("\\trowd\\trgaph"), std::string::npos) << body;
    EXPECT_NE(body.find("\\cellx1500\\cellx2400\r\n"), std::string::npos) << body;
    // Each cell paragraph starts with its own \pard\intbl and ends with \cell, and \row closes the
    // row after its last cell.
    EXPECT_NE(body.find("\\pard\\intbl r0c0\\cell\\pard\\intbl r0c1\\cell\\row\r\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("r1c0\\cell\\pard\\intbl r1c1\\cell\\row\r\n\\pard"), std::string::npos)
        << body;
    // the paragraph after the table is no longer in it
    EXPECT_EQ(body.find("\\intbl", body.find("\\row\r\n\\pard", body.find("r1c1"))),
              std::string::npos)
        << body;
}

TEST(RtfWriter, MergedCellsCoverTheirColumns) {
    QTextDocument doc;
    QTextTable* table = tableWithoutLines(doc, 2, 3);
    // This leaves cell (1,2) covered by the tall cell, and cell (0,1) covered by the wide one.
    table->mergeCells(0, 0, 1, 2); // first row: one cell over two columns
    table->mergeCells(0, 2, 2, 1); // last column: one cell over two rows
    table->cellAt(0, 0).firstCursorPosition().insertText("wide");
    table->cellAt(0, 2).firstCursorPosition().insertText("tall");
    std::string body = bodyOf(doc);
    // Row 0 writes the wide cell as one edge at 3000 (two columns of 1500), then the top of the
    // vertical merge, marked \clvmgf, at 4500.
    EXPECT_NE(body.find("\\trowd\\trgaph0\\trleft0\\cellx3000\\clvmgf\\cellx4500\r\n"),
              std::string::npos)
        << body;
    // Row 1 has its two separate cells at 1500 and 3000. The column still covered by the tall cell
    // is marked \clvmrg, which continues the merge from the row above.
    EXPECT_NE(body.find("\\trowd\\trgaph0\\trleft0\\cellx1500\\cellx3000\\clvmrg\\cellx4500\r\n"),
              std::string::npos)
        << body;
}

TEST(RtfWriter, TableBordersAndCellShading) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTableFormat tf;
    // A table border of 2 pixels puts all four sides on the cell at 2 × 15 = 30 twips, each in the
    // solid style.
    tf.setBorder(2);
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100)});
    QTextTable* table = c.insertTable(1, 1, tf);
    QTextTableCellFormat cf;
    // The shading colour is the only colour, so it is entry 1, and the cell gets \clcbpat1 ahead
    // of its border words.
    cf.setBackground(QColor(1, 2, 3));
    table->cellAt(0, 0).setFormat(cf);
    std::string rtf = rtfOf(doc);
    EXPECT_NE(rtf.find("{\\colortbl ;\\red1\\green2\\blue3;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\clcbpat1\\clbrdrl\\brdrw30\\brdrs\\clbrdrt\\brdrw30\\brdrs"
                       "\\clbrdrr\\brdrw30\\brdrs\\clbrdrb\\brdrw30\\brdrs\\cellx1500"),
              std::string::npos)
        << rtf;
}

// Each side of a cell as the cell has it; a table without lines writes none.
TEST(RtfWriter, CellBordersSideBySide) {
    QTextDocument doc;
    QTextTable* table = tableWithoutLines(doc, 1, 3);
    QTextTableCellFormat all;
    all.setBorder(2);
    all.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // The red brush becomes colour entry 1, so each of the first cell's four sides adds \brdrcf1.
    all.setBorderBrush(QColor(255, 0, 0));
    table->cellAt(0, 0).setFormat(all);
    QTextTableCellFormat bottom;
    bottom.setBorder(0);
    // With the other sides at 0, only the bottom is written: 1 pixel gives \brdrw15, and the
    // double style gives \brdrdb.
    bottom.setBottomBorder(1);
    bottom.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Double);
    table->cellAt(0, 1).setFormat(bottom);
    const std::string body = bodyOf(doc);
    EXPECT_NE(body.find("\\trleft0\\clbrdrl\\brdrw30\\brdrs\\brdrcf1\\clbrdrt\\brdrw30\\brdrs"
                        "\\brdrcf1\\clbrdrr\\brdrw30\\brdrs\\brdrcf1\\clbrdrb\\brdrw30\\brdrs"
                        "\\brdrcf1\\cellx1500\\clbrdrb\\brdrw15\\brdrdb\\cellx3000\\cellx4500\r\n"),
              std::string::npos)
        << body;

    // The reader gets the same lines back.
    QTextDocument back;
    ASSERT_TRUE(readRtf(writeRtf(doc), back));
    QTextTable* t = nullptr;
    // The table is found by walking the blocks until one lies inside a table, so the test does not
    // depend on where the reader places it.
    for (QTextBlock b = back.begin(); b.isValid() && !t; b = b.next())
        t = QTextCursor(b).currentTable();
    ASSERT_NE(t, nullptr);
    const QTextTableCellFormat a = t->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(a.leftBorder(), 2);
    EXPECT_EQ(a.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    EXPECT_EQ(a.rightBorderBrush().color(), QColor(255, 0, 0));
    const QTextTableCellFormat b = t->cellAt(0, 1).format().toTableCellFormat();
    EXPECT_EQ(b.leftBorder(), 0);
    EXPECT_EQ(b.bottomBorder(), 1);
    EXPECT_EQ(b.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
    // The third cell had no border set, and reading back must not add one.
    EXPECT_FALSE(t->cellAt(0, 2).format().hasProperty(QTextFormat::TableCellLeftBorder));
}

TEST(RtfWriter, ImageFromResourceAsPng) {
    QTextDocument doc;
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(QColor(200, 10, 10));
    // The resource is keyed by the same name the image format uses, which is how the writer finds
    // the pixels.
    doc.addResource(QTextDocument::ImageResource, QUrl("img1"), img);
    QTextCursor c(&doc);
    c.insertText("before", baseFormat());
    QTextImageFormat imf;
    imf.setName("img1");
    // Only the width is set. 8 pixels gives \picwgoal120, and the height follows the 4×3 aspect as
    // 6 pixels, giving \pichgoal90. \picw and \pich keep the source size of 4 by 3.
    imf.setWidth(8);
    c.insertImage(imf);
    c.insertText("after", baseFormat());
    std::string body = bodyOf(doc);
    EXPECT_NE(body.find("before{\\pict\\pngblip\\picw4\\pich3\\picwgoal120\\pichgoal90\r\n"
                        "89504e470d0a1a0a"),
              std::string::npos)
        << body;
    size_t hexStart = body.find("89504e47");
    // The hex ends at the group's closing brace. The CR and LF are removed before decoding, so the
    // check does not depend on where the writer wraps lines.
    size_t hexEnd = body.find('}', hexStart);
    std::string hex = body.substr(hexStart, hexEnd - hexStart);
    std::erase(hex, '\r');
    std::erase(hex, '\n');
    QImage back = QImage::fromData(QByteArray::fromHex(QByteArray::fromStdString(hex)), "PNG");
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), img.size());
    // Decoding the image and comparing a pixel shows that the hex holds the image itself, not only
    // a valid header.
    EXPECT_EQ(back.pixelColor(1, 1), QColor(200, 10, 10));
    EXPECT_NE(body.find("}after\\par"), std::string::npos) << body;
}

TEST(RtfWriter, MissingImageResourceIsLeftOut) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("x", baseFormat());
    QTextImageFormat imf;
    // No resource is registered under this name, so the writer has no pixels and must write no
    // \pict group at all.
    imf.setName("nowhere:absent");
    c.insertImage(imf);
    EXPECT_EQ(bodyOf(doc).find("\\pict"), std::string::npos);
}

TEST(RtfWriter, HyperlinkIsAField) {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat link = baseFormat();
    link.setAnchor(true);
    // The target holds quotes and braces. Quotes become %22 so they cannot end the quoted field
    // argument, and braces are escaped as \{ and \}.
    link.setAnchorHref("https://example.com/a?q=\"x\"&b={c}");
    link.setFontUnderline(true);
    c.insertText("see ", baseFormat());
    c.insertText("the ", link);
    // The second link run adds bold but keeps the same href. Both runs share one field, and the \b
    // switch is written inside its result.
    link.setFontWeight(QFont::Bold);
    c.insertText("page", link);
    c.insertText(" now", baseFormat());
    std::string body = bodyOf(doc);
    EXPECT_NE(body.find("see {\\field{\\*\\fldinst{HYPERLINK "
                        "\"https://example.com/a?q=%22x%22&b=\\{c\\}\"}}"
                        "{\\fldrslt{\\ul the \\b page}}} now\\par"),
              std::string::npos)
        << body;
}

TEST(RtfWriter, EmptyParagraphsKeepTheirFont) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.setBlockCharFormat(baseFormat("Verdana", 9));
    c.insertText("x", baseFormat("Verdana", 9));
    // The empty second paragraph carries only its char format, Verdana 14. The font is unchanged,
    // so only \fs28 is written before its \par.
    c.insertBlock(QTextBlockFormat(), baseFormat("Verdana", 14));
    std::string body = bodyOf(doc);
    EXPECT_NE(body.find("\\f0\\fs18 x\\par\r\n\\fs28\\par\r\n}"), std::string::npos) << body;
}

// Documents of other writers: the first write settles them, later passes change nothing.
TEST(RtfWriter, StableAfterTheFirstPass) {
    // The inputs use forms that differ from this writer's output, such as line spacing words, a
    // table row without \pard, a field instruction outside its own group, and hex on the same line
    // as the picture header.
    const char* inputs[] = {
        // WordPad
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil"
        "\\fcharset0 Calibri;}{\\f1\\fswiss\\fprq2\\fcharset204 Arial;}}\r\n"
        "{\\colortbl ;\\red0\\green77\\blue187;}\r\n{\\*\\generator Riched20 10.0.19041}"
        "\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Hello "
        "\\b world\\b0\\par\r\n\\pard\\qc\\cf1\\f1\\fs28\\lang1049 "
        "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\cf0\\f0\\fs22\\lang9\\par\r\n}\r\n",
        // a table and a link as word processors write them
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
        "\\trowd\\cellx2000\\cellx4000 \\intbl one\\cell two\\cell\\row "
        "\\pard after {\\field{\\*\\fldinst HYPERLINK \"http://x.org/\"}{\\fldrslt "
        "link}} end\\par}",
        // a picture
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 pic {\\pict\\pngblip\\picw1\\pich1"
        "\\picwgoal300\\pichgoal300 "
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408"
        "d763f8cfc000000301010018dd8db00000000049454e44ae426082} done\\par}",
    };
    for (const char* input : inputs) {
        QTextDocument first;
        ASSERT_TRUE(readRtf(input, first)) << input;
        QByteArray once = writeRtf(first);
        QTextDocument second;
        ASSERT_TRUE(readRtf(once, second));
        // The text must survive the second read unchanged, and the second write must match the
        // first byte for byte.
        EXPECT_EQ(second.toRawText(), first.toRawText()) << input;
        EXPECT_EQ(writeRtf(second).toStdString(), once.toStdString()) << input;
    }
}

TEST(RtfWriter, TableImageAndLinkRoundTrip) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("intro", baseFormat());
    QTextTableFormat tf;
    tf.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 80), QTextLength(QTextLength::FixedLength, 120)});
    QTextTable* table = c.insertTable(2, 2, tf);
    for (int r = 0; r < 2; ++r)
        for (int col = 0; col < 2; ++col)
            table->cellAt(r, col).firstCursorPosition().insertText(QString("c%1%2").arg(r).arg(col),
                                                                   baseFormat());
    // insertTable leaves the cursor in the first cell. Moving to the end puts the image and the
    // link in the paragraph after the table.
    c.movePosition(QTextCursor::End);
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::green);
    doc.addResource(QTextDocument::ImageResource, QUrl("i"), img);
    QTextImageFormat imf;
    imf.setName("i");
    c.insertImage(imf);
    QTextCharFormat link = baseFormat();
    link.setAnchor(true);
    link.setAnchorHref("https://example.org/");
    c.insertText("site", link);
    QByteArray first = writeRtf(doc);

    QTextDocument back;
    ASSERT_TRUE(readRtf(first, back));
    QTextTable* backTable = nullptr;
    for (QTextBlock b = back.begin(); b.isValid() && !backTable; b = b.next())
        backTable = QTextCursor(b).currentTable();
    ASSERT_NE(backTable, nullptr);
    EXPECT_EQ(backTable->rows(), 2);
    EXPECT_EQ(backTable->columns(), 2);
    EXPECT_EQ(backTable->cellAt(1, 1).firstCursorPosition().block().text(), "c11");
    // The last block holds the image, as an object replacement character, followed by the link
    // text.
    QTextBlock last = back.lastBlock();
    QImage backImage;
    QString href;
    // Each fragment's format is checked: the image fragment names a resource the reader
    // registered, and the link fragment carries the href.
    for (auto it = last.begin(); !it.atEnd(); ++it) {
        QTextCharFormat f = it.fragment().charFormat();
        if (f.isImageFormat())
            backImage = back.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name()))
                            .value<QImage>();
        if (f.isAnchor())
            href = f.anchorHref();
    }
    EXPECT_EQ(backImage.size(), QSize(3, 2));
    EXPECT_EQ(href, "https://example.org/");
    EXPECT_EQ(last.text(), QString(QChar::ObjectReplacementCharacter) + "site");

    // the reader has no cell padding, so only the second pass is a fixed point
    QByteArray second = writeRtf(back);
    QTextDocument again;
    ASSERT_TRUE(readRtf(second, again));
    // The first output is not compared here. Only the read, write, read and write cycle starting
    // from the reader's own document must repeat exactly.
    EXPECT_EQ(writeRtf(again).toStdString(), second.toStdString());
}

} // namespace
} // namespace scrapwell
