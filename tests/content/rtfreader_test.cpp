/*
 * Checks that readRtf turns RTF bytes into a QTextDocument with the right plain text, character
 * and paragraph formats, tables, links and pictures, and that isRtf and readRtf turn away input
 * that is not RTF. The helpers at the top read a fixture from the test data folder, run the reader
 * and then ask the document for the format, table or images at a piece of text. Most suites are
 * parameterised over case tables, so a new case is one more row. Lengths are checked in pixels, at
 * 15 twips to a pixel. The hostile cases check that malformed or oversized input still gives a
 * document in proportion to its size.
 */
#include "content/cellborders.h"
#include "content/rtfreader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// EXPECT rather than ASSERT, so a missing file is reported but the test goes on with empty bytes,
// which readRtf refuses.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(SCRAPWELL_TEST_DATA "/rtf/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Fills the caller's document, so the caller can still look at formats after reading the text.
QString read(const QByteArray& rtf, QTextDocument& doc) {
    EXPECT_TRUE(readRtf(rtf, doc));
    return doc.toPlainText();
}

// For tests that need only the text: the document is thrown away on return.
QString plainOf(const QByteArray& rtf) {
    QTextDocument doc;
    return read(rtf, doc);
}

// Format of the first character of the first occurrence of text.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text) {
    // A failed find gives a null cursor, which is reported here; the position read below then
    // comes from an empty selection.
    QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat gives the format of the character before the cursor, so one past the match start
    // reads the match's first character.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// Reads the block under the match, which is the paragraph the text ended up in.
QTextBlockFormat blockOf(const QTextDocument& doc, const QString& text) {
    return doc.find(text).blockFormat();
}

