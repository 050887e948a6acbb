#include "ui/lazytextlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace scrapwell {

QString lazyDocumentText(QString text, int linesPerBlock) {
    QChar* p = text.data();
    const qsizetype n = text.size();
    int line = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] == u'\n' && ++line % linesPerBlock != 0)
            p[i] = QChar::LineSeparator;
    return text;
}

LazyTextLayout::LazyTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

qreal LazyTextLayout::lineHeight() const {
    return std::ceil(QFontMetricsF(document()->defaultFont()).lineSpacing());
}

qreal LazyTextLayout::margin() const {
    return document()->documentMargin();
}

// The document keeps each block's line count and their running sum.
int LazyTextLayout::totalLines() const {
    const QTextBlock last = document()->lastBlock();
    return last.firstLineNumber() + std::max(1, last.lineCount());
}

int LazyTextLayout::firstLineOf(const QTextBlock& block) const {
    return block.firstLineNumber();
}

QTextBlock LazyTextLayout::blockAtLine(int line) const {
    const QTextBlock block = document()->findBlockByLineNumber(line);
    return block.isValid() ? block : document()->lastBlock();
}

void LazyTextLayout::layoutBlock(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (layout->lineCount() > 0)
        return;
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    const qreal height = lineHeight();
    qreal widest = 0;
    int lines = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(1e7);
        // Every line the same height: positions stay what the line count says.
        line.setPosition(QPointF(0, lines * height));
        widest = std::max(widest, line.naturalTextWidth());
        ++lines;
    }
    layout->endLayout();
    if (widest > width_) {
        width_ = widest;
        auto* self = const_cast<LazyTextLayout*>(this);
        emit self->documentSizeChanged(documentSize());
    }
}

int LazyTextLayout::laidOutBlocks() const {
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        n += b.layout() && b.layout()->lineCount() > 0 ? 1 : 0;
    return n;
}

QSizeF LazyTextLayout::documentSize() const {
    return QSizeF(width_ + 2 * margin() + 1, totalLines() * lineHeight() + 2 * margin());
}

QRectF LazyTextLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame())
        return QRectF();
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF LazyTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid())
        return QRectF();
    // The editor asks for the caret's line right after: the block must have its lines.
    layoutBlock(block);
    const qreal height = lineHeight();
    return QRectF(margin(), margin() + firstLineOf(block) * height, width_ + 1,
                  std::max(1, block.lineCount()) * height);
}

void LazyTextLayout::draw(QPainter* painter, const PaintContext& context) {
    const qreal height = lineHeight();
    const QRectF clip =
        context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int first = std::max(0, int((clip.top() - margin()) / height));
    painter->setPen(context.palette.color(QPalette::Text));
    const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
    for (QTextBlock b = blockAtLine(first); b.isValid(); b = b.next()) {
        const QRectF r = blockBoundingRect(b);
        if (r.top() > clip.bottom())
            break;
        const int position = b.position();
        const int length = b.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& s : context.selections) {
            const int start = s.cursor.selectionStart() - position;
            const int end = s.cursor.selectionEnd() - position;
            if (start >= end || end <= 0 || start >= length)
                continue;
            QTextLayout::FormatRange range;
            range.start = std::max(start, 0);
            range.length = std::min(end, length) - range.start;
            range.format = s.format;
            selections.append(range);
        }
        b.layout()->draw(painter, r.topLeft(), selections, clip);
        if (context.cursorPosition >= position && context.cursorPosition < position + length)
            b.layout()->drawCursor(painter, r.topLeft(), context.cursorPosition - position,
                                   cursorWidth);
    }
}

int LazyTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const qreal height = lineHeight();
    const int lines = totalLines();
    const int line = int(std::floor((point.y() - margin()) / height));
    if (accuracy == Qt::ExactHit && (line < 0 || line >= lines))
        return -1;
    if (line < 0)
        return 0;
    if (line >= lines)
        return document()->characterCount() - 1;
    const QTextBlock block = blockAtLine(line);
    layoutBlock(block);
    const QTextLine textLine = block.layout()->lineAt(line - firstLineOf(block));
    if (!textLine.isValid())
        return block.position();
    const qreal x = point.x() - margin();
    if (accuracy == Qt::ExactHit && (x < 0 || x > textLine.naturalTextWidth()))
        return -1;
    return block.position() + textLine.xToCursor(x);
}

void LazyTextLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    Q_UNUSED(charsRemoved);
    QTextDocument* doc = document();
    if (from == 0 && charsAdded >= doc->characterCount() - 1)
        width_ = 0; // the whole text is new
    QTextBlock block = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsAdded));
    for (; block.isValid(); block = block.next()) {
        block.clearLayout();
        block.setLineCount(int(block.text().count(QChar::LineSeparator)) + 1);
        if (block == last)
            break;
    }
    emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -margin(), 1e9, 1e9));
}

} // namespace scrapwell
