#include "output/pagepainter.h"
#include "pdfpages.h"
#include "testprofile.h"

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

} // namespace
} // namespace scrapwell
