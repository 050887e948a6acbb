/*
 * Turns a QTextDocument into RTF bytes. RtfWriter walks the root frame once and writes paragraphs,
 * tables, links and pictures into body_, filling the font and colour tables as formats are met.
 * run then writes the header with those tables before the body, so the body must be finished
 * before the header is built. Character formatting is written only as changes from the last
 * written state, and paragraph properties only when they change or a table forces a fresh \pard.
 * writePlainTextRtf writes the same shape straight from plain text, without a document.
 */
#include "content/rtfwriter.h"

#include "content/cellborders.h"
#include "content/rtfreader.h"
#include "store/encoding.h"

#include <QBuffer>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace scrapwell {

namespace {

// Text width of a letter page with one-inch margins, for tables without a fixed width.
constexpr int kDefaultTableTwips = 9360;

// Pixels to twips, rounded to the nearest integer with halves away from zero.
int twips(qreal px) {
    return int(std::lround(px * kTwipsPerPixel));
}

// Literal text with RTF escapes; delimit says whether a control word needs ending first.
void appendEscaped(QByteArray& out, QStringView s, bool& delimit) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Escaped through a buffer: long texts are written here, byte by byte appends are slow.
    constexpr qsizetype kChars = 2048;
    constexpr qsizetype kMaxPerChar = 10; // " " or "\u-32768?"
    char buf[kChars * kMaxPerChar];
    // Works in slices of 2048 units; a surrogate pair split between slices still comes out right,
    // because each unit is escaped on its own.
    for (qsizetype from = 0; from < s.size(); from += kChars) {
        const QStringView part = s.sliced(from, std::min(kChars, s.size() - from));
        char* o = buf;
        for (QChar qc : part) {
            const char16_t c = qc.unicode();
            if (c >= 0x20 && c < 0x7F) {
                // A control word written just before would swallow a following letter or digit, so
                // a space ends it first: after "\tab", "x" becomes " x".
                if (delimit) {
                    *o++ = ' ';
                    delimit = false;
                }
                if (c == u'\\' || c == u'{' || c == u'}')
                    *o++ = '\\';
                *o++ = char(c);
                continue;
            }
            // Tab and line separator become control words, so the next literal character needs a
            // delimiter.
            if (c == u'\t') {
                o = std::copy_n("\\tab", 4, o);
                delimit = true;
                continue;
            }
            if (c == QChar::LineSeparator) {
                o = std::copy_n("\\line", 5, o);
                delimit = true;
                continue;
            }
            // Other control characters below 0x20, LF and CR among them, are dropped.
            if (c < 0x20)
                continue; // no control characters in running text
            if (const int b = encoding::unicodeToWindows1252(c); b >= 0) {
                *o++ = '\\';
                *o++ = '\'';
                *o++ = kHex[(b >> 4) & 0xF];
                *o++ = kHex[b & 0xF];
            } else {
                *o++ = '\\';
                *o++ = 'u';
                // At most 6 characters: "-32768".
                o = std::to_chars(o, o + 6, int(int16_t(c))).ptr;
                *o++ = '?';
            }
            // Both escapes end on their own (two hex digits, or the '?'), so no delimiter is
            // pending.
            delimit = false;
        }
        out.append(buf, o - buf);
    }
}

// Character formatting as RTF expresses it; the defaults match the reader's state before any
// control word, with 24 half-points being 12 pt.
struct CharState {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0; // 0 baseline, 1 superscript, 2 subscript
    // Indexes into \colortbl; 0 is its empty first entry, the automatic colour.
    int color = 0;
    int highlight = 0;
};

// Writes one document in one go: body_ and the tables grow with every call, so run is meant to be
// called once per writer.
class RtfWriter {
public:
    RtfWriter(const QTextDocument& doc, bool lastEmptyParagraph)
        : doc_(doc), lastEmptyParagraph_(lastEmptyParagraph) {}

