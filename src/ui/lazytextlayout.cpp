#include "ui/lazytextlayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace scrapwell {

// The rows of a long block: each row's start in the block and its length, and the rows shaped
// so far.
struct LazyTextLayout::Rows : QTextBlockUserData {
    std::vector<std::pair<int, int>> spans;
    mutable std::unordered_map<int, std::unique_ptr<QTextLayout>> shaped;
};

namespace {

// Rows shaped and kept per long block: a few screens' worth.
constexpr std::size_t kKeptRows = 256;

// The selections of the painted range [from, from + length), relative to from.
QList<QTextLayout::FormatRange>
selectionsIn(const QAbstractTextDocumentLayout::PaintContext& context, int from, int length) {
    QList<QTextLayout::FormatRange> selections;
    for (const QAbstractTextDocumentLayout::Selection& s : context.selections) {
        const int start = s.cursor.selectionStart() - from;
        const int end = s.cursor.selectionEnd() - from;
        if (start >= end || end <= 0 || start >= length)
            continue;
        QTextLayout::FormatRange range;
        range.start = std::max(start, 0);
        range.length = std::min(end, length) - range.start;
        range.format = s.format;
        selections.append(range);
    }
    return selections;
}

} // namespace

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

const LazyTextLayout::Rows* LazyTextLayout::rowsOf(const QTextBlock& block) const {
    return dynamic_cast<const Rows*>(block.userData());
}

int LazyTextLayout::rowAt(const Rows& rows, int positionInBlock) const {
    const auto after = std::upper_bound(
        rows.spans.begin(), rows.spans.end(), positionInBlock,
        [](int position, const std::pair<int, int>& span) { return position < span.first; });
    return std::max(0, int(after - rows.spans.begin()) - 1);
}

QTextLayout* LazyTextLayout::rowLayout(const QTextBlock& block, int row) const {
    const Rows& rows = *rowsOf(block);
    if (auto it = rows.shaped.find(row); it != rows.shaped.end())
        return it->second.get();
    if (rows.shaped.size() >= kKeptRows)
        rows.shaped.clear();
    const auto [start, length] = rows.spans[std::size_t(row)];
    // The row's characters only: a copy of the block's text would be the whole long line.
    QTextCursor cursor(document());
    cursor.setPosition(block.position() + start);
    cursor.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
    auto layout = std::make_unique<QTextLayout>(cursor.selectedText(), document()->defaultFont());
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(1e7);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    if (line.naturalTextWidth() > width_) {
        width_ = line.naturalTextWidth();
        auto* self = const_cast<LazyTextLayout*>(this);
        emit self->documentSizeChanged(documentSize());
    }
    return rows.shaped.emplace(row, std::move(layout)).first->second.get();
}

int LazyTextLayout::shapedRows() const {
    int n = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (const Rows* rows = rowsOf(b))
            n += int(rows->shaped.size());
    return n;
}

void LazyTextLayout::layoutBlock(const QTextBlock& block) const {
    QTextLayout* layout = block.layout();
    if (layout->lineCount() > 0 || rowsOf(block))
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
        if (const Rows* rows = rowsOf(b)) {
            const int last = int(rows->spans.size()) - 1;
            const int cursorRow =
                context.cursorPosition >= position && context.cursorPosition < position + length
                    ? rowAt(*rows, context.cursorPosition - position)
                    : -1;
            for (int row = std::max(0, int((clip.top() - r.top()) / height));
                 row <= std::min(last, int((clip.bottom() - r.top()) / height)); ++row) {
                const auto [start, count] = rows->spans[std::size_t(row)];
                QTextLayout* layout = rowLayout(b, row);
                const QPointF at(r.left(), r.top() + row * height);
                layout->draw(painter, at, selectionsIn(context, position + start, count), clip);
                if (row == cursorRow)
                    layout->drawCursor(painter, at, context.cursorPosition - position - start,
                                       cursorWidth);
            }
            continue;
        }
        b.layout()->draw(painter, r.topLeft(), selectionsIn(context, position, length), clip);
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
    if (const Rows* rows = rowsOf(block)) {
        const int row = std::clamp(line - firstLineOf(block), 0, int(rows->spans.size()) - 1);
        const QTextLine textLine = rowLayout(block, row)->lineAt(0);
        const qreal x = point.x() - margin();
        if (accuracy == Qt::ExactHit && (x < 0 || x > textLine.naturalTextWidth()))
            return -1;
        return block.position() + rows->spans[std::size_t(row)].first + textLine.xToCursor(x);
    }
    layoutBlock(block);
    const QTextLine textLine = block.layout()->lineAt(line - firstLineOf(block));
    if (!textLine.isValid())
        return block.position();
    const qreal x = point.x() - margin();
    if (accuracy == Qt::ExactHit && (x < 0 || x > textLine.naturalTextWidth()))
        return -1;
    return block.position() + textLine.xToCursor(x);
}

QRectF LazyTextLayout::caretRect(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return QRectF();
    const int inBlock = position - block.position();
    const qreal height = lineHeight();
    int line = firstLineOf(block);
    qreal x = 0;
    if (const Rows* rows = rowsOf(block)) {
        const int row = rowAt(*rows, inBlock);
        line += row;
        x = rowLayout(block, row)
                ->lineAt(0)
                .cursorToX(inBlock - rows->spans[std::size_t(row)].first);
    } else {
        layoutBlock(block);
        const QTextLine textLine = block.layout()->lineForTextPosition(inBlock);
        if (textLine.isValid()) {
            line += textLine.lineNumber();
            x = textLine.cursorToX(inBlock);
        }
    }
    return QRectF(margin() + x, margin() + line * height, 1, height);
}

bool LazyTextLayout::inRows(int position) const {
    return rowsOf(document()->findBlock(position)) != nullptr;
}

int LazyTextLayout::positionAbove(int position) const {
    const QRectF caret = caretRect(position);
    return hitTest(QPointF(caret.left(), caret.center().y() - lineHeight()), Qt::FuzzyHit);
}

int LazyTextLayout::positionBelow(int position) const {
    const QRectF caret = caretRect(position);
    return hitTest(QPointF(caret.left(), caret.center().y() + lineHeight()), Qt::FuzzyHit);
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
        const QString text = block.text();
        if (text.size() < kRowBlockChars) {
            block.setUserData(nullptr);
            block.setLineCount(int(text.count(QChar::LineSeparator)) + 1);
        } else {
            // Each line in rows of at most kRowChars characters.
            auto rows = std::make_unique<Rows>();
            for (int start = 0;;) {
                int end = int(text.indexOf(QChar::LineSeparator, start));
                if (end < 0)
                    end = int(text.size());
                int from = start;
                do {
                    rows->spans.emplace_back(from, std::min(kRowChars, end - from));
                    from += kRowChars;
                } while (from < end);
                if (end == text.size())
                    break;
                start = end + 1;
            }
            block.setLineCount(int(rows->spans.size()));
            block.setUserData(rows.release());
        }
        if (block == last)
            break;
    }
    emit documentSizeChanged(documentSize());
    emit update(QRectF(0., -margin(), 1e9, 1e9));
}

} // namespace scrapwell
