// The page painter of every print path.

#include "output/pagepainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace scrapwell {

PrintPageSetup standardPageSetup() {
    return PrintPageSetup{};
}

PrintPageSetup selectedClipsPageSetup() {
    PrintPageSetup setup;
    setup.margins = QMarginsF(1, 1, 0.75, 1);
    setup.decorations = false;
    return setup;
}

// Zero device margins put (0, 0) at the paper's corner, and bodyRect applies the body margins
// itself. If begin fails, isActive stays false and every print method returns without painting.
PagePainter::PagePainter(QPagedPaintDevice& device, PrintPageSetup setup)
    : device_(device), setup_(std::move(setup)) {
    // The orientation stays as the page setup left it (portrait unless the user changed it).
    // The painter's origin is the paper's corner: the margins are ours to keep.
    device_.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    painter_ = std::make_unique<QPainter>();
    painter_->begin(&device_);
}

// finish checks isActive, so a call after an explicit finish does nothing.
PagePainter::~PagePainter() {
    finish();
}

bool PagePainter::isActive() const {
    return painter_ && painter_->isActive();
}

// Inches are turned into device pixels through the logical resolution.
qreal PagePainter::dpiX() const {
    return device_.logicalDpiX();
}

qreal PagePainter::dpiY() const {
    return device_.logicalDpiY();
}

void PagePainter::finish() {
    if (painter_ && painter_->isActive())
        painter_->end();
}

// For example, at 600 dpi a 5100-pixel-wide page (8.5 inches) with 1-inch side margins has its
// body at x = 600 and a width of 5100 - 1200 = 3900.
QRectF PagePainter::bodyRect() const {
    const QMarginsF& m = setup_.margins;
    return QRectF(m.left() * dpiX(), m.top() * dpiY(),
                  device_.width() - (m.left() + m.right()) * dpiX(),
                  device_.height() - (m.top() + m.bottom()) * dpiY());
}

// The device already has the first page open when painting begins, so newPage is called only from
// the second page on. pages_ is incremented before decorate so the page number is current.
void PagePainter::beginPage() {
    if (pages_ > 0)
        device_.newPage();
    ++pages_;
    decorate();
}

// The footer font and rectangle are set even when the footer is empty, because the page number
// uses the same row. The number is right-aligned to the body's right edge, and "%d" is replaced by
// the page count, so the third page shows "Page 3".
void PagePainter::decorate() {
    if (!setup_.decorations)
        return;
    QPainter& p = *painter_;
    p.save();
    p.setPen(Qt::black);
    const qreal width = device_.width();
    const qreal height = device_.height();
    if (!setup_.header.isEmpty()) {
        p.setFont(setup_.headerFont);
        const QFontMetricsF fm(setup_.headerFont, &device_);
        p.drawText(QRectF(0, setup_.headerMargin * dpiY(), width, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, setup_.header);
    }
    p.setFont(setup_.footerFont);
    const QFontMetricsF fm(setup_.footerFont, &device_);
    const QRectF footer(0, height - setup_.footerMargin * dpiY() - fm.height(), width, fm.height());
    if (!setup_.footer.isEmpty())
        p.drawText(footer, Qt::AlignHCenter | Qt::AlignBottom, setup_.footer);
    if (!setup_.pageNumberText.isEmpty()) {
        const QRectF body = bodyRect();
        QString number = setup_.pageNumberText;
        number.replace(QStringLiteral("%d"), QString::number(pages_));
        p.drawText(QRectF(body.left(), footer.top(), body.width(), footer.height()),
                   Qt::AlignRight | Qt::AlignBottom, number);
    }
    p.restore();
}

// The clone takes the body font, measures against the device's resolution, has no document margin
// (bodyRect supplies the margins) and has a page size equal to the body. pageCount then gives the
// number of body-sized pages.
void PagePainter::printDocument(const QTextDocument& document) {
    if (!isActive())
        return;
    if (document.characterCount() >= kPagedPrintChars) {
        printPlainPages(document);
        return;
    }
    std::unique_ptr<QTextDocument> doc(document.clone());
    doc->setDefaultFont(setup_.bodyFont);
    doc->documentLayout()->setPaintDevice(&device_);
    doc->setDocumentMargin(0);
    const QRectF body = bodyRect();
    doc->setPageSize(body.size());
    const int pages = doc->pageCount();
    for (int i = 0; i < pages; ++i) {
        beginPage();
        QPainter& p = *painter_;
        p.save();
        // Page i holds document y from i times the body height. Shifting up by that amount puts it
        // at the body's top. For example, with a body height of 8000, page 2 (i = 1) maps document
        // y 8000 to body.top().
        p.translate(body.left(), body.top() - i * body.height());
        const QRectF page(0, i * body.height(), body.width(), body.height());
        p.setClipRect(page);
        // A line that only touches the page's edge belongs to the neighbouring page: drawn
        // clipped here it would still be in the file's text.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = page.adjusted(0, 1, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&p, context);
        p.restore();
    }
}

void PagePainter::printPlainPages(const QTextDocument& document) {
    // A piece is laid out on its own: a line of it, or a share of a very long line, cut after
    // a space where one is near.
    constexpr qsizetype kPieceChars = 16 * 1024;
    const QRectF body = bodyRect();
    QTextOption option = document.defaultTextOption();
    // NoWrap and ManualWrap are replaced so that long lines wrap at the body's width.
    if (option.wrapMode() == QTextOption::NoWrap || option.wrapMode() == QTextOption::ManualWrap)
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPainter& p = *painter_;
    p.setPen(Qt::black);
    qreal y = 0;
    // Pages already printed through this painter are counted, so the first line of this document
    // always starts a new page.
    const int firstPage = pages_ + 1;
    const auto printPiece = [&](const QString& piece) {
        QTextLayout layout(piece, setup_.bodyFont, &device_);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(body.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // A new page starts only if something is already on this page (y > 0). A line taller
            // than the body is therefore printed alone on its page rather than forcing page after
            // page.
            if (pages_ < firstPage || (y + line.height() > body.height() && y > 0)) {
                beginPage();
                p.setPen(Qt::black);
                y = 0;
            }
            // Subtracting line.y() cancels the line's position inside its own piece, placing it at
            // the running y.
            line.draw(&p, QPointF(body.left(), body.top() + y - line.y()));
            y += line.height();
        }
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype start = 0;;) {
            // QTextBlock::text holds soft line breaks as QChar::LineSeparator, and each segment
            // between them becomes its own piece. next skips the separator.
            qsizetype end = text.indexOf(QChar::LineSeparator, start);
            if (end < 0)
                end = text.size();
            qsizetype next = end + 1;
            // A segment longer than 16384 characters is cut at 16384, or just after the last space
            // within the 1023 characters before that cut. For example, with start 0 and the last
            // such space at 16000, end and next are both 16001, so no character is skipped.
            if (end - start > kPieceChars) {
                end = start + kPieceChars;
                const qsizetype space = text.lastIndexOf(QLatin1Char(' '), end - 1);
                if (space > end - 1024)
                    end = space + 1;
                next = end;
            }
            printPiece(text.mid(start, end - start));
            // A block ending in a separator first prints the text before it, then a final empty
            // piece, and only then stops.
            if (end == text.size())
                break;
            start = next;
        }
    }
    // An empty document still prints its page.
    if (pages_ < firstPage)
        beginPage();
}

