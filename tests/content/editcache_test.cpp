/*
 * Exercises EditCache, a text buffer that serialises its content as UTF-8 text with CRLF line
 * breaks in plain mode or as RTF in rich mode. The tests feed it through setText, setPlainText,
 * load, pasteRichText and direct edits of document(), then compare plainText(), lines(), size(),
 * serialise(), rtf() and the clipboard data from createMimeData(). Several tests check that text
 * given without building the document yields the same bytes as the document later built from it.
 * Others check that a clip keeps its text and layout when it is stored and loaded again, once or
 * repeatedly.
 */
#include "content/editcache.h"
#include "content/rtfwriter.h"

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// A fresh cache starts with Arial at size 10; ClearEmptiesButKeepsMode shows that this family is
// what rich output writes into its font table when no other font was set.
TEST(EditCache, StartsEmptyInPlainMode) {
    EditCache cache;
    EXPECT_EQ(cache.mode(), EditCache::Mode::Plain);
    EXPECT_EQ(cache.plainText(), "");
    EXPECT_EQ(cache.serialise(), QByteArray());
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.defaultFontFamily(), "Arial");
    EXPECT_EQ(cache.defaultFontSize(), 10);
}

// One setText input with the expected plainText() and lines(), after every LF or lone CR has
// become CRLF.
struct TextCase {
    const char* name;
    QString in;
    QString text;      // plainText()
    QStringList lines; // lines()
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class EditCacheText : public ::testing::TestWithParam<TextCase> {};

// Plain mode stores exactly plainText() as UTF-8, so the stored bytes and size() follow from the
// expected text; for example, "a\nb" becomes "a\r\nb", which is 4 bytes.
TEST_P(EditCacheText, LinesEndWithCrLf) {
    EditCache cache;
    cache.setText(GetParam().in);
    EXPECT_EQ(cache.plainText(), GetParam().text);
    EXPECT_EQ(cache.lines(), GetParam().lines);
    // plain mode stores the text itself, UTF-8 encoded
    EXPECT_EQ(cache.serialise(), GetParam().text.toUtf8());
    EXPECT_EQ(cache.size(), GetParam().text.toUtf8().size());
}

// A final break adds no empty entry to lines(): "FileList" ends in CRLF and still has three lines,
// and "OnlyBreak" gives one empty line. Empty input gives no lines at all. Each case's name
// becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditCacheText,
    ::testing::Values(TextCase{"Empty", "", "", {}}, TextCase{"OneLine", "abc", "abc", {"abc"}},
                      TextCase{"Lf", "a\nb", "a\r\nb", {"a", "b"}},
                      TextCase{"CrLf", "a\r\nb", "a\r\nb", {"a", "b"}},
                      TextCase{"Cr", "a\rb", "a\r\nb", {"a", "b"}},
                      TextCase{"FileList",
                               "/x/a\r\n/x/b\r\n/x/c\r\n",
                               "/x/a\r\n/x/b\r\n/x/c\r\n",
                               {"/x/a", "/x/b", "/x/c"}},
                      TextCase{"EmptyLines", "a\n\n\nb", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
                      TextCase{"OnlyBreak", "\r\n", "\r\n", {""}},
                      TextCase{"TabsAndUnicode",
                               QString::fromUtf8("\tcaf\u00e9 \u0416 \U0001F600"),
                               QString::fromUtf8("\tcaf\u00e9 \u0416 \U0001F600"),
                               {QString::fromUtf8("\tcaf\u00e9 \u0416 \U0001F600")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain text is stored and named without its document; the bytes must be the ones the
// document gives.
QString plainSample(int i) {
    // Case 6 takes only the first four units of this array, so the zero after 'a' and the zero
    // after 'b' are both inside the string.
    static const char16_t kNul[] = {u'a', 0, u'b', 0, 0};
    static const char16_t kSurrogates[] = {u'x', 0xD800, u'y', 0xDC00, 0xD83D, 0xDE00, 0};
    static const char16_t kFrames[] = {u'a', 0xFDD0, u'b', 0xFDD1, u'c', 0xFFFC, u'd', 0};
    static const char16_t kSeparators[] = {u'a', 0x2028, u'b', 0x2029, u'c', 0x2028, 0x2029, 0};
    switch (i) {
    case 0:
        return {};
    case 1:
        // Mixes CRLF, lone CR and lone LF, plus the pairs "\r\r\n" and "\n\r", whose splitting
        // into lines both paths must agree on.
        return QStringLiteral("a\r\nb\rc\nd\r\r\ne\n\rf");
    case 2:
        return QStringLiteral("\r\n\r\n");
    case 3:
        return QStringLiteral("\n");
    case 4:
        return QStringLiteral("\tlead\ttab\t\n\tnext line\t");
    case 5:
        return QString::fromUtf8(
            "caf\u00e9 \u0416 \u65e5\u672c\u8a9e \U0001F600 \u20ac \u00ff \u0152");
    case 6:
        return QString(reinterpret_cast<const QChar*>(kNul), 4);
    case 7:
        // Control characters, braces, backslashes and a literal "\par" all carry meaning in RTF,
        // so the direct path and the document path must write them the same way.
        return QStringLiteral("\x01\x1f\x7f ctl {brace} back\\slash \\par");
    case 8:
        // This constructor reads up to the first zero unit, so each of these samples ends at its
        // array's final zero.
        return QString(reinterpret_cast<const QChar*>(kSurrogates));
    case 9:
        return QString(reinterpret_cast<const QChar*>(kFrames));
    case 10:
        return QString(reinterpret_cast<const QChar*>(kSeparators));
    case 11: { // one very long line
        QString line;
        // Grows until the line holds at least 1 << 20 (1,048,576) UTF-16 units; the last append
        // can overshoot that count.
        while (line.size() < (1 << 20))
            line += QString::fromUtf8("word caf\u00e9\t\u65e5 {x} ");
        return line;
    }
    case 12: { // many short lines, mixed endings
        QString text;
        for (int n = 0; n < 5000; ++n)
            text += QString::number(n) + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r");
        return text;
    }
    default:
        return QStringLiteral(" space first\n\nword");
    }
}
// Covers cases 0 to 12 and, as sample 13, the default case.
constexpr int kPlainSamples = 14;

// The font handed to setPlainText. A zero size, an empty family and a family containing RTF
// delimiters are the edge cases.
struct PlainFont {
    const char* name;
    QString family;
    qreal size;
    QColor color;
};

class PlainTextWithoutDocument : public ::testing::TestWithParam<PlainFont> {};

// Every value is read before document() is first called and is then read again from the built
// document, so both paths must give identical bytes. The order matters: taking the first readings
// after document() would compare the document with itself.
TEST_P(PlainTextWithoutDocument, GivesTheDocumentsBytes) {
    const PlainFont& font = GetParam();
    for (int i = 0; i < kPlainSamples; ++i) {
        SCOPED_TRACE(i);
        EditCache cache;
        cache.setMode(EditCache::Mode::Rich);
        cache.setPlainText(plainSample(i), font.family, font.size, font.color);
        const QByteArray rtf = cache.serialise();
        const QString text = cache.plainText();
        const QStringList lines = cache.lines();
        const qsizetype size = cache.size();
        // The returned object is destroyed at the end of this statement, after its RTF bytes have
        // been copied out.
        const QByteArray pasted = cache.createMimeData()->data("text/rtf");
        cache.setMode(EditCache::Mode::Plain);
        const QByteArray plain = cache.serialise();
        // A later change of the default font must not reach text given before.
        cache.setDefaultFont(QStringLiteral("Courier New"), 30, Qt::blue);

        // From here on the content is read from the built document.
        QTextDocument& doc = cache.document();
        // The built document takes the cache's current default font. The RTF comparisons below
        // still expect the earlier bytes, so text given earlier keeps the font it was given with.
        EXPECT_EQ(cache.defaultFontFamily(), doc.defaultFont().family());
        EXPECT_EQ(plain, cache.serialise());
        cache.setMode(EditCache::Mode::Rich);
        EXPECT_EQ(rtf, cache.serialise());
        EXPECT_EQ(text, cache.plainText());
        EXPECT_EQ(lines, cache.lines());
        EXPECT_EQ(size, cache.size());
        // The cached RTF must equal what writeRtf produces from the document itself.
        EXPECT_EQ(rtf, writeRtf(doc));
        EXPECT_EQ(pasted, cache.createMimeData()->data("text/rtf"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, PlainTextWithoutDocument,
    ::testing::Values(PlainFont{"Arial", "Arial", 10, Qt::black},
                      PlainFont{"FractionalRed", "DejaVu Sans", 11.3, QColor(200, 16, 7)},
                      PlainFont{"NoSize", "Liberation Mono", 0, Qt::black},
                      PlainFont{"OddName", QString::fromUtf8("Fo;nt {x}\\ \u00e9\u65e5"), 72,
                                Qt::white},
                      PlainFont{"NoFamily", QString(), 9, Qt::black}),
    [](const auto& info) { return std::string(info.param.name); });

// After clear, load returns true for RTF and false for other bytes, which it still takes as text.
// The document holds LF, while plainText() reports CRLF. Edits made through document() show up in
// both plainText() and serialise().
TEST(EditCache, PlainTextThenLoadAndClearLeaveNoTextBehind) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    cache.setText(QStringLiteral("first"));
    const QByteArray first = cache.serialise();
    cache.clear();
    EXPECT_EQ(cache.plainText(), "");
    // In rich mode even an empty cache serialises a document, but not the one written for "first".
    EXPECT_NE(cache.serialise(), first);
    EXPECT_TRUE(cache.load(first));
    EXPECT_EQ(cache.plainText(), "first");
    cache.load(QByteArray("plain\nbytes"));
    EXPECT_EQ(cache.plainText(), "plain\r\nbytes");
    EXPECT_EQ(cache.document().toPlainText(), "plain\nbytes");
    // The document handed out may be edited: what it holds is what is stored.
    QTextCursor(&cache.document()).insertText(QStringLiteral("edited "));
    EXPECT_EQ(cache.plainText(), "edited plain\r\nbytes");
    EXPECT_TRUE(cache.serialise().contains("edited plain"));
}

// Plain mode gives CRLF text. Rich mode writes the family from setPlainText, and black in the
// colour table when no colour is passed. rtf() does not depend on the mode, and switching back to
// plain gives the earlier bytes again.
TEST(EditCache, ModeChangesOnlyTheSerialisation) {
    EditCache cache;
    cache.setPlainText("one\ntwo", "Verdana", 12);
    QByteArray plain = cache.serialise();
    EXPECT_EQ(plain, "one\r\ntwo");

    cache.setMode(EditCache::Mode::Rich);
    EXPECT_TRUE(cache.isRichMode());
    QByteArray rich = cache.serialise();
    // \fs24 is size 12 written in half-points. Black is colour table entry 1, which \cf1 selects.
    EXPECT_EQ(rich, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}"
                    "\r\n{\\colortbl ;\\red0\\green0\\blue0;}\r\n"
                    "\\viewkind4\\uc1\\pard\\cf1\\f0\\fs24 one\\par\r\ntwo\\par\r\n}\r\n");
    EXPECT_EQ(cache.size(), rich.size());
    EXPECT_EQ(cache.rtf(), rich);
    EXPECT_EQ(cache.plainText(), "one\r\ntwo");

    cache.setMode(EditCache::Mode::Plain);
    EXPECT_EQ(cache.serialise(), plain);
    EXPECT_EQ(cache.size(), plain.size());
    EXPECT_EQ(cache.rtf(), rich); // the content kept its font through both switches
}

// setText keeps the default font set before it: size 9.5 is written as \fs19 and colour (0, 0,
// 128) becomes colour table entry 1.
TEST(EditCache, SetTextKeepsModeAndFont) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    cache.setDefaultFont("Courier New", 9.5, QColor(0, 0, 128));
    cache.setText("first");
    cache.setText("second");
    EXPECT_TRUE(cache.isRichMode());
    EXPECT_EQ(cache.plainText(), "second");
    QByteArray rtf = cache.serialise();
    EXPECT_TRUE(rtf.contains("{\\f0\\fnil\\fcharset0 Courier New;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red0\\green0\\blue128;}")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\cf1\\f0\\fs19 second\\par")) << rtf.toStdString();
    EXPECT_EQ(cache.defaultColor(), QColor(0, 0, 128));
}

// The regex matches "\b" followed by anything but a lowercase letter. It therefore catches \b and
// \b0 but not words such as \blue, and proves no bold control word is left after setText.
TEST(EditCache, SetTextDropsEarlierFormatting) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    QTextCursor c(&cache.document());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontFamilies({"Times"});
    c.insertText("old bold", bold);
    cache.setText("new");
    QByteArray rtf = cache.serialise();
    EXPECT_FALSE(rtf.contains("Times")) << rtf.toStdString();
    EXPECT_FALSE(QString::fromLatin1(rtf).contains(QRegularExpression("\\\\b[^a-z]")))
        << rtf.toStdString();
}

// Bytes that do not start with "{\rtf" make load return false, yet they are still taken as text,
// in either mode, and the mode stays unchanged. Invalid UTF-8 is read with the single-byte mapping
// the expected text shows, and a zero byte ends the text.
TEST(EditCache, LoadsPlainTextInEitherEncoding) {
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain\r\ntext", "plain\r\ntext"},
        {"caf\xc3\xa9 \xd0\x96", QString::fromUtf8("caf\u00e9 \u0416")},
        {"caf\xe9 \x80 \x93q\x94", QString::fromUtf8("caf\u00e9 \u20ac \u201cq\u201d")},
        {QByteArray("before\0after", 12), "before"},
        {"  not {\\rtf at the start", "  not {\\rtf at the start"},
    };
    for (const Case& c : cases) {
        for (EditCache::Mode mode : {EditCache::Mode::Plain, EditCache::Mode::Rich}) {
            EditCache cache;
            cache.setMode(mode);
            EXPECT_FALSE(cache.load(c.bytes));
            EXPECT_EQ(cache.plainText(), c.text) << c.bytes.toStdString();
            EXPECT_EQ(cache.mode(), mode);
        }
    }
}

// This RTF follows the layout the cache writes itself. Loading it decodes \'e9 to the é the
// expected text shows, and rtf() and rich serialise() must give it back byte for byte.
TEST(EditCache, LoadsStoredRtf) {
    QByteArray stored = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 "
                        "Georgia;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                        "\\viewkind4\\uc1\\pard\\f0\\fs20 caf\\'e9 \\b bold\\par\r\n"
                        "\\cf1\\b0 red\\par\r\n}\r\n";
    EditCache cache;
    EXPECT_TRUE(cache.load(stored));
    EXPECT_EQ(cache.plainText(), QString::fromUtf8("caf\u00e9 bold\r\nred"));
    // a stored document written by this buffer comes back byte for byte
    EXPECT_EQ(cache.rtf().toStdString(), stored.toStdString());
    cache.setMode(EditCache::Mode::Rich);
    EXPECT_EQ(cache.serialise(), stored);
}

// The paste replaces the earlier text, and its size of 30 half-points and its italic run survive
// into the stored RTF.
TEST(EditCache, PastedRichTextKeepsFormatting) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    cache.setText("earlier");
    EXPECT_TRUE(cache.pasteRichText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs30 "
                                    "x\\i y\\i0\\par}"));
    EXPECT_EQ(cache.plainText(), "xy");
    QByteArray rtf = cache.serialise();
    EXPECT_TRUE(rtf.contains("\\fs30 x\\i y\\par")) << rtf.toStdString();
}

// Data that is not RTF makes pasteRichText return false and is kept as plain text, but rich mode
// still serialises it as RTF.
TEST(EditCache, PastedDataThatIsNotRtfBecomesText) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    EXPECT_FALSE(cache.pasteRichText("just words"));
    EXPECT_EQ(cache.plainText(), "just words");
    EXPECT_TRUE(cache.serialise().startsWith("{\\rtf1")); // still stored as a document
}

// The cache is still in plain mode here; document() can be edited in either mode.
TEST(EditCache, PlainTextOfTablesLineBreaksAndPictures) {
    EditCache cache;
    QTextDocument& doc = cache.document();
    QTextCursor c(&doc);
    c.insertText(QString("line one") + QChar(QChar::LineSeparator) + "line two");
    QTextTable* table = c.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText("a");
    table->cellAt(0, 1).firstCursorPosition().insertText("b");
    table->cellAt(1, 0).firstCursorPosition().insertText("c");
    QTextCursor cell = table->cellAt(1, 1).firstCursorPosition();
    cell.insertText("d1");
    cell.insertBlock();
    cell.insertText("d2");
    c.movePosition(QTextCursor::End);
    doc.addResource(QTextDocument::ImageResource, QUrl("p"), QImage(2, 2, QImage::Format_RGB32));
    c.insertText("pic[");
    QTextImageFormat img;
    img.setName("p");
    c.insertImage(img);
    c.insertText("]");
    // Trace: the line separator gives "line one\r\nline two". The table rows give "a\tb" and
    // "c\td1", and "d2" follows from the second block in the last cell. The picture adds nothing
    // between "pic[" and "]".
    EXPECT_EQ(cache.plainText(), "line one\r\nline two\r\na\tb\r\nc\td1\r\nd2\r\npic[]");
}

// The clipboard text uses LF as given, the same RTF goes under both RTF types, and the HTML
// escapes "<b>" as text.
TEST(EditCache, MimeDataCarriesTextRtfAndHtml) {
    EditCache cache;
    cache.setPlainText("first\nsecond <b>", "Arial", 10);
    std::unique_ptr<QMimeData> mime = cache.createMimeData();
    EXPECT_EQ(mime->text(), "first\nsecond <b>");
    EXPECT_EQ(mime->data("text/rtf"), cache.rtf());
    EXPECT_EQ(mime->data("application/rtf"), cache.rtf());
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_TRUE(mime->html().contains("second &lt;b&gt;")) << mime->html().toStdString();
    EXPECT_EQ(cache.html(), mime->html());
}

// A failed open records a test failure but does not stop the test.
QByteArray fixture(const QString& name) {
    QFile f(QStringLiteral(SCRAPWELL_TEST_DATA "/rtf/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Paragraphs of RTF: its paragraph marks, as the reader counts them.
qsizetype rtfParagraphs(const QByteArray& rtf) {
    // The lookahead skips \pard and other control words that begin with "par"; for example, "\pard
    // x\par" counts 1.
    return QString::fromLatin1(rtf).count(QRegularExpression(R"(\\par(?![a-z]))"));
}

// A paste gets as many paragraphs as the text has lines: a final line break ends the last
// line and starts no empty paragraph after it.
TEST(EditCache, PastedRichTextHasAParagraphALine) {
    // An empty text and a lone break each still give one paragraph.
    const struct {
        const char* text;
        qsizetype paragraphs;
    } cases[] = {{"A\r\nB\r\n", 2}, {"A\r\nB", 2}, {"A\r\n\r\nB\r\n", 3},
                 {"A", 1},          {"\r\n", 1},   {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EditCache cache;
        cache.setMode(EditCache::Mode::Rich);
        cache.setPlainText(QString::fromLatin1(c.text), "Arial", 10);
        const QByteArray stored = cache.serialise();
        // Runs once before document() is built and once after, so both routes through
        // createMimeData must agree, and building the document must not change the stored bytes.
        for (const bool fromDocument : {false, true}) {
            SCOPED_TRACE(fromDocument ? "from the document" : "from the text");
            if (fromDocument)
                cache.document();
            std::unique_ptr<QMimeData> mime = cache.createMimeData();
            EXPECT_EQ(mime->text(), QString::fromLatin1(c.text).replace("\r\n", "\n"));
            EXPECT_EQ(rtfParagraphs(mime->data("text/rtf")), c.paragraphs)
                << mime->data("text/rtf").toStdString();
            // Counts opening "<p " tags, one for each HTML paragraph.
            EXPECT_EQ(mime->html().count("<p "), c.paragraphs) << mime->html().toStdString();
            // the stored clip keeps its final line break
            EXPECT_EQ(cache.serialise(), stored);
        }
        // A fresh cache loading the stored bytes gets the final line break back, even though the
        // paste ends no extra paragraph with it.
        EditCache back;
        back.load(stored);
        EXPECT_EQ(back.plainText(), QString::fromLatin1(c.text));
    }
}

// Calc's and Writer's RTF of a range or a table that starts the copy: no blank line before it in
// the text, the stored document or the paste, however often the clip is stored and loaded.
TEST(EditCache, CopyStartingWithATableHasNoParagraphBeforeIt) {
    // The first fixture's text ends in a break after the table; the second has a line of text
    // after it.
    const struct {
        const char* fixture;
        const char* text;
    } cases[] = {{"calc_range.rtf", "Name\tQty\tNote\r\napple\t3\tred\r\n"},
                 {"writer_borderless.rtf", "A1\tB1\r\nA2\tB2\r\nafter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        EditCache cache;
        cache.setMode(EditCache::Mode::Rich);
        ASSERT_TRUE(cache.pasteRichText(fixture(c.fixture)));
        QByteArray stored = cache.serialise();
        // The second pass works on the clip as loaded from its own serialisation, so a blank
        // paragraph added on each store and load would show up there.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(cache.plainText(), c.text);
            // Everything from the body start on; the table row definition must follow at once,
            // with no paragraph mark before it.
            const QByteArray body = stored.mid(stored.indexOf("\\viewkind4\\uc1"));
            EXPECT_TRUE(body.startsWith("\\viewkind4\\uc1\\trowd")) << stored.toStdString();
            std::unique_ptr<QMimeData> mime = cache.createMimeData();
            EXPECT_EQ(mime->text(), QString::fromLatin1(c.text).replace("\r\n", "\n"));
            EXPECT_TRUE(mime->data("text/rtf").contains("\\viewkind4\\uc1\\trowd"));
            // In the HTML, the table must open before the first paragraph does.
            EXPECT_LT(mime->html().indexOf("<table"), mime->html().indexOf("<p "));
            cache.load(stored);
            stored = cache.serialise();
        }
    }
    // An empty paragraph the source had before the table stays.
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    // The \par before \trowd is a real empty paragraph, so plainText() starts with CRLF and keeps
    // it after a round trip.
    cache.pasteRichText("{\\rtf1\\ansi\\par\\trowd\\cellx900\\pard\\intbl x\\cell\\row\\pard y}");
    EXPECT_EQ(cache.plainText(), "\r\nx\r\ny");
    cache.load(cache.serialise());
    EXPECT_EQ(cache.plainText(), "\r\nx\r\ny");
}

TEST(EditCache, AppendJoinsOldAndNewText) {
    // the "Append Clips" join: new text taken out, stored clip loaded, both joined
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    cache.setText("new text");
    QString added = cache.plainText();
    EditCache old;
    old.setMode(EditCache::Mode::Rich);
    old.setText("old\ntext");
    cache.load(old.serialise());
    // The join puts CRLF between the two texts, and the reread shows that the joined clip survives
    // being stored.
    cache.setText(cache.plainText() + "\r\n" + added);
    EXPECT_EQ(cache.plainText(), "old\r\ntext\r\nnew text");
    EditCache reread;
    reread.load(cache.serialise());
    EXPECT_EQ(reread.plainText(), "old\r\ntext\r\nnew text");
}

// setText drops image resources that were added to the document earlier, so looking up "old" gives
// a null variant.
TEST(EditCache, NewContentReleasesOldPictures) {
    EditCache cache;
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    cache.document().addResource(QTextDocument::ImageResource, QUrl("old"), img);
    cache.setText("text");
    EXPECT_TRUE(cache.document().resource(QTextDocument::ImageResource, QUrl("old")).isNull());
}

// clear keeps rich mode, and the empty document still writes the default Arial font table.
TEST(EditCache, ClearEmptiesButKeepsMode) {
    EditCache cache;
    cache.setMode(EditCache::Mode::Rich);
    cache.setText("x");
    cache.clear();
    EXPECT_TRUE(cache.isRichMode());
    EXPECT_EQ(cache.plainText(), "");
    EXPECT_TRUE(cache.serialise().contains("{\\f0\\fnil\\fcharset0 Arial;}"));
}

} // namespace
} // namespace scrapwell