    QByteArray run() {
        // The body comes first because it fills fonts_ and colors_, which the header lists.
        writeFrame(doc_.rootFrame());
        // \deff0 needs an \f0 even for a document with no text.
        if (fonts_.empty())
            fontIndex(doc_.defaultFont());

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset0 ";
            QString name = fonts_[i];
            // ';' ends a font table entry, so it cannot stay in a name.
            name.remove(u';');
            out += escaped(name);
            out += ";}";
        }
        // The table opens with an empty entry, the automatic colour, which is why colorIndex
        // counts from 1.
        out += "}\r\n{\\colortbl ;";
        for (QRgb c : colors_) {
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" +
                   QByteArray::number(qGreen(c)) + "\\blue" + QByteArray::number(qBlue(c)) + ';';
        }
        out += "}\r\n\\viewkind4\\uc1";
        out += body_;
        out += "}\r\n";
        return out;
    }

private:
    // --- output primitives -------------------------------------------------------------

    void word(const char* w, qsizetype n = INT_MIN) {
        // INT_MIN marks a word without a parameter. Any word leaves delimit_ set so the next
        // literal text is separated from it.
        body_ += '\\';
        body_ += w;
        if (n != INT_MIN)
            body_ += QByteArray::number(n);
        delimit_ = true;
    }
    // Only for output that ends in a brace or other delimiter, after which text may follow
    // directly.
    void raw(const char* s) {
        body_ += s;
        delimit_ = false;
    }
    // CR LF ends a control word too, so no space is needed after it.
    void newline() {
        body_ += "\r\n";
        delimit_ = false;
    }

    // Font names are escaped apart from the body; the caller writes a space before the name.
    static QByteArray escaped(QStringView s) {
        QByteArray out;
        bool delimit = false;
        appendEscaped(out, s, delimit);
        return out;
    }

    void text(QStringView s) { appendEscaped(body_, s, delimit_); }

    // --- tables of fonts and colours --------------------------------------------------

    int fontIndex(const QFont& f) {
        // Fonts are told apart by family name only, in a linear search; the position in fonts_ is
        // the \fN index. An empty family falls back to the family the system resolves for the
        // font.
        QString name = f.family();
        if (name.isEmpty())
            name = QFontInfo(f).family();
        auto it = std::find(fonts_.begin(), fonts_.end(), name);
        if (it != fonts_.end())
            return int(it - fonts_.begin());
        fonts_.push_back(name);
        return int(fonts_.size() - 1);
    }

    int colorIndex(const QColor& c) {
        // Alpha is dropped; two colours that differ only in alpha share one entry. The first new
        // colour gets 1, and the same RGB asked again returns 1 as well.
        QRgb rgb = c.rgb() & 0xFFFFFF;
        auto it = std::find(colors_.begin(), colors_.end(), rgb);
        if (it != colors_.end())
            return int(it - colors_.begin()) + 1;
        colors_.push_back(rgb);
        return int(colors_.size());
    }

    // --- character formatting ---------------------------------------------------------

    CharState stateOf(const QTextCharFormat& fmt) {
        // Properties the format leaves unset take the document's default font.
        QFont f = fmt.font().resolve(doc_.defaultFont());
        CharState s;
        s.font = fontIndex(f);
        qreal pt = f.pointSizeF();
        // A pixel-sized font becomes points at 0.75 points a pixel: 16 px gives 12 pt, written as
        // \fs24.
        if (pt <= 0 && f.pixelSize() > 0)
            pt = f.pixelSize() * 0.75;
        if (pt <= 0)
            pt = 12;
        // Half-points, at least 1: 10.5 pt becomes 21.
        s.halfPoints = std::max(1, int(std::lround(pt * 2)));
        s.bold = f.bold();
        s.italic = f.italic();
        s.underline = fmt.underlineStyle() != QTextCharFormat::NoUnderline || f.underline();
        s.strike = f.strikeOut();
        switch (fmt.verticalAlignment()) {
        case QTextCharFormat::AlignSuperScript:
            s.vertical = 1;
            break;
        case QTextCharFormat::AlignSubScript:
            s.vertical = 2;
            break;
        default:
            s.vertical = 0;
        }
        // Only an explicit brush sets a colour; otherwise the index stays 0, the automatic colour.
        if (fmt.hasProperty(QTextFormat::ForegroundBrush) &&
            fmt.foreground().style() != Qt::NoBrush)
            s.color = colorIndex(fmt.foreground().color());
        if (fmt.hasProperty(QTextFormat::BackgroundBrush) &&
            fmt.background().style() != Qt::NoBrush)
            s.highlight = colorIndex(fmt.background().color());
        return s;
    }

    // Emits the control words that turn the current state into s.
    void applyState(const CharState& s) {
        // Compares with the last written state in the order cf, highlight, b, i, ul, strike,
        // super/sub, f, fs. The first call writes font and size always, so a plain 12 pt first run
        // in font 0 gives "\f0\fs24", and a bold one "\b\f0\fs24".
        CharState& c = state_;
        bool all = !stateWritten_;
        // On the first write the colour is given only when it is not automatic; later every change
        // is written, \cf0 included.
        if (all || s.color != c.color)
            if (s.color != 0 || !all)
                word("cf", s.color);
        if (s.highlight != c.highlight)
            word("highlight", s.highlight);
        if (s.bold != c.bold)
            s.bold ? word("b") : word("b", 0);
        if (s.italic != c.italic)
            s.italic ? word("i") : word("i", 0);
        if (s.underline != c.underline)
            s.underline ? word("ul") : word("ulnone");
        if (s.strike != c.strike)
            s.strike ? word("strike") : word("strike", 0);
        if (s.vertical != c.vertical)
            word(s.vertical == 1 ? "super" : s.vertical == 2 ? "sub" : "nosupersub");
        if (all || s.font != c.font)
            word("f", s.font);
        if (all || s.halfPoints != c.halfPoints)
            word("fs", s.halfPoints);
        c = s;
        stateWritten_ = true;
    }

    // --- paragraphs ---------------------------------------------------------------------

    QByteArray paragraphProps(const QTextBlock& block, bool inTable) {
        // Builds the whole property string from \pard, so writeBlock can compare it with the
        // previous paragraph's and skip it when equal. Zero values are left out because \pard
        // resets them.
        QTextBlockFormat bf = block.blockFormat();
        QByteArray p = "\\pard";
        if (inTable)
            p += "\\intbl";
        // Indent levels of the block and of its list are converted with the document's indent
        // width and added to the left margin.
        qreal left = bf.leftMargin() + bf.indent() * doc_.indentWidth();
        qreal first = bf.textIndent();
        if (QTextList* list = block.textList()) {
            left += list->format().indent() * doc_.indentWidth();
        }
        auto num = [&p](const char* w, qsizetype v) {
            p += '\\';
            p += w;
            p += QByteArray::number(v);
        };
        if (int v = twips(first))
            num("fi", v);
        if (int v = twips(left))
            num("li", v);
        if (int v = twips(bf.rightMargin()))
            num("ri", v);
        if (int v = twips(bf.topMargin()))
            num("sb", v);
        if (int v = twips(bf.bottomMargin()))
            num("sa", v);
        switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // \sl with \slmult1 counts 240 as single spacing, so percent times 2.4: 150% gives
            // \sl360\slmult1. 100% is the default and is not written.
            if (bf.lineHeight() != 100 && bf.lineHeight() > 0) {
                num("sl", std::lround(bf.lineHeight() * 2.4));
                p += "\\slmult1";
            }
            break;
        case QTextBlockFormat::FixedHeight:
            // A negative \sl asks for exactly that height, a positive one with \slmult0 for at
            // least it.
            num("sl", -twips(bf.lineHeight()));
            p += "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            num("sl", twips(bf.lineHeight()));
            p += "\\slmult0";
            break;
        default:
            break;
        }
        for (const QTextOption::Tab& tab : bf.tabPositions()) {
            // A tab's kind word comes before its \tx; a left tab is a bare \tx.
            if (tab.type == QTextOption::RightTab)
                p += "\\tqr";
            else if (tab.type == QTextOption::CenterTab)
                p += "\\tqc";
            else if (tab.type == QTextOption::DelimiterTab)
                p += "\\tqdec";
            num("tx", twips(tab.position));
        }
        // Left is what \pard leaves, so only centre, justify and right are written.
        Qt::Alignment a = visualAlignment(bf);
        if (a & Qt::AlignHCenter)
            p += "\\qc";
        else if (a & Qt::AlignJustify)
            p += "\\qj";
        else if (a & Qt::AlignRight)
            p += "\\qr";
        return p;
    }

    // Turns a logical alignment into a visual one: an absolute alignment loses that flag, and
    // trailing alone becomes right in a left-to-right paragraph and left in a right-to-left one.
    static Qt::Alignment visualAlignment(const QTextBlockFormat& bf) {
        Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        bool rtl = bf.layoutDirection() == Qt::RightToLeft;
        if (a & Qt::AlignAbsolute)
            return a & ~Qt::AlignAbsolute;
        if ((a & Qt::AlignTrailing) == Qt::AlignTrailing && !(a & Qt::AlignLeading))
            return rtl ? Qt::AlignLeft : Qt::AlignRight;
        return a;
    }

    void writeBlock(const QTextBlock& block, bool inTable, bool cellEnd) {
        QByteArray props = paragraphProps(block, inTable);
        // forcePard_ makes the first paragraph, each cell's first paragraph and the one after a
        // table restate their properties even when the string is unchanged.
        if (props != lastParagraph_ || forcePard_) {
            body_ += props;
            delimit_ = true;
            lastParagraph_ = props;
            forcePard_ = false;
        }
        // An empty block has no fragments, so its own character format is applied to keep the size
        // of the empty line.
        if (block.length() <= 1)
            applyState(stateOf(block.charFormat()));

        // Adjacent fragments with the same href share one field; outside is the state the reader
        // returns to when the field's group closes.
        QString href;
        CharState outside;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            QTextCharFormat fmt = frag.charFormat();
            QString fragHref = fmt.isAnchor() ? fmt.anchorHref() : QString();
            if (fragHref != href) {
                if (!href.isEmpty())
                    closeLink(outside);
                href = fragHref;
                if (!href.isEmpty()) {
                    // The state outside the link group must be one the reader knows too.
                    if (!stateWritten_)
                        applyState(stateOf(fmt));
                    outside = openLink(href);
                }
            }
            // Each object replacement character in an image fragment stands for one picture.
            if (fmt.isImageFormat()) {
                for (QChar c : frag.text()) {
                    if (c == QChar::ObjectReplacementCharacter)
                        writeImage(fmt.toImageFormat());
                }
                continue;
            }
            applyState(stateOf(fmt));
            text(frag.text());
        }
        if (!href.isEmpty())
            closeLink(outside);
        // The last block of a cell ends with \cell instead of \par; inside tables no line break
        // follows.
        word(cellEnd ? "cell" : "par");
        if (!inTable)
            newline();
    }

    // Quotes in the URL become %22 so they cannot end the quoted HYPERLINK argument. The link text
    // goes into the result group left open here, and the state at the opening is returned so
    // closeLink can restore it.
    CharState openLink(const QString& href) {
        CharState saved = state_;
        QString url = href;
        url.replace(u'"', QLatin1String("%22"));
        raw("{\\field{\\*\\fldinst{HYPERLINK \"");
        text(url);
        raw("\"}}{\\fldrslt{");
        return saved;
    }

    void closeLink(const CharState& outside) {
        // Closes the text group, \fldrslt and \field. Formatting set inside is undone by the
        // reader, so state_ goes back to the saved state and the next applyState writes changes
        // against it.
        raw("}}}");
        state_ = outside;
    }

    // --- images -------------------------------------------------------------------------

    void writeImage(const QTextImageFormat& fmt) {
        // PNG and JPEG bytes are kept as they came; bytes of any other format are cleared and the
        // decoded image is written as PNG. A resource that does not decode to an image is skipped.
        QVariant v = doc_.resource(QTextDocument::ImageResource, QUrl(fmt.name()));
        QByteArray data;
        QImage image;
        const char* blip = "pngblip";
        if (v.typeId() == QMetaType::QByteArray) {
            data = v.toByteArray();
            image.loadFromData(data);
            if (data.startsWith("\x89PNG")) {
                // keep the encoded picture as it came
            } else if (data.startsWith("\xFF\xD8")) {
                blip = "jpegblip";
            } else {
                data.clear();
            }
        } else if (v.typeId() == QMetaType::QImage) {
            image = v.value<QImage>();
        } else if (v.typeId() == QMetaType::QPixmap) {
            image = v.value<QPixmap>().toImage();
        }
        if (image.isNull())
            return;
        if (data.isEmpty()) {
            QBuffer buf(&data);
            buf.open(QIODevice::WriteOnly);
            image.save(&buf, "PNG");
        }
        // A missing display dimension follows the image's aspect: width 200 for a 400×300 image
        // gives height 150. The std::max guards against a zero-sized image.
        qreal w = fmt.width() > 0 ? fmt.width() : 0;
        qreal h = fmt.height() > 0 ? fmt.height() : 0;
        if (w <= 0 && h <= 0) {
            w = image.width();
            h = image.height();
        } else if (w <= 0) {
            w = h * image.width() / std::max(1, image.height());
        } else if (h <= 0) {
            h = w * image.height() / std::max(1, image.width());
        }
        raw("{\\pict");
        word(blip);
        word("picw", image.width());
        word("pich", image.height());
        word("picwgoal", twips(w));
        word("pichgoal", twips(h));
        newline();
        // Picture data is hex, 128 digits (64 bytes) to a line.
        QByteArray hex = data.toHex();
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            body_ += hex.mid(i, 128);
            newline();
        }
        raw("}");
    }

    // --- frames and tables --------------------------------------------------------------

    void writeFrame(QTextFrame* frame, bool inTable = false) {
        // Tables become RTF tables; other frames are walked into for their blocks.
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child); table && !inTable)
                    writeTable(table);
                else
                    writeFrame(child, inTable);
            } else if (QTextBlock b = it.currentBlock(); b.isValid()) {
                // At the root, the empty paragraph put before a leading table and a dropped
                // trailing empty paragraph are not written.
                if (frame == doc_.rootFrame() && (isTableLeadBlock(b) || leftOut(b)))
                    continue;
                writeBlock(b, inTable, false);
            }
        }
    }

    // The last paragraph when it is empty only ends the text's final line.
    bool leftOut(const QTextBlock& b) const {
        // Drops the trailing empty paragraph only when the writer was asked to, and never when it
        // is the document's only block.
        return !lastEmptyParagraph_ && b.length() == 1 && b == doc_.lastBlock() &&
               b != doc_.firstBlock();
    }

    // Returns each column's right edge in twips from the table's left, as \cellx needs. Fixed
    // widths are kept, percentages taken of the total, and the remaining columns share what is
    // left equally, at least 360 twips each: three columns of 9360 with the first at 50% give
    // edges 4680, 7020 and 9360.
    std::vector<int> columnEdges(QTextTable* table) {
        QTextTableFormat tf = table->format();
        int cols = table->columns();
        int total = kDefaultTableTwips;
        if (tf.width().type() == QTextLength::FixedLength && tf.width().rawValue() > 0)
            total = twips(tf.width().rawValue());
        QList<QTextLength> cons = tf.columnWidthConstraints();
        std::vector<int> widths(cols, -1);
        int used = 0, open = 0;
        for (int c = 0; c < cols; ++c) {
            if (c < cons.size() && cons[c].type() == QTextLength::FixedLength)
                widths[c] = twips(cons[c].rawValue());
            else if (c < cons.size() && cons[c].type() == QTextLength::PercentageLength)
                widths[c] = int(std::lround(total * cons[c].rawValue() / 100.0));
            if (widths[c] >= 0)
                used += widths[c];
            else
                ++open;
        }
        int share = open ? std::max(360, (total - used) / open) : 0;
        std::vector<int> edges(cols);
        int x = 0;
        for (int c = 0; c < cols; ++c) {
            // A fixed width of 0 counts as 1 twip, so the edges keep growing.
            x += widths[c] >= 0 ? std::max(1, widths[c]) : share;
            edges[c] = x;
        }
        return edges;
    }

    // A cell's own borders side by side; a cell without any takes the table's border.
    void writeCellBorders(const QTextTableCellFormat& cf, const QTextTableFormat& tf) {
        // Width, style and brush are read per side, with a side's style falling back to the
        // table's border style. Border widths are clamped to 1 to 75 twips.
        const bool own = std::any_of(kCellSides.begin(), kCellSides.end(),
                                     [&](const CellSide& p) { return cf.hasProperty(p.width); });
        if (!own) {
            if (tf.border() <= 0 || tf.borderStyle() == QTextFrameFormat::BorderStyle_None)
                return;
            for (const CellSide& p : kCellSides) {
                word(p.rtf);
                word("brdrw", std::clamp(twips(tf.border()), 1, 75));
                word("brdrs");
            }
            return;
        }
        for (const CellSide& p : kCellSides) {
            const qreal width = cf.doubleProperty(p.width);
            const int style =
                cf.hasProperty(p.style) ? cf.intProperty(p.style) : int(tf.borderStyle());
            // Sides with no width, no style, or a style without an RTF word write nothing.
            if (width <= 0 || style <= QTextFrameFormat::BorderStyle_None ||
                size_t(style) >= kBorderStyleWords.size())
                continue;
            word(p.rtf);
            word("brdrw", std::clamp(twips(width), 1, 75));
            word(kBorderStyleWords[size_t(style)]);
            const QBrush brush = cf.brushProperty(p.brush);
            if (cf.hasProperty(p.brush) && brush.style() != Qt::NoBrush)
                word("brdrcf", colorIndex(brush.color()));
        }
    }

    // Each row is written as \trowd with the cell padding as gap and one definition per cell, then
    // the cells' contents, then \row.
    void writeTable(QTextTable* table) {
        std::vector<int> edges = columnEdges(table);
        QTextTableFormat tf = table->format();
        int gap = std::max(0, twips(tf.cellPadding()));
        for (int r = 0; r < table->rows(); ++r) {
            raw("\\trowd");
            word("trgaph", gap);
            word("trleft", 0);
            for (int c = 0; c < table->columns();) {
                QTextTableCell cell = table->cellAt(r, c);
                // The first row of a vertical span gets \clvmgf, each row it covers \clvmrg.
                if (cell.rowSpan() > 1)
                    word(cell.row() == r ? "clvmgf" : "clvmrg");
                QBrush bg = cell.format().background();
                if (cell.format().hasProperty(QTextFormat::BackgroundBrush) &&
                    bg.style() != Qt::NoBrush)
                    word("clcbpat", colorIndex(bg.color()));
                writeCellBorders(cell.format().toTableCellFormat(), tf);
                // A cell spanning columns gets one \cellx at the edge of its last column, and the
                // loop goes on after it: a cell at column 1 spanning 2 writes edges[2] and
                // continues at column 3.
                int last = std::min(table->columns(), cell.column() + cell.columnSpan()) - 1;
                word("cellx", edges[std::max(last, c)]);
                c = std::max(last, c) + 1;
            }
            newline();
            for (int c = 0; c < table->columns();) {
                QTextTableCell cell = table->cellAt(r, c);
                int last = std::min(table->columns(), cell.column() + cell.columnSpan()) - 1;
                forcePard_ = true;
                // A row covered by a vertical span still needs one empty \cell for it, so the
                // counts of cells and \cellx match; clearing lastParagraph_ makes the next
                // paragraph restate its properties.
                if (cell.row() != r) {
                    raw("\\pard\\intbl");
                    delimit_ = true;
                    lastParagraph_.clear();
                    word("cell");
                } else {
                    writeCell(cell);
                }
                c = std::max(last, c) + 1;
            }
            word("row");
            newline();
        }
        // The paragraph after the table must write a new \pard, or it would stay \intbl.
        forcePard_ = true;
    }

    // The cell's blocks in order, nested tables flattened to paragraphs.
    void writeCell(const QTextTableCell& cell) {
        // Blocks of nested frames and tables are collected in order and written as plain
        // paragraphs of the cell.
        std::vector<QTextBlock> blocks;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame())
                collectBlocks(f, blocks);
            else if (it.currentBlock().isValid())
                blocks.push_back(it.currentBlock());
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            writeBlock(blocks[i], true, i + 1 == blocks.size());
        // An empty cell still ends with \cell so it keeps its place in the row.
        if (blocks.empty()) {
            raw("\\pard\\intbl");
            delimit_ = true;
            word("cell");
        }
    }

    // Depth first, in document order.
    static void collectBlocks(QTextFrame* frame, std::vector<QTextBlock>& out) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* f = it.currentFrame())
                collectBlocks(f, out);
            else if (it.currentBlock().isValid())
                out.push_back(it.currentBlock());
        }
    }

    // Held by reference: the document must outlive the writer.
    const QTextDocument& doc_;
    const bool lastEmptyParagraph_;
    QByteArray body_;
    bool delimit_ = true;
    std::vector<QString> fonts_;
    std::vector<QRgb> colors_;
    CharState state_;
    bool stateWritten_ = false;
    // The property string of the last written paragraph.
    QByteArray lastParagraph_;
    bool forcePard_ = true;
};

} // namespace

