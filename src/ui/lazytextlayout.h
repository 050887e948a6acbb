#pragma once
// The clip editor's layout for large plain texts. The default layout of a QTextEdit shapes
// every line of the document, which for a text of a few hundred thousand lines keeps the GUI
// thread busy for seconds. This one never wraps and gives every line the same height, so
// where a line is follows from counting lines: only the blocks that are painted, hit or
// asked for are shaped, each when first needed.
//
// The text goes in as blocks of many lines joined by line separators (see lazyDocumentText),
// which keeps the document's bookkeeping to one block per group of lines; the editor's plain
// text, find, copy and edits see the line separators as line ends.
//
// A block longer than kRowBlockChars is not shaped as a whole (that costs about half a second
// per megabyte, all of it on the first line asked for): each of its lines is shown in rows of
// at most kRowChars characters, and only the rows painted or hit are shaped. The text stays
// as it is; the rows are the display's only.

#include <QAbstractTextDocumentLayout>
#include <QString>

class QTextDocument;

namespace scrapwell {

// Stored text whose layout by the default layout would cost the GUI thread more than a
// fraction of a second: from this size on the editor lays it out lazily.
inline constexpr qsizetype kLazyLayoutBytes = 256 * 1024;
// Blocks from this length on are shown in rows of at most kRowChars characters.
inline constexpr int kRowBlockChars = 16 * 1024;
inline constexpr int kRowChars = 1024;

// The text with all but every linesPerBlock-th line end turned into a line separator.
QString lazyDocumentText(QString text, int linesPerBlock = 64);

class LazyTextLayout : public QAbstractTextDocumentLayout {
public:
    explicit LazyTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Blocks shaped so far (for tests and benchmarks).
    int laidOutBlocks() const;
    // Rows of long blocks shaped and kept (for tests and benchmarks).
    int shapedRows() const;

    // Where the caret at position is drawn. The editor's own caret rectangle knows no rows:
    // inRows tells where it is wrong.
    QRectF caretRect(int position) const;
    bool inRows(int position) const;
    // The position a row up or down from position, at the caret's x.
    int positionAbove(int position) const;
    int positionBelow(int position) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    qreal lineHeight() const;
    qreal margin() const;
    void layoutBlock(const QTextBlock& block) const;
    int firstLineOf(const QTextBlock& block) const;
    QTextBlock blockAtLine(int line) const;
    int totalLines() const;
    struct Rows;
    const Rows* rowsOf(const QTextBlock& block) const;
    QTextLayout* rowLayout(const QTextBlock& block, int row) const;
    int rowAt(const Rows& rows, int positionInBlock) const;

    // The widest line shaped so far: the width grows as the text is scrolled through.
    mutable qreal width_ = 0;
};

} // namespace scrapwell