// Lines start one inch from the paper's left and top edges, not at the setup margins, but the
// bottom limit uses the setup's bottom margin. The y > dpiY() check lets a line print even when it
// alone does not fit below the top.
void PagePainter::printLines(const QStringList& lines, const QFont& font) {
    if (!isActive())
        return;
    beginPage();
    const QFontMetricsF fm(font, &device_);
    // For example, a font height of 120 pixels gives a step of 160 pixels.
    const qreal step = fm.height() * 4 / 3;
    const qreal bottom = device_.height() - setup_.margins.bottom() * dpiY();
    qreal y = dpiY();
    for (const QString& line : lines) {
        if (y + fm.height() > bottom && y > dpiY()) {
            beginPage();
            y = dpiY();
        }
        painter_->setFont(font);
        painter_->setPen(Qt::black);
        // drawText takes a baseline, so the font's ascent is added to the line's top.
        painter_->drawText(QPointF(dpiX(), y + fm.ascent()), line);
        y += step;
    }
}

// For example, an 800-pixel-wide picture at a screenDpi of 96 printed at 600 dpi becomes 5000
// device pixels wide. It is placed half an inch from the paper's corner, regardless of the
// margins.
void PagePainter::printPicture(const QImage& picture, qreal screenDpi) {
    if (!isActive())
        return;
    beginPage();
    const QRectF target(dpiX() / 2, dpiY() / 2, picture.width() * dpiX() / screenDpi,
                        picture.height() * dpiY() / screenDpi);
    painter_->drawImage(target, picture);
}

void PagePainter::printPictureWithLines(const QImage& picture, const QStringList& lines,
                                        const QFont& font) {
    if (!isActive())
        return;
    beginPage();
    painter_->drawImage(QPointF(dpiX(), dpiY()), picture);
    const QFontMetricsF fm(font, &device_);
    const qreal step = fm.height() * 4 / 3;
    // The lines begin 30 device pixels below the picture's bottom edge, and no new page is started
    // for them.
    qreal y = dpiY() + picture.height() + 30;
    painter_->setFont(font);
    painter_->setPen(Qt::black);
    for (const QString& line : lines) {
        painter_->drawText(QPointF(dpiX(), y + fm.ascent()), line);
        y += step;
    }
}

} // namespace scrapwell

namespace scrapwell {

// The cursor is moved to the end, so the comments follow the existing content. The format, with
// every font property taken from font and a black foreground, applies only to the inserted text.
void appendPrintedComments(QTextDocument& document, const QStringList& comments,
                           const QFont& font) {
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(Qt::black);
    cursor.insertText(QStringLiteral("\n\nComments:\n\n") + comments.join(QLatin1Char('\n')),
                      format);
}

} // namespace scrapwell