// The Windows-1252 byte for c, or a negative value when there is none.
int toWindows1252(char16_t c) {
    return encoding::unicodeToWindows1252(c);
}

// One character per byte.
QString fromWindows1252(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        out += QChar(encoding::windows1252ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

QByteArray writeRtf(const QTextDocument& doc) {
    // Keeps a trailing empty paragraph.
    return RtfWriter(doc, true).run();
}

QByteArray writeClipboardRtf(const QTextDocument& doc) {
    // Drops a trailing empty paragraph that only ends the last line.
    return RtfWriter(doc, false).run();
}

// What RtfWriter writes for such a document: one font and colour, set once in the first
// paragraph; paragraphs end at LF and at the characters a text cursor starts blocks at.
QByteArray writePlainTextRtf(QStringView text, const QString& family, qreal pointSize,
                             const QColor& color) {
    QByteArray out;
    // Room for the text plus about one escape in eight characters and the header.
    out.reserve(text.size() + text.size() / 8 + 256);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ";
    QString name = family;
    name.remove(u';');
    bool delimit = false;
    appendEscaped(out, name, delimit);
    const QRgb rgb = color.rgb();
    out += ";}}\r\n{\\colortbl ;\\red" + QByteArray::number(qRed(rgb)) + "\\green" +
           QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) +
           ";}\r\n\\viewkind4\\uc1\\pard\\cf1\\f0\\fs" +
           QByteArray::number(std::max(1, int(std::lround(pointSize * 2))));
    // The header ends in \fsN, so the first text needs a space before it.
    delimit = true;
    qsizetype start = 0;
    // Runs up to text.size() so the last piece is written and ended too: "a\nb" gives " a\par" and
    // "b\par", empty text one \par, and text ending in LF an empty last paragraph.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size()) {
            if (!endsParagraph(text[i].unicode()))
                continue;
        }
        appendEscaped(out, text.sliced(start, i - start), delimit);
        out += "\\par\r\n";
        delimit = false;
        start = i + 1;
    }
    out += "}\r\n";
    return out;
}

} // namespace scrapwell
