#pragma once
// Printed pages of the main window: every print path (the shown text, picture or comments,
// and the selected clips) paints its pages through PagePainter, which keeps the page layout,
// the header, the footer and the page number in one place. It paints on any paged device:
// the printer, the preview's printer or a PDF writer.

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace scrapwell {

inline const QString kPrintTitle = QStringLiteral("Scrapwell Document");

// A document of this many characters or more is printed page by page as its plain text: a
// layout of the whole document at once would hold the GUI thread and memory for long.
inline constexpr int kPagedPrintChars = 256 * 1024;

struct PrintPageSetup {
    // Body margins in inches: left, top, right, bottom.
    QMarginsF margins{1, 1, 1, 1};
    QFont bodyFont{QStringLiteral("Arial"), 10};
    // Header (the title, centred, its top 0.5 inch from the paper's top edge), footer
    // (centred) and page number (right-aligned, its bottom 0.75 inch from the paper's bottom
    // edge). Pages without decorations carry none of them.
    bool decorations = true;
    QString header = kPrintTitle;
    QString footer;
    QString pageNumberText = QStringLiteral("Page %d");
    qreal headerMargin = 0.5;
    qreal footerMargin = 0.75;
    QFont headerFont = [] {
        QFont f(QStringLiteral("Times New Roman"), 10);
        f.setBold(true);
        return f;
    }();
    QFont footerFont = [] {
        QFont f(QStringLiteral("Times New Roman"), 10);
        f.setItalic(true);
        return f;
    }();
};

// The page setup of the main window's printing: portrait, 1 inch margins, the fonts above.
PrintPageSetup standardPageSetup();
// The setup of "P&rint Selected Clips": the body from 1 inch left and top to 0.75 inch right
// and 1 inch bottom, no header or footer.
PrintPageSetup selectedClipsPageSetup();

// One print job on a paged device. Pages are numbered from 1 across everything painted
// through one painter.
class PagePainter {
public:
    // Starts the job; the painter's coordinates are the device's pixels from the paper's
    // top-left corner.
    PagePainter(QPagedPaintDevice& device, PrintPageSetup setup);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    bool isActive() const;
    int pageCount() const { return pages_; }
    qreal dpiX() const;
    qreal dpiY() const;

    // A copy of document laid out for the device's resolution and the body's width, broken
    // into pages; from kPagedPrintChars on, its plain text in the body font, laid out one
    // piece at a time as the pages fill.
    void printDocument(const QTextDocument& document);
    // Lines of text from (dpiX, dpiY) down, each four thirds of the font's height below the
    // one before; a line that would cross the bottom margin starts a new page.
    void printLines(const QStringList& lines, const QFont& font);
    // The picture stretched into the rectangle from (dpiX / 2, dpiY / 2), scaled from
    // screenDpi to the device's resolution.
    void printPicture(const QImage& picture, qreal screenDpi);
    // The picture unscaled with its top-left at (dpiX, dpiY), then the lines below it.
    void printPictureWithLines(const QImage& picture, const QStringList& lines, const QFont& font);

    // Ends the job; the destructor does it too.
    void finish();

private:
    void beginPage();
    void printPlainPages(const QTextDocument& document);
    void decorate();
    QRectF bodyRect() const;

    QPagedPaintDevice& device_;
    PrintPageSetup setup_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    bool pageOpen_ = false;
};

} // namespace scrapwell

namespace scrapwell {

// "P&rint Selected Clips" with comments: two empty lines, "Comments:", one empty line and the
// comment lines appended to document in font (no style, black).
void appendPrintedComments(QTextDocument& document, const QStringList& comments, const QFont& font);

} // namespace scrapwell
