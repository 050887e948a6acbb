#include "output/pagepainter.h"
#include "pdfpages.h"
#include "testprofile.h"

#include <QHash>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::darkBox;
using test::pdfPage;
using test::pdfPages;
using test::pdfText;

// At the printer's high resolution on Letter paper.
void toPdf(QPdfWriter& printer) {
    printer.setResolution(1200);
    printer.setPageSize(QPageSize(QPageSize::Letter));
}

TEST(PagePainter, DocumentPagesCarryHeaderBodyAndPageNumbers) {
    test::TestProfile profile;
    const QString pdf = profile.tmpDir() + QStringLiteral("/doc.pdf");
    QPdfWriter printer(pdf);
    toPdf(printer);
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("line%1end").arg(i);
    QTextDocument doc;
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    {
        PagePainter pages(printer, standardPageSetup());
        ASSERT_TRUE(pages.isActive());
        pages.printDocument(doc);
        EXPECT_GE(pages.pageCount(), 2);
    }
    const QString text = pdfText(pdf);
    EXPECT_EQ(pdfPages(pdf), 3) << text.toStdString();
    for (const char* expected : {"Page 1", "Page 2", "Page 3"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(text.contains(QStringLiteral("Page 4")));
    EXPECT_EQ(text.count(kPrintTitle), 3);
    // Every line once: none lost or doubled at a page break.
    for (const QString& line : lines)
        EXPECT_EQ(
            text.count(QRegularExpression(QStringLiteral("\\b") + line + QStringLiteral("\\b"))), 1)
            << line.toStdString();
}

TEST(PagePainter, BodyStaysInsideTheMargins) {
    test::TestProfile profile;
    const QString pdf = profile.tmpDir() + QStringLiteral("/margins.pdf");
    QPdfWriter printer(pdf);
    toPdf(printer);
    QTextDocument doc;
    doc.setPlainText(QString(4000, QLatin1Char('M'))
                         .replace(QStringLiteral("MMMMMMM"), QStringLiteral("MMMMMM ")));
    {
        PagePainter pages(printer, standardPageSetup());
        pages.printDocument(doc);
    }
    const int dpi = 50;
    const QImage page = pdfPage(pdf, dpi, profile.tmpDir() + QStringLiteral("/margins"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), int(8.5 * dpi));
    EXPECT_EQ(page.height(), 11 * dpi);
    // The body: from 1 inch left to 1 inch right, filled almost to the right margin.
    const QRect body = darkBox(page, dpi, page.height() - dpi);
    ASSERT_FALSE(body.isEmpty());
    EXPECT_GE(body.left(), dpi - 1);
    EXPECT_LE(body.right(), page.width() - dpi + 1);
    EXPECT_GE(body.right(), page.width() - 2 * dpi);
    EXPECT_GE(body.top(), dpi - 1);
    // The header between half an inch and the body, centred.
    const QRect header = darkBox(page, 0, dpi - 1);
    ASSERT_FALSE(header.isEmpty());
    EXPECT_GE(header.top(), dpi / 2 - 1);
    EXPECT_NEAR(header.center().x(), page.width() / 2, dpi / 5);
    // The page number in the bottom margin, right-aligned to the body's edge, its bottom
    // 0.75 inch above the paper's edge (less the font's descent).
    const QRect number = darkBox(page, page.height() - dpi + 1, page.height());
    ASSERT_FALSE(number.isEmpty());
    EXPECT_NEAR(number.right(), page.width() - dpi, 3);
    EXPECT_LE(number.bottom(), page.height() - dpi * 3 / 4 + 1);
    EXPECT_GE(number.bottom(), page.height() - dpi * 3 / 4 - dpi / 8);
}

// How often each word of the printed text occurs.
QHash<QString, int> wordCounts(const QString& text) {
    QHash<QString, int> counts;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        ++counts[it.next().captured()];
    return counts;
}

// A large document prints piece by piece as its pages fill: every line once, a very long line
// broken at its spaces, and as many lines on a page as a small document gets. Positions count
// from each page's top: at the finest resolution a layout of the whole document runs out of
// positions after about 190 pages (and at a printer's 1200 dpi after about 3,000).
TEST(PagePainter, ALargeDocumentPrintsEveryLineOncePageByPage) {
    test::TestProfile profile;
    constexpr int kLines = 12000;
    constexpr int kWords = 20000;
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << QStringLiteral("line%1end of a large clip").arg(i);
    QStringList words;
    for (int i = 0; i < kWords; ++i)
        words << QStringLiteral("w%1").arg(i);
    // Lines in groups sharing a paragraph, parted by line separators as the viewer keeps them,
    // then one line far longer than a page is wide.
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += lines[i] + (i % 64 == 63 ? QChar(u'\n') : QChar::LineSeparator);
    text += words.join(QLatin1Char(' '));
    QTextDocument doc;
    doc.setPlainText(text);
    ASSERT_GE(doc.characterCount(), kPagedPrintChars);

    for (const int dpi : {1200, 19200}) {
        SCOPED_TRACE(dpi);
        const auto print = [&](const QTextDocument& document, const QString& pdf) {
            QPdfWriter printer(pdf);
            toPdf(printer);
            printer.setResolution(dpi);
            PagePainter pages(printer, standardPageSetup());
            pages.printDocument(document);
            return pages.pageCount();
        };
        const QString pdf = profile.tmpDir() + QStringLiteral("/large%1.pdf").arg(dpi);
        const int pages = print(doc, pdf);
        const QString printed = pdfText(pdf);
        EXPECT_GT(pages, 200);
        EXPECT_EQ(pdfPages(pdf), pages);
        EXPECT_EQ(printed.count(kPrintTitle), pages);
        EXPECT_TRUE(printed.contains(QStringLiteral("Page %1").arg(pages)));
        const QHash<QString, int> counts = wordCounts(printed);
        for (const QStringList& all : {lines, words})
            for (const QString& w : all) {
                const QString first = w.section(QLatin1Char(' '), 0, 0);
                ASSERT_EQ(counts.value(first), 1) << first.toStdString();
            }

        // The first page holds the lines a small document's first page holds.
        QTextDocument small;
        small.setPlainText(QStringList(lines.mid(0, 200)).join(QLatin1Char('\n')));
        const QString smallPdf = profile.tmpDir() + QStringLiteral("/small.pdf");
        print(small, smallPdf);
        const auto firstPageLines = [](const QString& printedText) {
            return printedText.section(QChar(0x0c), 0, 0)
                .count(QStringLiteral("end of a large clip"));
        };
        const int perPage = firstPageLines(pdfText(smallPdf));
        EXPECT_GT(perPage, 30);
        EXPECT_NEAR(firstPageLines(printed), perPage, 1);
    }
}

} // namespace
} // namespace scrapwell