// fontFamilies is held as a variant of a string list; an unset family gives an empty string, so a
// comparison with a name fails instead of crashing.
QString familyOf(const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Only frames directly under the root frame are searched, so the first top-level table in document
// order is returned, or null when there is none.
QTextTable* firstTable(QTextDocument& doc) {
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

// Pairs an image's character format, which holds the display size, with the picture the document
// stores under the format's name.
struct ImageRun {
    QTextImageFormat format;
    QImage image;
};

// Walks every fragment of every block in document order; an image is a one-character fragment with
// an image format. A name that has no stored image gives a null QImage.
std::vector<ImageRun> imagesOf(QTextDocument& doc) {
    std::vector<ImageRun> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                out.push_back(
                    {f,
                     doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>()});
            }
    return out;
}

// --- Documents written by real producers -----------------------------------------------------

struct FixtureCase {
    const char* name;
};

// Each case name is also the base name of two fixtures: name.rtf is read and its plain text must
// equal name.txt.
class ProducerFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ProducerFixture, PlainTextMatches) {
    const QString name = QString::fromLatin1(GetParam().name);
    const QString expected = QString::fromUtf8(fixture(name + ".txt"));
    // Compared as std::string so a failure prints the two texts in full.
    EXPECT_EQ(plainOf(fixture(name + ".rtf")).toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(RtfReader, ProducerFixture,
                         ::testing::Values(FixtureCase{"formatting"}, FixtureCase{"table"},
                                           FixtureCase{"list"}, FixtureCase{"link"},
                                           FixtureCase{"image"}, FixtureCase{"wordpad"},
                                           FixtureCase{"cp1251"}, FixtureCase{"shiftjis"},
                                           FixtureCase{"merged_table"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RtfReader, LibreOfficeCharacterAndParagraphFormatting) {
    QTextDocument doc;
    read(fixture("formatting.rtf"), doc);

    EXPECT_FALSE(formatOf(doc, "Plain start").font().bold());
    EXPECT_TRUE(formatOf(doc, "bold words").font().bold());
    EXPECT_FALSE(formatOf(doc, "bold words").fontItalic());
    EXPECT_TRUE(formatOf(doc, "italic words").fontItalic());
    EXPECT_TRUE(formatOf(doc, "underlined words").fontUnderline());
    EXPECT_FALSE(formatOf(doc, ", italic").fontUnderline());
    EXPECT_EQ(familyOf(formatOf(doc, "Plain start")), "Liberation Serif");
    EXPECT_EQ(formatOf(doc, "Plain start").fontPointSize(), 12);

    const QTextCharFormat red = formatOf(doc, "Red centred");
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(familyOf(red), "Liberation Sans");
    EXPECT_EQ(red.fontPointSize(), 16);
    // " text" follows the red run and must have no foreground colour of its own.
    EXPECT_FALSE(formatOf(doc, " text").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(blockOf(doc, "Red centred").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    EXPECT_EQ(familyOf(formatOf(doc, "Mono right")), "Liberation Mono");
    EXPECT_EQ(formatOf(doc, "Mono right").fontPointSize(), 10);
    EXPECT_EQ(blockOf(doc, "Mono right").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(blockOf(doc, "Plain start").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // \sa140: space after in twips, 15 to a pixel.
    EXPECT_NEAR(blockOf(doc, "Plain start").bottomMargin(), 140 / 15.0, 0.01);
    // Four paragraphs in all: no extra empty block is left at the end.
    EXPECT_EQ(doc.blockCount(), 4);
}

TEST(RtfReader, LibreOfficeTableBecomesTextTable) {
    QTextDocument doc;
    read(fixture("table.rtf"), doc);
    QTextTable* table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    const char* expected[2][3] = {{"A1", "B1", "C1"}, {"A2", "B2", "C2 bold"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            // Selecting from a cell's first to its last cursor position gives exactly that cell's
            // text.
            QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
            cell.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                             QTextCursor::KeepAnchor);
            EXPECT_EQ(cell.selectedText().toStdString(), expected[r][c]) << r << "," << c;
        }
    EXPECT_TRUE(formatOf(doc, "bold").font().bold());
    EXPECT_FALSE(formatOf(doc, "C2").font().bold());
    // \cellx451, 887, 2028: right edges in twips.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The first column is as wide as the first edge; each later column is the gap between two
    // edges, e.g. (887 - 451) / 15 ≈ 29.07 pixels.
    EXPECT_NEAR(widths[0].rawValue(), 451 / 15.0, 0.01);
    EXPECT_NEAR(widths[1].rawValue(), (887 - 451) / 15.0, 0.01);
    EXPECT_NEAR(widths[2].rawValue(), (2028 - 887) / 15.0, 0.01);
    // The paragraph after the table is outside it.
    QTextCursor after = doc.find("After table");
    EXPECT_EQ(after.currentTable(), nullptr);
    EXPECT_EQ(doc.find("Before table").currentTable(), nullptr);
}

TEST(RtfReader, LibreOfficeListKeepsBulletsAndIndent) {
    QTextDocument doc;
    read(fixture("list.rtf"), doc);
    // \li709\fi-283: hanging indent.
    EXPECT_NEAR(blockOf(doc, "Apples").leftMargin(), 709 / 15.0, 0.01);
    // A negative first-line indent of 283 twips is about -18.87 pixels, under a left margin of
    // about 47.27.
    EXPECT_NEAR(blockOf(doc, "Apples").textIndent(), -283 / 15.0, 0.01);
    EXPECT_EQ(blockOf(doc, "Done.").leftMargin(), 0);
}

TEST(RtfReader, LibreOfficeHyperlinkBecomesAnchor) {
    QTextDocument doc;
    read(fixture("link.rtf"), doc);
    const QTextCharFormat link = formatOf(doc, "the example site");
    EXPECT_TRUE(link.isAnchor());
    // The whole address is compared, query and ampersand included.
    EXPECT_EQ(link.anchorHref(), "https://example.org/path?q=1&r=2");
    // "site" lies inside the link text, so it carries the anchor too.
    EXPECT_TRUE(formatOf(doc, "site").isAnchor());
    EXPECT_FALSE(formatOf(doc, "Visit").isAnchor());
    EXPECT_FALSE(formatOf(doc, "today").isAnchor());
}

TEST(RtfReader, LibreOfficePngBecomesImageWithGoalSize) {
    QTextDocument doc;
    read(fixture("image.rtf"), doc);
    // The PNG of \shppict shows; the metafile of \nonshppict is its stand-in and is skipped.
    const auto images = imagesOf(doc);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_FALSE(images[0].image.isNull());
    EXPECT_EQ(images[0].image.size(), QSize(8, 6));
    EXPECT_EQ(images[0].image.pixelColor(3, 3), QColor(255, 0, 0));
    // \picwgoal120 at \picscalex945: 2 cm, 75.6 pixels at 96 dpi.
    EXPECT_NEAR(images[0].format.width(), 120 * 9.45 / 15, 0.01);
    // The same rule for the height: 90 twips at a 944 scale is 56.64 pixels.
    EXPECT_NEAR(images[0].format.height(), 90 * 9.44 / 15, 0.01);
}

TEST(RtfReader, WordPadDocument) {
    QTextDocument doc;
    read(fixture("wordpad.rtf"), doc);
    const QTextCharFormat hello = formatOf(doc, "Hello");
    EXPECT_EQ(hello.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(familyOf(hello), "Arial");
    EXPECT_EQ(hello.fontPointSize(), 10);
    EXPECT_FALSE(formatOf(doc, ", ").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(formatOf(doc, "world").font().bold());
    EXPECT_FALSE(formatOf(doc, "!").font().bold());
    EXPECT_EQ(blockOf(doc, "Centred").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(familyOf(formatOf(doc, "Centred")), "Courier New");
    EXPECT_EQ(formatOf(doc, "Centred").fontPointSize(), 14);
}

// --- Text decoding -----------------------------------------------------------------------------

struct TextCase {
    const char* label;
    const char* rtf;
    const char* plain; // UTF-8
};

class TextDecoding : public ::testing::TestWithParam<TextCase> {};

// Reads each row's RTF with plainOf and compares the UTF-8 text. The code page rows show that a
// font's \fcharset or \cpg wins over \ansicpg, that two \' bytes of a double-byte code page join
// even when given as separate symbols, that a lone lead byte gives U+FFFD, and that \mac picks the
// Mac code page.
TEST_P(TextDecoding, GivesPlainText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(plainOf(QByteArray(c.rtf)).toStdString(), std::string(c.plain)) << c.rtf;
}

const TextCase kTextCases[] = {
    {"Unicode_SkipsOneFallback", R"({\rtf1\ansi \u1055?\u1088? ok})", "Пр ok"},
    {"Unicode_FallbackAsHexByte", R"({\rtf1\ansi \u1055\'3f\u1088\'cf!})", "Пр!"},
    {"Unicode_Uc0KeepsNext", R"({\rtf1\ansi\uc0 \u1055 x})", "Пx"},
    {"Unicode_Uc2SkipsTwo", R"({\rtf1\ansi\uc2 \u26085\'93\'fa-})", "日-"},
    {"Unicode_UcIsGroupScoped", R"({\rtf1\ansi{\uc2 \u26085??}\u1055?a})", "日Пa"},
    {"Unicode_FallbackEndsAtGroup", R"({\rtf1\ansi{\uc3 \u1055 a}b})", "Пb"},
    {"Unicode_Negative", R"({\rtf1\ansi \u-4064?})", "\xef\x80\xa0"},
    {"Unicode_SurrogatePair", R"({\rtf1\ansi \u-10179?\u-8704?!})", "\xf0\x9f\x98\x80!"},
    {"Unicode_LoneSurrogate", R"({\rtf1\ansi \u-10179?x})", "\xef\xbf\xbdx"},
    {"Unicode_ControlDropped", R"({\rtf1\ansi a\u0?\u13?b})", "ab"},
    {"Unicode_OutOfRangeDropped", R"({\rtf1\ansi a\u70000 b\u-70000 c})", "abc"},
    {"CodePage_1252Default", R"({\rtf1\ansi caf\'e9 \'80})", "café €"},
    {"CodePage_AnsicpgWithoutFonts", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0})", "Пр"},
    {"CodePage_FontCharsetWins",
     R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial CE;}}\f1 \'9a\'e8\f0 \'e8})",
     "ščè"},
    {"CodePage_Greek", R"({\rtf1\ansi{\fonttbl{\f0\fcharset161 Arial;}}\f0 \'e1\'e2})", "αβ"},
    {"CodePage_FontCpgWins", R"({\rtf1\ansi{\fonttbl{\f0\fcharset0\cpg1251 A;}}\f0 \'e0})", "а"},
    {"CodePage_DbcsSplitAcrossSymbols",
     R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4})", "中文"},
    {"CodePage_DbcsTrailByteLiteral",
     R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'95\\A})", "表A"},
    {"CodePage_BrokenDbcs", R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 Gothic;}}\f0 \'81})",
     "\xef\xbf\xbd"},
    {"CodePage_SymbolFont", R"({\rtf1\ansi{\fonttbl{\f0\fcharset2 Symbol;}}\f0 a\'b7})", "α•"},
    {"CodePage_Mac", R"({\rtf1\mac \'8e})", "é"},
    {"Specials", R"({\rtf1\ansi a\emdash b\endash c\bullet\lquote q\rquote\ldblquote Q\rdblquote})",
     "a—b–c•‘q’“Q”"},
    {"Escapes", R"({\rtf1\ansi \{x\} \\ y})", "{x} \\ y"},
    {"TabAndLine", R"({\rtf1\ansi a\tab b\line c})", "a\tb\nc"},
    {"NbspShowsAsSpaceInPlainText", R"({\rtf1\ansi a\~b})", "a b"},
    {"SoftHyphenKept", R"({\rtf1\ansi a\-b\_c})",
     "a\xc2\xad"
     "b\xe2\x80\x91"
     "c"},
    {"ParagraphsDropFinalMark", R"({\rtf1\ansi one\par two\par})", "one\ntwo"},
    {"EmptyParagraphKept", R"({\rtf1\ansi one\par\par two})", "one\n\ntwo"},
    {"BackslashNewlineIsPar", "{\\rtf1\\ansi one\\\ntwo}", "one\ntwo"},
    {"NewlinesIgnored", "{\\rtf1\\ansi one\r\n two}", "one two"},
    {"StarDestinationSkipped", R"({\rtf1\ansi a{\*\unknowndest {nested} text}b})", "ab"},
    {"KnownDestinationsSkipped",
     R"({\rtf1\ansi{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\header H}a{\footnote F}})",
     "a"},
    {"UnknownWordIgnored", R"({\rtf1\ansi a\foo12 b\bar-3c})", "abc"},
    {"HiddenTextDropped", R"({\rtf1\ansi a{\v hidden}b\v c\v0 d})", "abd"},
    {"BinDataNeverParsed", "{\\rtf1\\ansi a{\\*\\blob\\bin4 }{\\x}b}", "ab"},
    {"BinOutsideDestination", "{\\rtf1\\ansi a\\bin3 {}}b}", "ab"},
    {"UprTakesUnicodeVersion", R"({\rtf1\ansi {\upr{ansi text}{\*\ud{\u1055?}}}})", "П"},
    {"ListTextShown", R"({\rtf1\ansi{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb x}}item})", "·\titem"},
    {"NonLinkFieldShowsResult", R"({\rtf1\ansi p{\field{\*\fldinst PAGE}{\fldrslt 7}} q})", "p7 q"},
    {"FieldWithoutResult", R"({\rtf1\ansi a{\field{\*\fldinst TIME}}b})", "ab"},
    {"TextAfterRootIgnored", "{\\rtf1\\ansi a}junk", "a"},
    {"StarBeforeSymbolDoesNotSkipLaterGroup", R"({\rtf1\ansi {\*\'41}{\b x}})", "Ax"},
    // Mail clients wrap HTML: the tags are ignorable, the text between \htmlrtf marks shows.
    {"EncapsulatedHtml",
     R"({\rtf1\ansi\fromhtml1 {\*\htmltag64 <p>}\htmlrtf {\b\htmlrtf0 Bold\htmlrtf}\htmlrtf0 x)"
     R"({\*\htmltag72 </p>}\htmlrtf\par\htmlrtf0})",
     "Boldx"},
};

// The label of each row becomes its test name.
INSTANTIATE_TEST_SUITE_P(RtfReader, TextDecoding, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct CharsetCase {
    int charset;
    const char* bytes;
    const char* plain;
};

class FontCharsets : public ::testing::TestWithParam<CharsetCase> {};

// Builds a one-font document per charset, so only the font's charset can pick the code page.
TEST_P(FontCharsets, DecodeTheirCodePage) {
    const CharsetCase& c = GetParam();
    // The document's own code page is 1252; the font's charset must win.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset" +
                           QByteArray::number(c.charset) + " F;}}\\f0 " + c.bytes + "}";
    EXPECT_EQ(plainOf(rtf).toStdString(), c.plain) << rtf.constData();
}

INSTANTIATE_TEST_SUITE_P(
    RtfReader, FontCharsets,
    ::testing::Values(CharsetCase{177, R"(\'f9\'ec\'e5\'ed)", "שלום"},
                      CharsetCase{178, R"(\'e3\'d1\'cd\'c8\'c7)", "مرحبا"},
                      CharsetCase{222, R"(\'ca\'c7\'d1\'ca\'b4\'d5)", "สวัสดี"},
                      CharsetCase{129, R"(\'c7\'d1\'b1\'b9\'be\'ee)", "한국어"},
                      CharsetCase{136, R"(\'a4\'a4\'a4\'e5)", "中文"},
                      CharsetCase{162, R"(\'fe\'f0)", "şğ"}, CharsetCase{186, R"(\'e0\'fe)", "ąž"},
                      CharsetCase{163, R"(\'d0)", "Đ"},
                      CharsetCase{238, R"(\'a3\'f3d\'9f)", "Łódź"},
                      CharsetCase{204, R"(\'c0\'df)", "АЯ"}, CharsetCase{1, R"(\'e9)", "é"}),
    [](const auto& info) { return "Charset" + std::to_string(info.param.charset); });

// toPlainText turns U+00A0 into a space, as a case above shows; toRawText keeps it, so \~ is
// stored as a non-breaking space.
TEST(RtfReader, NonBreakingSpaceIsKeptInTheDocument) {
    QTextDocument doc;
    readRtf(R"({\rtf1\ansi a\~b})", doc);
    EXPECT_EQ(doc.toRawText(), QString::fromUtf16(u"a\u00A0b"));
}

// Each text fails the "{\rtf" check; readRtf returns false and leaves the document's old text in
// place, and isRtf agrees. The last line shows that spaces and line ends before the opening brace
// are allowed.
TEST(RtfReader, PlainTextIsRefusedAndLeavesDocumentAlone) {
    for (const char* text : {"Hello world", "", "{\\rtx1 a}", "rtf1", "{rtf1}"}) {
        QTextDocument doc;
        doc.setPlainText("kept");
        EXPECT_FALSE(readRtf(QByteArray(text), doc)) << text;
        EXPECT_EQ(doc.toPlainText(), "kept");
        EXPECT_FALSE(isRtf(QByteArray(text)));
    }
    EXPECT_TRUE(isRtf(" \r\n{\\rtf1 x}"));
}

TEST(RtfReader, ReplacesPreviousContent) {
    QTextDocument doc;
    doc.setPlainText("old\nlines");
    // Old paragraphs do not survive: reading starts from an empty document.
    EXPECT_EQ(read(R"({\rtf1\ansi new})", doc), "new");
}

// --- Formatting --------------------------------------------------------------------------------

TEST(RtfReader, GroupsScopeCharacterFormatting) {
    QTextDocument doc;
    read(
        R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red0\green0\blue255;)"
        R"(\red0\green128\blue0;}\f0\fs20 a{\b\i\f1\fs40\cf1\highlight2 B{\plain c}d}e)"
        R"(\ul f\ulnone g\uldash h\ul0 i\strike j\strike0 k\super l\nosupersub m\sub n})",
        doc);
    // \fs counts half points: \fs20 is 10 points and \fs40 is 20. \cf1 and \highlight2 index the
    // colour table, whose empty first entry is index 0, so they give blue and green.
    const QTextCharFormat a = formatOf(doc, "a");
    EXPECT_FALSE(a.font().bold());
    EXPECT_EQ(familyOf(a), "Arial");
    EXPECT_EQ(a.fontPointSize(), 10);
    const QTextCharFormat b = formatOf(doc, "B");
    EXPECT_TRUE(b.font().bold());
    EXPECT_TRUE(b.fontItalic());
    EXPECT_EQ(familyOf(b), "Courier New");
    EXPECT_EQ(b.fontPointSize(), 20);
    EXPECT_EQ(b.foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(b.background().color(), QColor(0, 128, 0));
    const QTextCharFormat c = formatOf(doc, "c");
    // \plain inside the bold group drops bold, size and colour and goes back to \deff0, Arial; "d"
    // after that inner group gets bold again.
    EXPECT_FALSE(c.font().bold());
    EXPECT_EQ(c.fontPointSize(), 12); // \plain: 12 points, the default font
    EXPECT_EQ(familyOf(c), "Arial");
    EXPECT_FALSE(c.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(formatOf(doc, "d").font().bold());
    EXPECT_FALSE(formatOf(doc, "e").font().bold());
    EXPECT_EQ(formatOf(doc, "e").fontPointSize(), 10);
    EXPECT_TRUE(formatOf(doc, "f").fontUnderline());
    EXPECT_FALSE(formatOf(doc, "g").fontUnderline());
    EXPECT_EQ(formatOf(doc, "h").underlineStyle(), QTextCharFormat::DashUnderline);
    EXPECT_EQ(formatOf(doc, "i").underlineStyle(), QTextCharFormat::NoUnderline);
    EXPECT_TRUE(formatOf(doc, "j").fontStrikeOut());
    EXPECT_FALSE(formatOf(doc, "k").fontStrikeOut());
    EXPECT_EQ(formatOf(doc, "l").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(doc, "m").verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatOf(doc, "n").verticalAlignment(), QTextCharFormat::AlignSubScript);
}

TEST(RtfReader, FontTablesWithAndWithoutEntryGroups) {
    QTextDocument doc;
    // Cocoa writes the font table without entry groups and breaks lines with "\" + newline.
    read(
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580\n{\\fonttbl\\f0\\fswiss\\fcharset0 "
        "Helvetica;\\f1\\fnil\\fcharset0 Menlo-Regular;}\n{\\colortbl;\\red255\\green255\\blue255;}"
        "\n{\\*\\expandedcolortbl;;}\n\\pard\\f0\\fs24 \\cf0 one\\\n\\f1 two}",
        doc);
    // The backslash followed by a newline in the Cocoa text ends the paragraph, so "one" and "two"
    // are two blocks.
    EXPECT_EQ(doc.toPlainText(), "one\ntwo");
    EXPECT_EQ(familyOf(formatOf(doc, "one")), "Helvetica");
    EXPECT_EQ(familyOf(formatOf(doc, "two")), "Menlo-Regular");
    // A nested group inside an entry does not end the entry's name.
    read(R"({\rtf1\ansi{\fonttbl{\f0{\fnil} Times {\*\falt Tms} Roman ;}}\f0 x})", doc);
    // The nested groups are dropped but the spaces around them stay, which leaves two spaces in
    // the middle and trims the space before the semicolon.
    EXPECT_EQ(familyOf(formatOf(doc, "x")), "Times  Roman");
}

TEST(RtfReader, ColourIndexZeroAndOutOfRangeAreAuto) {
    QTextDocument doc;
    // The table has two entries, the empty auto one and red, so \cf7 and \cf-1 are out of range
    // and fall back to no colour, as \cf0 does.
    read(R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}\cf1 a\cf0 b\cf7 c\cf-1 d})", doc);
    EXPECT_EQ(formatOf(doc, "a").foreground().color(), QColor(255, 0, 0));
    for (const char* t : {"b", "c", "d"})
        EXPECT_FALSE(formatOf(doc, t).hasProperty(QTextFormat::ForegroundBrush)) << t;
}

TEST(RtfReader, ParagraphFormattingAppliesToItsParagraph) {
    QTextDocument doc;
    read(R"({\rtf1\ansi\pard\qr\li1440\ri720\fi-360\sb300\sa150\sl-480 one\par)"
         R"(\pard\qj\sl360\slmult1 two\par\pard three\qc\par four})",
         doc);
    // At 15 twips a pixel: \li1440 is 96, \ri720 is 48, \fi-360 is -24, \sb300 is 20, \sa150 is
    // 10. A negative \sl is an exact line height, 480 twips or 32 pixels.
    const QTextBlockFormat one = blockOf(doc, "one");
    EXPECT_EQ(one.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_NEAR(one.leftMargin(), 96, 0.01);
    EXPECT_NEAR(one.rightMargin(), 48, 0.01);
    EXPECT_NEAR(one.textIndent(), -24, 0.01);
    EXPECT_NEAR(one.topMargin(), 20, 0.01);
    EXPECT_NEAR(one.bottomMargin(), 10, 0.01);
    EXPECT_EQ(one.lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_NEAR(one.lineHeight(), 32, 0.01);
    // \sl360 with \slmult1 is measured against single spacing of 240 twips, so 360 / 240 gives a
    // 150 percent proportional height.
    const QTextBlockFormat two = blockOf(doc, "two");
    EXPECT_EQ(two.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(two.leftMargin(), 0);
    EXPECT_EQ(two.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_NEAR(two.lineHeight(), 150, 0.01);
    // A paragraph takes the properties in force at its mark.
    EXPECT_EQ(blockOf(doc, "three").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // "four" has no \pard before it, so the centring set before the mark of "three" still holds.
    EXPECT_EQ(blockOf(doc, "four").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// --- Links -------------------------------------------------------------------------------------

struct LinkCase {
    const char* label;
    const char* inst;
    const char* href; // empty: not a link
};

class Hyperlinks : public ::testing::TestWithParam<LinkCase> {};

// The instruction sits in its own group inside \fldinst; the result is underlined and coloured,
// which must stay whether or not a link is made, and "y" after the field must not be an anchor.
TEST_P(Hyperlinks, FieldInstructionGivesHref) {
    const LinkCase& c = GetParam();
    QTextDocument doc;
    const QByteArray rtf = QByteArray(R"({\rtf1\ansi x{\field{\*\fldinst{)") + c.inst +
                           R"(}}{\fldrslt{\ul\cf1 Link}}}y})";
    EXPECT_EQ(read(rtf, doc), "xLinky");
    const QTextCharFormat f = formatOf(doc, "Link");
    // A row with an empty href expects no anchor at all.
    EXPECT_EQ(f.isAnchor(), *c.href != 0);
    EXPECT_EQ(f.anchorHref().toStdString(), c.href);
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_FALSE(formatOf(doc, "y").isAnchor());
}

// In these raw strings "\\o" and "\\l" are escaped backslashes in RTF, so the instruction text
// holds \o and \l. SplitOverGroups closes one group and opens another in the middle of the
// keyword, and the two pieces must still join. A keyword with extra letters is not a link.
INSTANTIATE_TEST_SUITE_P(
    RtfReader, Hyperlinks,
    ::testing::Values(
        LinkCase{"Quoted", R"(HYPERLINK "http://a.example/x y")", "http://a.example/x y"},
        LinkCase{"Unquoted", R"( HYPERLINK http://b.example/ )", "http://b.example/"},
        LinkCase{"WithTooltip", R"(HYPERLINK "http://c.example" \\o "tip")", "http://c.example"},
        LinkCase{"LocalAnchor", R"(HYPERLINK \\l "part2")", "#part2"},
        LinkCase{"SplitOverGroups", R"(HYPER}{LINK "mailto:x@y.example")", "mailto:x@y.example"},
        LinkCase{"OtherField", R"(PAGE \\* MERGEFORMAT)", ""},
        LinkCase{"HyperlinkPrefixOnly", R"(HYPERLINKS "http://d.example")", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// --- Tables ------------------------------------------------------------------------------------

QString cellText(QTextTable* t, int r, int c) {
    QTextCursor cur = t->cellAt(r, c).firstCursorPosition();
    cur.setPosition(t->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

TEST(RtfReader, WordStyleTableWithRowDefinitionsInGroups) {
    // Word repeats the row definition in a group before \row and wraps cells in groups.
    QTextDocument doc;
    const QString plain =
        read(R"({\rtf1\ansi Before\par\trowd\cellx1000\cellx3000\pard\intbl{A\cell}{\b Bee\cell})"
             R"({\trowd\cellx1000\cellx3000\row}\pard\intbl{C\par C2\cell}{\cell})"
             R"({\trowd\cellx1000\cellx3000\row}\pard After\par})",
             doc);
    // Each cell paragraph is its own block in the plain text, and the empty cell adds the blank
    // line before "After".
    EXPECT_EQ(plain, "Before\nA\nBee\nC\nC2\n\nAfter");
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 2);
    EXPECT_EQ(cellText(t, 0, 1), "Bee");
    EXPECT_EQ(cellText(t, 1, 0), QString::fromUtf16(u"C\u2029C2"));
    EXPECT_EQ(cellText(t, 1, 1), "");
    EXPECT_TRUE(formatOf(doc, "Bee").font().bold());
    EXPECT_FALSE(formatOf(doc, "A").font().bold());
    EXPECT_EQ(doc.find("After").currentTable(), nullptr);
}

// The first row defines one cell and the second three, so the table widens to three columns and
// the second row fills from the left.
TEST(RtfReader, TableGrowsForRowsWithMoreCells) {
    QTextDocument doc;
    read(R"({\rtf1\ansi\trowd\cellx500\pard\intbl a\cell\row)"
         R"(\trowd\cellx500\cellx900\cellx1400\pard\intbl b\cell\cell c\cell\row})",
         doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(cellText(t, 0, 0), "a");
    EXPECT_EQ(cellText(t, 1, 0), "b");
    EXPECT_EQ(cellText(t, 1, 1), "");
    EXPECT_EQ(cellText(t, 1, 2), "c");
}

TEST(RtfReader, LibreOfficeMergedCellsSpanTheGrid) {
    // Row 1 holds a cell up to the second edge and a vertical merge start; row 2 continues it.
    QTextDocument doc;
    read(fixture("merged_table.rtf"), doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 3);
    // cellAt on a covered grid position gives the spanning cell.
    const QTextTableCell wide = t->cellAt(0, 0);
    EXPECT_EQ(wide.columnSpan(), 2);
    EXPECT_EQ(wide.rowSpan(), 1);
    EXPECT_EQ(cellText(t, 0, 0), "Wide");
    EXPECT_EQ(wide.format().background().color(), QColor(255, 255, 0));
    const QTextTableCell tall = t->cellAt(0, 2);
    EXPECT_EQ(tall.rowSpan(), 2);
    EXPECT_EQ(cellText(t, 0, 2), "Tall");
    // Row 1, column 2 lies under "Tall", so the cell found there starts in row 0.
    EXPECT_EQ(t->cellAt(1, 2).row(), 0); // covered by "Tall"
    EXPECT_EQ(cellText(t, 1, 0), "L");
    EXPECT_EQ(cellText(t, 1, 1), "M");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(cellText(t, 2, c), QString(QChar(u'X' + c)));
    EXPECT_FALSE(t->cellAt(2, 0).format().hasProperty(QTextFormat::BackgroundBrush));
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The middle column is the gap between the first two edges, 395 twips or about 26.33 pixels.
    EXPECT_NEAR(widths[1].rawValue(), (721 - 326) / 15.0, 0.01);
}

// \clmgf starts a horizontal merge and \clmrg continues it, so the first row's first two cells
// become one cell spanning two columns that holds "ab", and the empty second \cell adds nothing.
TEST(RtfReader, HorizontalMergeMarks) {
    QTextDocument doc;
    read(
        R"({\rtf1\ansi\trowd\clmgf\cellx1000\clmrg\cellx2000\cellx3000\pard\intbl ab\cell\cell c\cell)"
        R"(\row\trowd\cellx1000\cellx2000\cellx3000\pard\intbl d\cell e\cell f\cell\row\pard})",
        doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(t, 0, 0), "ab");
    EXPECT_EQ(cellText(t, 0, 2), "c");
    EXPECT_EQ(cellText(t, 1, 1), "e");
}

TEST(RtfReader, BulletedListInsideTableCell) {
    // Word and LibreOffice reset the paragraph inside the bullet's group.
    QTextDocument doc;
    read(R"({\rtf1\ansi\trowd\cellx900\cellx1800\pard\intbl{\listtext\pard\plain \'95\tab})"
         R"(one\par{\listtext\pard\plain \'95\tab}two\cell next\cell\row})",
         doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 1);
    EXPECT_EQ(t->columns(), 2);
    // \'95 in the default code page is the bullet; the \par inside the cell is a paragraph break,
    // U+2029, not the end of the row.
    EXPECT_EQ(cellText(t, 0, 0), QString::fromUtf16(u"\u2022\tone\u2029\u2022\ttwo"));
    EXPECT_EQ(cellText(t, 0, 1), "next");
}

TEST(RtfReader, TwoTablesSeparatedByText) {
    QTextDocument doc;
    read(R"({\rtf1\ansi\trowd\cellx500\pard\intbl x\cell\row\pard mid\par)"
         R"(\trowd\cellx500\pard\intbl y\cell\row})",
         doc);
    // A bool converts to 0 or 1, so this counts the top-level frames that are tables.
    int tables = 0;
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        tables += qobject_cast<QTextTable*>(f) != nullptr;
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(doc.find("mid").currentTable(), nullptr);
    ASSERT_NE(doc.find("y").currentTable(), nullptr);
    // Different table pointers show that the text between the rows closed the first table.
    EXPECT_NE(doc.find("y").currentTable(), doc.find("x").currentTable());
}

// The lines a cell shows, "left | top | right | bottom": "-" for none, else the width in twips,
// the style and a colour when one is given. A cell without lines of its own shows the table's.
std::string bordersOf(QTextTable* t, int r, int c) {
    // The cell's format is read first; the table's own border and style count only for sides the
    // cell does not set.
    const QTextTableCellFormat cf = t->cellAt(r, c).format().toTableCellFormat();
    const QTextTableFormat tf = t->format();
    // Indexed by the QTextFrameFormat::BorderStyle value, which runs from BorderStyle_None at 0 to
    // BorderStyle_Outset.
    static const char* const kStyles[] = {"none",   "dotted",   "dashed",       "solid",
                                          "double", "dot-dash", "dot-dot-dash", "groove",
                                          "ridge",  "inset",    "outset"};
    std::string out;
    // Each entry of kCellSides supplies the property ids of one side's width, style and brush, in
    // the order the lines are printed.
    for (const CellSide& side : kCellSides) {
        if (!out.empty())
            out += " | ";
        const bool own = cf.hasProperty(side.width);
        const qreal w = own ? cf.doubleProperty(side.width) : tf.border();
        const int s = own ? cf.intProperty(side.style) : int(tf.borderStyle());
        if (w <= 0 || s == QTextFrameFormat::BorderStyle_None) {
            out += "-";
            continue;
        }
        // Pixels back to twips, rounded: a width stored as 20 / 15 pixels prints as 20.
        out.append(std::to_string(std::lround(w * 15))).append(" ").append(kStyles[s]);
        if (own && cf.hasProperty(side.brush))
            out.append(" ").append(cf.brushProperty(side.brush).color().name().toStdString());
    }
    return out;
}

// cells gives the bordersOf string expected for each cell, so a failure names the exact cell and
// side.
struct BorderCase {
    const char* name;
    const char* fixture;
    std::vector<std::vector<std::string>> cells; // row by row
};

// Gives gtest a readable name for a case instead of a dump of its bytes.
void PrintTo(const BorderCase& c, std::ostream* os) {
    *os << c.name;
}

class TableBorders : public ::testing::TestWithParam<BorderCase> {};

// Tables from LibreOffice: Calc writes no lines for a range, Writer writes each cell's sides.
TEST_P(TableBorders, KeepTheLinesTheSourceHad) {
    QTextDocument doc;
    read(fixture(GetParam().fixture), doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    const auto& cells = GetParam().cells;
    ASSERT_EQ(t->rows(), int(cells.size()));
    for (int r = 0; r < t->rows(); ++r) {
        ASSERT_EQ(t->columns(), int(cells[size_t(r)].size()));
        for (int c = 0; c < t->columns(); ++c)
            EXPECT_EQ(bordersOf(t, r, c), cells[size_t(r)][size_t(c)]) << r << "," << c;
    }
}

const std::string kNone = "- | - | - | -";
// Every side drawn 10 twips wide, solid and black.
const std::string kThin = "10 solid #000000 | 10 solid #000000 | 10 solid #000000 | "
                          "10 solid #000000";

INSTANTIATE_TEST_SUITE_P(
    RtfReader, TableBorders,
    ::testing::Values(
        BorderCase{"CalcRange", "calc_range.rtf", {{kNone, kNone, kNone}, {kNone, kNone, kNone}}},
        BorderCase{"WriterBorderless", "writer_borderless.rtf", {{kNone, kNone}, {kNone, kNone}}},
        BorderCase{"WriterBordered",
                   "writer_bordered.rtf",
                   {{kThin, "- | - | - | 30 solid #ff0000"}, {kThin, kThin}}},
        BorderCase{"WriterDoubleLines",
                   "table.rtf",
                   {{"5 double #808080 | 5 double #808080 | 5 double #808080 | 1 double #808080",
                     "1 double #808080 | 5 double #808080 | 5 double #808080 | 1 double #808080",
                     "1 double #808080 | 5 double #808080 | 5 double #808080 | 1 double #808080"},
                    {"5 double #808080 | - | 5 double #808080 | 5 double #808080",
                     "1 double #808080 | - | 5 double #808080 | 5 double #808080",
                     "1 double #808080 | - | 5 double #808080 | 5 double #808080"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Border words belong to the cell side named last; paragraph and row borders are not the cells'.
TEST(RtfReader, CellBorderWordsAndTheirOwners) {
    QTextDocument doc;
    read(R"({\rtf1\ansi{\colortbl;\red0\green0\blue255;})"
         R"(\trowd\trbrdrt\brdrs\brdrw40\clbrdrb\brdrw20\brdrdot\brdrcf1\clbrdrl\brdrnone)"
         R"(\cellx1000\clbrdrt\brdrw10\cellx2000\clbrdrr\brdrdash\cellx3000)"
         R"(\pard\intbl\brdrt\brdrs\brdrw60 a\cell b\cell c\cell\row})",
         doc);
    QTextTable* t = firstTable(doc);
    ASSERT_NE(t, nullptr);
    // \trbrdrt is a row border, so it is not carried into the table's frame border.
    EXPECT_EQ(t->format().border(), 0);
    // \clbrdrl\brdrnone leaves the left side empty; the width, dot style and colour 1 after
    // \clbrdrb all go to the bottom side.
    EXPECT_EQ(bordersOf(t, 0, 0), "- | - | - | 20 dotted #0000ff");
    EXPECT_EQ(bordersOf(t, 0, 1), kNone); // a width without a style draws nothing
    // A style without a width is drawn at 15 twips, one pixel; the paragraph's \brdrt after \pard
    // does not reach the cells.
    EXPECT_EQ(bordersOf(t, 0, 2), "- | - | 15 dashed | -");
}

// --- Pictures ----------------------------------------------------------------------------------

TEST(RtfReader, PicturesInHexAndBinary) {
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
    }
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG");
    }
    // Four pictures: a hex PNG with goal sizes, a JPEG given as raw bytes after \bin and its
    // length, a metafile and a PNG whose data cannot be decoded.
    const QByteArray rtf =
        "{\\rtf1\\ansi a{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal300 " + png.toHex() +
        "}b{\\pict\\jpegblip\\bin" + QByteArray::number(jpeg.size()) + " " + jpeg +
        "}c{\\pict\\wmetafile8 0102}d{\\pict\\pngblip 0badc0de}e}";
    QTextDocument doc;
    // Only the two decoded pictures leave a U+FFFC object character; the other two add nothing to
    // the text.
    EXPECT_EQ(read(rtf, doc), QString::fromUtf16(u"a\uFFFCb\uFFFCcde"));
    const auto images = imagesOf(doc);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].image.size(), QSize(4, 3));
    EXPECT_EQ(images[0].image.pixelColor(1, 1), QColor(0, 0, 255));
    // Goal sizes of 600 and 300 twips give 40 by 20 pixels.
    EXPECT_NEAR(images[0].format.width(), 40, 0.01);
    EXPECT_NEAR(images[0].format.height(), 20, 0.01);
    EXPECT_EQ(images[1].image.size(), QSize(4, 3));
    // Without goal sizes the picture shows at its own size.
    EXPECT_NEAR(images[1].format.width(), 4, 0.01);
    // Each picture gets its own resource name, so one does not replace the other.
    EXPECT_NE(images[0].format.name(), images[1].format.name());
}

// --- Hostile input -----------------------------------------------------------------------------

QByteArray repeat(const QByteArray& s, int n) {
    return s.repeated(n);
}

QByteArray hugePng() {
    // A valid PNG header claiming 60000 x 60000 pixels, no real data.
    QImage img(1, 1, QImage::Format_RGB32);
    img.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    // Overwrites only the width and height fields of the PNG's IHDR header, bytes 16 to 23, so the
    // file still starts like a valid PNG.
    const unsigned char size[8] = {0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60};
    png.replace(16, 8, reinterpret_cast<const char*>(size), 8);
    return png;
}

struct HostileCase {
    const char* label;
    QByteArray rtf;
};

std::vector<HostileCase> hostileCases() {
    QByteArray junk(200000, '\0');
    // Fills the junk with pseudo-random bytes from a fixed seed, taking the top byte of each
    // state, so every run reads the same input.
    uint32_t x = 12345;
    for (char& c : junk) {
        x = x * 1103515245 + 12345;
        c = char(x >> 24);
    }
    return {
        {"DeepNesting", "{\\rtf1 " + repeat("{", 200000) + "x" + repeat("}", 200000) + "}"},
        {"DeepNestingUnclosed", "{\\rtf1 " + repeat("{\\b ", 100000) + "x"},
        {"ExtraClosingBraces", "{\\rtf1 a}}}}}}b"},
        {"OnlyHeader", "{\\rtf"},
        {"TruncatedHex", "{\\rtf1 abc\\'4"},
        {"TruncatedControlWord", "{\\rtf1 abc\\"},
        {"TruncatedUnicode", "{\\rtf1\\uc5 \\u1055"},
        {"HugeParameters", "{\\rtf1 \\fs99999999999999999999 a\\li-99999999999 \\u99999999999 b"
                           "\\cellx99999999999\\sl-2147483648 \\f-2147483648 c\\uc2147483647 d}"},
        {"LongControlWord", "{\\rtf1 \\" + QByteArray(100000, 'a') + " x}"},
        {"LongParameter", "{\\rtf1 \\fs" + QByteArray(100000, '9') + " x}"},
        {"BinClaimsGigabytes", "{\\rtf1 a{\\pict\\pngblip\\bin4000000000 xyz}}"},
        {"BinNegative", "{\\rtf1 a\\bin-5 b}"},
        {"BinaryJunk", "{\\rtf1 " + junk},
        {"JunkInPicture", "{\\rtf1{\\pict\\pngblip " + junk.toHex() + "}}"},
        {"HugeImageHeader", "{\\rtf1{\\pict\\pngblip " + hugePng().toHex() + "}}"},
        {"ManyParagraphs", "{\\rtf1 " + repeat("\\par", 100000) + "}"},
        {"ManyCellsAndRows", "{\\rtf1\\trowd" + repeat("\\cellx100", 100) + "\\intbl" +
                                 repeat("\\cell", 100) + repeat("\\cell\\row", 50000) + "}"},
        {"ManyCellsWithoutRows", "{\\rtf1\\intbl " + repeat("x\\cell", 100000) + "}"},
        {"ManyMerges", "{\\rtf1" +
                           repeat("\\trowd\\clmgf\\cellx100\\clmrg\\cellx200\\clvmgf\\cellx300"
                                  "\\pard\\intbl a\\cell\\cell\\cell\\row",
                                  20000) +
                           "}"},
        {"CellsOutsideTable", "{\\rtf1 " + repeat("\\cell\\row\\nestcell\\nestrow", 20000) + "}"},
        {"ManyFonts", "{\\rtf1{\\fonttbl" + repeat("{\\f7\\fcharset128 X;}", 20000) + "}" +
                          repeat("\\f7\\'81", 20000) + "}"},
        {"ManyColours", "{\\rtf1{\\colortbl" + repeat("\\red999;", 50000) + "}" +
                            repeat("\\cf49999 x", 10000) + "}"},
        {"NestedFields",
         "{\\rtf1 " + repeat("{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt ", 5000) + "x}"},
        {"ManySurrogates", "{\\rtf1 " + repeat("\\u-10179?", 50000) + "}"},
        {"ManyPictures",
         "{\\rtf1 " + repeat("{\\pict\\pngblip " + hugePng().toHex() + "}", 300) + "}"},
        {"UnicodeSkipSwallowsBraces", "{\\rtf1\\uc1000 \\u1055{a}}b}"},
        {"StarAtEnd", "{\\rtf1 \\*"},
        {"LongFieldInstructionManyResults", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK " +
                                                QByteArray(300000, 'u') + "}" +
                                                repeat("{\\fldrslt x}", 30000) + "}}"},
        {"LongFontNameManyGroups",
         "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(300000, 'n') + repeat("{}", 100000) + ";}}x}"},
    };
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// Damaged input is still accepted as long as it opens like RTF.
TEST_P(HostileInput, ReadsWhatItCanInProportion) {
    const QByteArray& rtf = GetParam().rtf;
    QTextDocument doc;
    ASSERT_TRUE(readRtf(rtf, doc));
    // The document never holds more characters or blocks than the input has bytes.
    EXPECT_LE(doc.characterCount(), rtf.size() + 2);
    EXPECT_LE(doc.blockCount(), rtf.size());
    // Whatever was read can be laid out.
    EXPECT_GT(doc.size().height(), 0);
}

INSTANTIATE_TEST_SUITE_P(RtfReader, HostileInput, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RtfReader, PicturesThatUnpackHugeShareAnAllowance) {
    // A 3000 x 3000 white PNG packs into a few kilobytes but unpacks to 36 MB.
    QImage img(3000, 3000, QImage::Format_Mono);
    img.fill(1);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG", 9);
    // Twenty copies of the packed picture, each 9,000,000 pixels once unpacked, 180,000,000 in
    // all.
    const QByteArray rtf = "{\\rtf1 " + repeat("{\\pict\\pngblip " + png.toHex() + "}", 20) + "}";
    // Keeps the whole input under 1 MiB, so the limit being checked is on unpacked pixels, not on
    // input size.
    ASSERT_LT(rtf.size(), 1 << 20);
    QTextDocument doc;
    readRtf(rtf, doc);
    int64_t pixels = 0;
    for (const auto& image : imagesOf(doc))
        pixels += int64_t(image.image.width()) * image.image.height();
    EXPECT_GT(pixels, 0);
    // The total stays within 32 << 20, that is 33,554,432 pixels, so at most three of the pictures
    // are decoded in full, and at least one is kept.
    EXPECT_LE(pixels, int64_t(32) << 20);
}

TEST(RtfReader, DamagedInputKeepsTextReadBeforeTheDamage) {
    // The root group's closing brace ends reading, so the "b" after the extra braces is dropped.
    EXPECT_EQ(plainOf("{\\rtf1 a}}}}}}b"), "a");
    EXPECT_EQ(plainOf("{\\rtf1 abc\\'4"), "abc");
    EXPECT_EQ(plainOf("{\\rtf1 hello {\\b bold"), "hello bold");
    // A \bin claiming more bytes than are left drops the rest and keeps what came before it.
    EXPECT_EQ(plainOf("{\\rtf1 a{\\pict\\pngblip\\bin4000000000 xyz}}"), "a");
    EXPECT_EQ(plainOf("{\\rtf1 " + QByteArray(300, '{') + "deep" + QByteArray(300, '}') + " end}"),
              "deep end");
}

} // namespace
} // namespace scrapwell
