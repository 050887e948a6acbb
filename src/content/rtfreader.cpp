/*
 * Reads RTF into a QTextDocument, or into plain text only, in one forward pass over the bytes. A
 * Reader keeps a stack of Group states, one per open brace. Control words are looked up and then
 * sent to handlers by the group's destination: font table, colour table, picture, field
 * instruction or text. Text bytes collect in pending_ under one code page and are decoded at each
 * flush into run_, which is written with a cached character format. A paragraph break is only
 * noted, and the next block starts when content follows. Table content is recorded per cell and
 * inserted as one QTextTable when the table ends, with merged cells and column widths taken from
 * the row definitions. In text-only reading a table or picture stops the read, and readRtfText
 * then returns nothing.
 */
#include "content/rtfreader.h"

#include "content/cellborders.h"
#include "content/rtfcodepage.h"
#include "content/rtfkeywords.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrapwell {

namespace {

using namespace rtf;

// Property set on the empty first block when a table opens the document; isTableLeadBlock looks
// for it.
constexpr int kTableLeadProperty = QTextFormat::UserProperty + 0x7254;

// Word's own limits: 63 columns, 1638 points.
constexpr int kMaxColumns = 63;
constexpr int kMaxHalfPoints = 3276;
// Bound for indents, spacing, line heights and cell edges, all kept in twips until they are turned
// into pixels.
constexpr int kMaxTwips = 31680; // 22 inches
// 1440 twips per inch over 96 pixels per inch: 1440 twips / 15 = 96 px, one inch.
constexpr double kTwipsPerPixel = 15.0;
// Font numbers from this value up never get a slot in fonts_, so font() returns nullptr for them
// and they format as no font.
constexpr int kMaxFonts = 4096;
// Longest font name or field instruction kept; nothing real comes near.
constexpr qsizetype kMaxName = 8192;

enum class Dest : uint8_t { Text, Skip, FontTable, ColorTable, FieldInst, Picture, Upr };

// Character properties of a group. Equality decides where a run of text must end, and the hash
// keys the format cache. -1 means unset for the font and the colour indices. href indexes hrefs_.
// 24 half-points is 12 pt.
struct CharState {
    int font = -1;
    int halfPoints = 24;
    int fg = -1;
    int bg = -1;
    int ulColor = -1;
    int href = -1;
    uint8_t underline = 0; // QTextCharFormat::UnderlineStyle
    uint8_t vpos = 0;      // 1 superscript, 2 subscript
    uint8_t caps = 0;      // 1 all caps, 2 small caps
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    bool operator==(const CharState&) const = default;
};

// Paragraph properties in twips, clamped when set. sl > 0 is a minimum line height, or
// proportional when slmult is set, and sl < 0 is a fixed height.
struct ParState {
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    uint8_t align = 0; // 0 left, 1 centre, 2 right, 3 justify
    bool slmult = false;
    bool intbl = false;
    bool rtl = false;
    bool operator==(const ParState&) const = default;
};

struct Group {
    CharState chr;
    ParState par;
    int uc = 1;
    Dest dest = Dest::Text;
    Dest uprOuter = Dest::Text;
    bool listText = false; // a list item's number or bullet, shown before its paragraph
};

// For example, 40000 becomes 31680 and -40000 becomes -31680.
int clampTwips(int v) {
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

// "HYPERLINK "url" \l "anchor" \o "tip"" → url#anchor; empty for other fields.
QString hyperlinkTarget(const QString& inst) {
    // Quoted arguments may hold spaces. A quote with no closing quote runs to the end of the
    // instruction.
    const QString s = inst.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    // Nine is the length of "HYPERLINK". The next character must be a space or a quote, so a
    // longer word that starts with it is not a link.
    qsizetype i = 9;
    if (i < s.size() && !s.at(i).isSpace() && s.at(i) != u'"')
        return {};
    auto nextArg = [&](QString& arg) -> bool {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        if (i >= s.size())
            return false;
        arg.clear();
        if (s.at(i) == u'"') {
            ++i;
            while (i < s.size() && s.at(i) != u'"')
                arg.append(s.at(i++));
            // Steps past the closing quote. At the end of the string this only moves i past
            // size(), which the loops' bounds checks absorb.
            ++i;
        } else {
            while (i < s.size() && !s.at(i).isSpace())
                arg.append(s.at(i++));
        }
        return true;
    };
    QString url, anchor, arg;
    // The first plain argument is the URL. \l takes the next argument as the anchor. \o and \t
    // consume their argument so it is never taken as the URL.
    while (nextArg(arg)) {
        if (arg.size() == 2 && arg.at(0) == u'\\') {
            const QChar sw = arg.at(1).toLower();
            if (sw == u'l') {
                if (nextArg(arg))
                    anchor = arg;
            } else if (sw == u'o' || sw == u't') {
                nextArg(arg);
            }
        } else if (url.isEmpty()) {
            url = arg;
        }
    }
    // For example, HYPERLINK "a.html" \l "top" gives "a.html#top". An anchor with no URL gives
    // "#top".
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    return url;
}

// Building a code page's table costs far more than reading a short clip: the tables are kept
// for the thread. A reader runs to its end without calling out, so one decoder serves all.
CodePageDecoder& sharedDecoder() {
    // One decoder per thread, so readers on different threads never share its tables.
    thread_local CodePageDecoder decoder;
    return decoder;
}

// Reads one RTF input, either into a document (doc_ set) or into a string (text_ set), through a
// single call to run(). The input bytes must outlive the reader, since p_ and end_ point into
// them. The limits grow with the input: a 64 KiB input gets 16 Mi + 1 Mi pixels of pictures and
// 4096 + 4096 table cells.
class Reader {
public:
    Reader(const QByteArray& rtf, QTextDocument& doc)
        : p_(rtf.constData()), end_(rtf.constData() + rtf.size()), doc_(&doc), cursor_(&doc),
          pixelBudget_((int64_t(16) << 20) + rtf.size() * 16), maxCells_(4096 + rtf.size() / 16) {}
    // Text only: text gets what the document's plain text would be, without building one.
    Reader(const QByteArray& rtf, QString& text)
        : p_(rtf.constData()), end_(rtf.constData() + rtf.size()), text_(&text),
          pixelBudget_((int64_t(16) << 20) + rtf.size() * 16), maxCells_(4096 + rtf.size() / 16) {}

    void run();
    // In text-only reading: the input has a table or a picture, whose text only a document
    // lays out; the text gathered is incomplete.
    bool needsDocument() const { return needsDocument_; }

private:
    // named turns true when a ';' or the end of the defining group ends the name. After that
    // target() appends nothing more to it. A cpg above zero overrides the charset's code page.
    struct Font {
        QString name;
        int charset = -1;
        int cpg = 0;
        bool named = false;
    };
    // An entry whose ';' came with no red, green or blue word stays invalid, and formats skip it
    // as if no colour were given.
    struct Color {
        QColor color;
        bool valid = false;
    };
    // depth is the stack size at \pict: the picture ends when the group of that size closes.
    // nibble holds a first hex digit until its second arrives, even across lines. visible is the
    // hidden state when \pict was read.
    struct Picture {
        QByteArray data;
        qsizetype depth = 0;
        int kind = 0; // 1 PNG, 2 JPEG, 3 other
        // Shown size: goal in twips (else the picture's own pixels), scaled in percent.
        int64_t goalw = 0, goalh = 0, scalex = 100, scaley = 100;
        int nibble = -1;
        bool visible = false;
        bool active = false;
    };
    // depth is the stack size at \field. popGroup removes the entry when the stack drops below it.
    struct Field {
        qsizetype depth;
        QString inst;
        int href = -2; // index into hrefs_, -1 not a link, -2 not worked out yet
    };

    // The stack holds at least the root group from the start of run() to its end, so back() is
    // valid there.
    Group& g() { return stack_.back(); }
    void pushGroup();
    bool popGroup();
    void controlWord();
    void controlSymbol(char c);
    void text();
    void applyKeyword(KwInfo info, bool hasParam, int param);
    bool applyDestinationKeyword(KwInfo info, int param);
    void applyFontKeyword(Kw kw, int param);
    void applyColorKeyword(Kw kw, int param);
    void applyPictureKeyword(KwInfo info, int param);
    bool applyCharFormat(KwInfo info, bool on, int param);
    bool applyParagraphFormat(KwInfo info, bool on, int param);
    void applyTextKeyword(KwInfo info, int param);
    void applyRowDefinition(KwInfo info, int param);

    int codePage();
    void addBytes(const char* data, qsizetype n);
    void flushBytes();
    void appendUnicode(int code);
    void appendChars(QStringView s);
    QString* target();

    bool beginContent();
    void flushRun();
    void paragraphBreak();
    void finishBlock();
    void prepareCell();
    void exitTable();
    void emitText(const QString& text, const QTextCharFormat& f);
    void appendShown(QStringView text);
    void emitBlock();
    void emitBlockFormat(const QTextBlockFormat& f);
    void emitImage(const QTextImageFormat& f);
    void cellBreak();
    void rowBreak();

    void finishPicture();
    const QTextCharFormat& charFormat(const CharState& s);
    const QTextBlockFormat& blockFormat(const ParState& s);

    const char* p_;
    const char* end_;
    QTextDocument* doc_ = nullptr;
    QString* text_ = nullptr;
    bool needsDocument_ = false;
    QTextCursor cursor_;
    // Bound to the thread's shared decoder, whose tables outlive this reader.
    CodePageDecoder& decoder_ = sharedDecoder();

    std::vector<Group> stack_;
    // Braces opened past kMaxDepth. They share the top group's state, and their closing braces
    // only count down.
    int overflowDepth_ = 0;
    // Set by \*. The next control word then decides whether the whole group is skipped.
    bool starPending_ = false;
    int skipChars_ = 0;
    char16_t highSurrogate_ = 0;

    int docCodePage_ = 1252;
    // Default font from \deff, restored by \plain.
    int deff_ = -1;
    // Fonts by number; numbers past kMaxFonts are treated as undefined.
    std::vector<Font> fonts_;
    Font* font(int index) {
        return index >= 0 && size_t(index) < fonts_.size() ? &fonts_[size_t(index)] : nullptr;
    }
    // Number of the font being defined in the font table, -1 when none. fontDefDepth_ is the stack
    // size of its group.
    int fontDef_ = -1;
    qsizetype fontDefDepth_ = 0;
    std::vector<Color> colors_;
    // Components of the colour table entry being built, -1 when not given since the last ';'.
    int red_ = -1, green_ = -1, blue_ = -1;

    // Raw bytes not yet decoded, all in pendingCp_. A byte in another code page flushes them
    // first, so one decode call never mixes pages.
    QByteArray pending_;
    int pendingCp_ = 1252;
    // Decoded text that all has runFmt_, written out when the format changes or a block, cell or
    // picture needs it.
    QString run_;
    CharState runFmt_;
    // pendingPar_: a \par has ended a paragraph and the next block is not started yet. Waiting
    // means a closing \par adds no empty block. blockDone_: finishBlock has settled the current
    // block.
    bool pendingPar_ = false;
    bool blockDone_ = false;
    bool blockFormatted_ = false; // the current block has the format of blockPar_
    // The paragraph state the current block last got. finishBlock compares against it to avoid
    // setting the same format again.
    ParState blockPar_;

    // Open fields, innermost last, at most 64. Deeper fields are not tracked.
    std::vector<Field> fields_;
    // Link targets, found once per field. CharState::href indexes them.
    std::vector<QString> hrefs_;
    Picture pict_;
    int imageCount_ = 0;
    int64_t pixelBudget_;

    // A table is gathered whole and inserted once: growing a QTextTable row by row costs a
    // rebuild of its cell grid each time.
    struct Op {
        // One recorded cursor call, replayed into its cell by exitTable.
        enum Kind : uint8_t { Text, Block, BlockFormat, Image } kind;
        QString text;
        QTextFormat format;
    };
    using Cell = std::vector<Op>;
    // A side of a cell: a border shows when it has a style other than none.
    struct Border {
        // 15 twips is one pixel.
        int twips = 15;
        int color = -1;
        uint8_t style = QTextFrameFormat::BorderStyle_None;
    };
    // A cell of the row definition: its right edge in twips, shading, borders, merge marks.
    struct CellDef {
        // Right edge in twips, measured like the row's other \cellx values.
        int right = 0;
        int bg = -1;
        std::array<Border, 4> borders; // left, top, right, bottom
        uint8_t vmerge = 0;  // 1 first of a vertical merge, 2 continues the cell above
        bool hmerge = false; // continues the cell to the left
    };
    struct PendingRow {
        std::vector<Cell> cells;
        std::vector<CellDef> defs;
        // Set by \row, once the row's own definition has been stored in defs.
        bool defined = false;
    };
    struct PendingTable {
        std::vector<PendingRow> rows;
        // Widest row so far, counting both recorded cells and definitions (capped at kMaxColumns).
        int columns = 0;
    };
    void formatCell(QTextTableCell& cell, const CellDef& def);
    bool inTable_ = false;
    PendingTable table_;
    // Valid only while inTable_: prepareCell gives each new table and row one open cell.
    Cell& cellOps() { return table_.rows.back().cells.back(); }
    // cellDone_ follows \cell and rowDone_ follows \row. The next content then opens a new cell or
    // row.
    bool cellDone_ = false, rowDone_ = false;
    // Cell definitions from the last \trowd, one per \cellx, at most kMaxColumns.
    std::vector<CellDef> cellDefs_;
    // Properties gathered for the next \cellx, which pushes them and starts over.
    CellDef nextDef_;
    int borderSide_ = -1; // the side of nextDef_ the border words describe; -1 none
    // Merges done in the whole document, capped at 1000 in exitTable.
    int merges_ = 0;
    // Cells of tables already inserted. New tables and rows are checked against maxCells_ with
    // these included.
    qsizetype committedCells_ = 0;
    const qsizetype maxCells_;

    struct CharStateHash {
        size_t operator()(const CharState& s) const {
            // Mixes each field with a factor of 31. caps takes 2 bits below vpos, and the four
            // flags are packed as bits.
            size_t h = size_t(s.font) * 31 + size_t(s.halfPoints);
            h = h * 31 + size_t(s.fg);
            h = h * 31 + size_t(s.bg);
            h = h * 31 + size_t(s.ulColor);
            h = h * 31 + size_t(s.href);
            h = h * 31 + s.underline;
            h = h * 31 + (size_t(s.vpos) << 2 | s.caps);
            return h * 31 + (size_t(s.bold) | size_t(s.italic) << 1 | size_t(s.strike) << 2 |
                             size_t(s.hidden) << 3);
        }
    };
    // Cleared when it reaches 4096 entries, and whenever a font or colour table group closes,
    // because cached formats hold font names and colours as they were.
    std::unordered_map<CharState, QTextCharFormat, CharStateHash> charFormats_;
    // Single-entry cache for blockFormat, valid once haveBlockFormat_ is set.
    ParState lastPar_;
    QTextBlockFormat lastBlockFormat_;
    bool haveBlockFormat_ = false;
};

void Reader::run() {
    // Reading replaces the document's content.
    if (doc_)
        doc_->clear();
    // A text-only read is one of many short ones: less room is taken ahead.
    stack_.reserve(text_ ? 32 : kMaxDepth);
    // The root group, which stands for the document's own outer brace. That brace is skipped below
    // rather than pushed.
    stack_.push_back(Group{});
    run_.reserve(text_ ? 1024 : 4096);
    pending_.reserve(text_ ? 1024 : 4096);
    // All insertions form one edit block, ended after the wrap-up.
    cursor_.beginEditBlock();
    // Skip to the opening brace; isRtf has checked it is there.
    while (p_ < end_ && *p_ != '{')
        ++p_;
    ++p_;
    // A text-only read stops as soon as it knows it needs a document.
    while (p_ < end_ && !needsDocument_) {
        const char c = *p_;
        if (c == '{') {
            ++p_;
            pushGroup();
        } else if (c == '}') {
            ++p_;
            // Closing the outer brace ends the read, and anything after it is ignored.
            if (!popGroup())
                break;
        } else if (c == '\\') {
            ++p_;
            if (p_ >= end_)
                break;
            // Control words begin with a letter. Anything else is a one-character control symbol,
            // consumed here.
            if (isLetter(*p_))
                controlWord();
            else
                controlSymbol(*p_++);
        } else {
            text();
        }
    }
    // Truncated input: close what is open.
    flushBytes();
    if (pict_.active)
        finishPicture();
    flushRun();
    // A last paragraph that has no closing \par still gets its paragraph format.
    if (!pendingPar_ && !blockDone_)
        finishBlock();
    // A table still open at the end is inserted too.
    if (inTable_)
        exitTable();
    cursor_.endEditBlock();
}

void Reader::pushGroup() {
    // Bytes gathered so far belong to the outer group's format and destination.
    flushBytes();
    // A brace ends any fallback characters still to be skipped.
    skipChars_ = 0;
    if (stack_.size() >= size_t(kMaxDepth)) {
        ++overflowDepth_;
        return;
    }
    // The child starts as a copy of its parent.
    stack_.push_back(stack_.back());
    if (starPending_)
        starPending_ = false;
}

bool Reader::popGroup() {
    flushBytes();
    skipChars_ = 0;
    starPending_ = false;
    // Closes an overflow brace: no group was pushed for it.
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return true;
    }
    // The \pict group is closing: its data is complete.
    if (pict_.active && qsizetype(stack_.size()) == pict_.depth)
        finishPicture();
    if (stack_.size() == 1)
        return false; // the document's own group: the root state stays for the wrap-up
    // The group that opened this font definition closes.
    if (fontDef_ >= 0 && qsizetype(stack_.size()) == fontDefDepth_) {
        // The group that named the font ends: so does its name, with or without ";".
        if (Font* f = font(fontDef_); f && !f->named) {
            f->name = f->name.trimmed();
            f->named = true;
        }
        fontDef_ = -1;
    }
    // Checked before pop_back, while the closing group's destination is still on top.
    if ((g().dest == Dest::FontTable || g().dest == Dest::ColorTable) && !charFormats_.empty())
        charFormats_.clear(); // they may name fonts and colours anew
    stack_.pop_back();
    // Drops the fields whose \field group just closed.
    while (!fields_.empty() && fields_.back().depth > qsizetype(stack_.size()))
        fields_.pop_back();
    return !stack_.empty();
}

void Reader::controlWord() {
    const ControlWord word = readControlWord(p_, end_);
    const KwInfo info = findKeyword(word.name);
    const int param = word.param;

    // \bin's parameter counts raw bytes that follow. A negative count reads none, and a count past
    // the input reads only what is left.
    if (info.kw == kBin) {
        // Raw bytes follow; never let them be taken for syntax.
        flushBytes();
        const qsizetype n = std::clamp<int64_t>(param, 0, end_ - p_);
        // The bytes join the picture's data only inside the picture group, and only when they are
        // not skipped as a fallback.
        if (pict_.active && g().dest == Dest::Picture && skipChars_ == 0)
            pict_.data.append(p_, n);
        p_ += n;
        if (skipChars_ > 0)
            --skipChars_;
        return;
    }
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    // After \*, a word the reader does not handle there turns the whole group into Skip.
    if (starPending_) {
        starPending_ = false;
        if (!handledAfterStar(info.kw)) {
            flushBytes();
            g().dest = Dest::Skip;
            return;
        }
    }
    if (g().dest == Dest::Skip)
        return;
    applyKeyword(info, word.hasParam, param);
}

void Reader::controlSymbol(char c) {
    if (c == '\'') {
        int v = -1;
        // Takes at most two hex digits: "\'4" alone gives 4. The escape is consumed even when it
        // is then skipped as a fallback.
        if (p_ < end_ && hexValue(*p_) >= 0) {
            v = hexValue(*p_++);
            if (p_ < end_ && hexValue(*p_) >= 0)
                v = v * 16 + hexValue(*p_++);
        }
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (v >= 0) {
            const char byte = char(v);
            addBytes(&byte, 1);
        }
        return;
    }
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    if (c == '*') {
        starPending_ = true;
        return;
    }
    starPending_ = false;
    if (g().dest == Dest::Skip)
        return;
    // Escaped characters are kept as bytes of the code page. Mapped symbols go straight in as
    // Unicode, and a paragraph symbol acts as \par.
    switch (const KwInfo info = symbolKeyword(c); info.kw) {
    case kLiteral:
        addBytes(&c, 1);
        break;
    case kChar:
        appendUnicode(info.value);
        break;
    case kPar:
        applyKeyword(info, false, 0);
        break;
    default:
        break;
    }
}

void Reader::text() {
    starPending_ = false;
    const char* start = p_;
    while (p_ < end_) {
        const unsigned char c = static_cast<unsigned char>(*p_);
        // Tab is the only control byte kept in text. Others, such as line breaks in the source,
        // end the run.
        if (c == '{' || c == '}' || c == '\\' || (c < 0x20 && c != '\t'))
            break;
        ++p_;
    }
    if (p_ == start) {
        ++p_; // CR, LF and other control bytes carry nothing
        return;
    }
    const Dest dest = g().dest;
    if (dest == Dest::Skip || dest == Dest::Upr)
        return;
    qsizetype n = p_ - start;
    if (skipChars_ > 0) {
        const qsizetype k = std::min<qsizetype>(skipChars_, n);
        skipChars_ -= int(k);
        start += k;
        n -= k;
        if (n == 0)
            return;
    }
    // Hex pairs become bytes, and other characters in picture data are ignored.
    if (dest == Dest::Picture) {
        if (!pict_.active)
            return;
        QByteArray& data = pict_.data;
        for (qsizetype i = 0; i < n; ++i) {
            const int h = hexValue(start[i]);
            if (h < 0)
                continue;
            if (pict_.nibble < 0) {
                pict_.nibble = h;
            } else {
                data.append(char(pict_.nibble * 16 + h));
                pict_.nibble = -1;
            }
        }
        return;
    }
    // Each ';' closes one entry. After the first, the components are reset, so ";;" adds an
    // invalid entry for the second.
    if (dest == Dest::ColorTable) {
        for (qsizetype i = 0; i < n; ++i) {
            if (start[i] != ';')
                continue;
            Color col;
            if (red_ >= 0 || green_ >= 0 || blue_ >= 0) {
                col.color = QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255),
                                   std::clamp(blue_, 0, 255));
                col.valid = true;
            }
            colors_.push_back(col);
            red_ = green_ = blue_ = -1;
        }
        return;
    }
    addBytes(start, n);
}

int Reader::codePage() {
    // In the font table, the font being defined decides how its own name is decoded.
    int font = g().dest == Dest::FontTable ? fontDef_ : g().chr.font;
    if (font < 0)
        return docCodePage_;
    const Font* found = this->font(font);
    if (!found)
        return docCodePage_;
    const Font& f = *found;
    // A font's own \cpg wins over the code page that follows from its charset.
    if (f.cpg > 0)
        return f.cpg;
    int cp = rtf::codePageForCharset(f.charset);
    if (cp == rtf::kSymbolCodePage && g().dest == Dest::FontTable)
        return docCodePage_; // the names of symbol fonts are plain text
    // A symbol-charset font not named Symbol gets the private symbol code page. Symbol itself
    // keeps kSymbolCodePage.
    if (cp == rtf::kSymbolCodePage && !f.name.startsWith(QLatin1String("Symbol")))
        cp = rtf::kPrivateSymbolCodePage;
    // A charset with no known code page falls back to the document's.
    return cp > 0 ? cp : docCodePage_;
}

// Destination for decoded text: nullptr means drop it. Field instructions and font names stop
// growing at kMaxName.
QString* Reader::target() {
    switch (g().dest) {
    case Dest::Text:
        return &run_;
    case Dest::FieldInst:
        return fields_.empty() || fields_.back().inst.size() >= kMaxName ? nullptr
                                                                         : &fields_.back().inst;
    case Dest::FontTable: {
        if (fontDef_ < 0)
            return nullptr;
        Font* f = font(fontDef_);
        return !f || f->named || f->name.size() >= kMaxName ? nullptr : &f->name;
    }
    default:
        return nullptr;
    }
}

void Reader::addBytes(const char* data, qsizetype n) {
    const Dest dest = g().dest;
    if (dest == Dest::Skip || dest == Dest::Upr || dest == Dest::Picture ||
        dest == Dest::ColorTable)
        return;
    // Hidden text is dropped before it reaches any run.
    if (dest == Dest::Text && g().chr.hidden)
        return;
    const int cp = codePage();
    if (!pending_.isEmpty() && cp != pendingCp_)
        flushBytes();
    pendingCp_ = cp;
    // In the font table, bytes after a ';' in the same call are dropped, so "Arial;" names the
    // font "Arial".
    if (dest == Dest::FontTable) {
        // A font name ends at its semicolon.
        for (qsizetype i = 0; i < n; ++i) {
            if (data[i] == ';') {
                pending_.append(data, i);
                flushBytes();
                if (Font* f = font(fontDef_)) {
                    f->name = f->name.trimmed();
                    f->named = true;
                }
                return;
            }
        }
    }
    pending_.append(data, n);
}

void Reader::flushBytes() {
    if (pending_.isEmpty())
        return;
    // A high surrogate is left without its low half once bytes follow.
    if (highSurrogate_) {
        highSurrogate_ = 0;
        appendChars(u"\uFFFD");
    }
    if (g().dest == Dest::Text) {
        if (!beginContent()) {
            pending_.clear();
            return;
        }
        // A change of format since the run began ends the run first, so the run stays in one
        // format.
        if (!(g().chr == runFmt_)) {
            flushRun();
            runFmt_ = g().chr;
        }
    }
    // The decoded text is appended to the destination, or thrown away when there is none.
    if (QString* t = target())
        decoder_.decode(pendingCp_, pending_.constData(), pending_.size(), *t);
    pending_.clear();
}

void Reader::appendUnicode(int code) {
    flushBytes();
    if ((code < 0x20 && code != '\t') || code > 0xFFFF)
        return;
    // Two high surrogates in a row: the first becomes U+FFFD and the second waits.
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (highSurrogate_)
            appendChars(u"\uFFFD");
        highSurrogate_ = char16_t(code);
        return;
    }
    if (code >= 0xDC00 && code <= 0xDFFF) {
        if (!highSurrogate_) {
            appendChars(u"\uFFFD");
            return;
        }
        const char16_t pair[2] = {highSurrogate_, char16_t(code)};
        highSurrogate_ = 0;
        appendChars(QStringView(pair, 2));
        return;
    }
    if (highSurrogate_) {
        highSurrogate_ = 0;
        appendChars(u"\uFFFD");
    }
    char16_t c = char16_t(code);
    // QTextDocument takes U+2029 as a block break, which would split the block outside the
    // paragraph logic, so it becomes a line break.
    if (c == QChar::ParagraphSeparator)
        c = QChar::LineSeparator;
    else if (c == QChar::ObjectReplacementCharacter || (c >= 0xFDD0 && c <= 0xFDEF))
        c = 0xFFFD; // reserved by QTextDocument for objects and frames
    appendChars(QStringView(&c, 1));
}

void Reader::appendChars(QStringView s) {
    const Dest dest = g().dest;
    // Same run handling as flushBytes, for text that is already Unicode.
    if (dest == Dest::Text) {
        if (g().chr.hidden || !beginContent())
            return;
        if (!(g().chr == runFmt_)) {
            flushRun();
            runFmt_ = g().chr;
        }
        run_.append(s);
    } else if (QString* t = target()) {
        t->append(s);
    }
}

// Settles table and paragraph state before visible content; false when it cannot show.
bool Reader::beginContent() {
    // Content marked \intbl opens a cell when no table is open or the last cell or row has ended.
    // Content not marked ends an open table.
    if (g().par.intbl) {
        if (!inTable_ || cellDone_ || rowDone_)
            prepareCell();
    } else if (inTable_) {
        exitTable();
    }
    // The paragraph ended by the last \par starts now, with the paragraph state in force.
    if (pendingPar_) {
        flushRun();
        emitBlock();
        pendingPar_ = false;
        blockDone_ = false;
    }
    return true;
}

void Reader::appendShown(QStringView text) {
    appendShownText(*text_, text);
}

void Reader::emitText(const QString& text, const QTextCharFormat& f) {
    if (inTable_)
        cellOps().push_back({Op::Text, text, f});
    else
        cursor_.insertText(text, f);
}

// Starts a paragraph with the properties in force now; its mark may still change them.
void Reader::emitBlock() {
    // Text-only reading has no blocks, so a newline stands for each paragraph break.
    if (text_) {
        blockPar_ = g().par;
        blockFormatted_ = true;
        text_->append(u'\n');
        return;
    }
    // The new block takes the paragraph format and the current character format. finishBlock can
    // still change the paragraph format when the paragraph ends.
    const QTextBlockFormat& f = blockFormat(g().par);
    blockPar_ = g().par;
    blockFormatted_ = true;
    if (inTable_)
        cellOps().push_back({Op::Block, {}, f});
    else
        cursor_.insertBlock(f, charFormat(g().chr));
}

void Reader::emitBlockFormat(const QTextBlockFormat& f) {
    if (inTable_)
        cellOps().push_back({Op::BlockFormat, {}, f});
    else
        cursor_.setBlockFormat(f);
}

void Reader::emitImage(const QTextImageFormat& f) {
    if (inTable_)
        cellOps().push_back({Op::Image, {}, f});
    else
        cursor_.insertImage(f);
}

void Reader::flushRun() {
    if (run_.isEmpty())
        return;
    // Text-only reading converts the run the way a document's plain text would show it.
    if (text_) {
        appendShown(run_);
        run_.clear();
        return;
    }
    emitText(run_, charFormat(runFmt_));
    run_.clear();
}

void Reader::finishBlock() {
    flushRun();
    // Properties set after the paragraph began still apply to it, since RTF applies the ones in
    // force at the paragraph mark.
    if (!blockFormatted_ || !(g().par == blockPar_)) {
        if (!text_)
            emitBlockFormat(blockFormat(g().par));
        blockPar_ = g().par;
        blockFormatted_ = true;
    }
    blockDone_ = true;
}

void Reader::paragraphBreak() {
    flushBytes();
    // Starts any paragraph still pending first, so "\par\par" leaves an empty paragraph between
    // the two.
    beginContent();
    finishBlock();
    pendingPar_ = true;
}

// Opens the cell that content or a cell mark goes to. Past the cell budget the table ends
// and the rest shows as plain paragraphs.
void Reader::prepareCell() {
    flushRun();
    if (text_) {
        needsDocument_ = true;
        return;
    }
    // Cells a table would bring in all: with 0 committed, 3 rows of 4 columns count 12. A row with
    // no definitions counts as one column.
    const auto cells = [this](qsizetype rows, qsizetype columns) {
        return committedCells_ + rows * std::max<qsizetype>(columns, 1);
    };
    if (!inTable_) {
        // Past the budget no table opens. inTable_ stays false and the content goes on as
        // paragraphs.
        if (cells(1, qsizetype(cellDefs_.size())) > maxCells_)
            return;
        inTable_ = true;
        table_ = PendingTable{};
        table_.rows.push_back({std::vector<Cell>(1), {}, false});
        // The cursor is in the document's first block and that block is still empty: length 1 is
        // only its separator.
        if (!pendingPar_ && cursor_.atStart() && cursor_.block().length() == 1) {
            // The document starts with the table: the paragraph before it is only there
            // because a document has one.
            QTextBlockFormat lead = cursor_.blockFormat();
            lead.setProperty(kTableLeadProperty, true);
            cursor_.setBlockFormat(lead);
        }
        pendingPar_ = false; // the table starts a block of its own
    } else if (rowDone_) {
        // Checks one more row at the table's width before opening it.
        const qsizetype rows = qsizetype(table_.rows.size()) + 1;
        if (cells(rows, std::max<qsizetype>(table_.columns, qsizetype(cellDefs_.size()))) >
            maxCells_) {
            exitTable();
            return;
        }
        table_.rows.push_back({std::vector<Cell>(1), {}, false});
    } else if (cellDone_) {
        auto& row = table_.rows.back().cells;
        const qsizetype columns = std::max<qsizetype>(table_.columns, qsizetype(row.size()) + 1);
        // A row past the limits keeps adding to its last cell.
        if (row.size() < size_t(kMaxColumns) &&
            cells(qsizetype(table_.rows.size()), columns) <= maxCells_)
            row.emplace_back();
    }
    // Column count includes the row definition, so a row with few \cell marks still gets every
    // defined column.
    table_.columns = std::max({table_.columns, int(table_.rows.back().cells.size()),
                               std::min(int(cellDefs_.size()), kMaxColumns)});
    cellDone_ = rowDone_ = false;
    pendingPar_ = false;
    blockDone_ = false;
    blockFormatted_ = false;
}

void Reader::exitTable() {
    flushRun();
    inTable_ = false;
    // The gathered table is moved out and the members reset before the insertion.
    PendingTable t = std::move(table_);
    table_ = PendingTable{};
    cellDone_ = rowDone_ = false;
    pendingPar_ = false;
    blockDone_ = false;
    blockFormatted_ = false;
    const int rows = int(t.rows.size());
    // Rows with no \row of their own, such as the last one of truncated input.
    for (PendingRow& row : t.rows)
        if (!row.defined)
            row.defs = cellDefs_; // a row cut short takes the definition in force

    // Cells go on a grid made of every row's right edges, so that a cell spanning the edges
    // of other rows spans their columns. Without edges, or with too many, cell i goes to
    // column i.
    struct Placed {
        int col = 0, colSpan = 1, rowSpan = 1;
        int ownerRow = -1, ownerCell = -1; // set when merged into another cell
    };
    std::vector<std::vector<Placed>> placed(t.rows.size());
    std::vector<int> edges;
    for (const PendingRow& row : t.rows)
        for (const CellDef& def : row.defs)
            edges.push_back(def.right);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    int columns = 0;
    bool grid = !edges.empty() && edges.size() <= size_t(kMaxColumns);
    if (grid) {
        for (int r = 0; r < rows; ++r) {
            const PendingRow& row = t.rows[size_t(r)];
            int next = 0;
            int prevRight = INT_MIN;
            for (size_t i = 0; i < row.cells.size(); ++i) {
                Placed p;
                p.col = next;
                int end = next;
                if (i < row.defs.size()) {
                    // A cell spans from the first edge past the previous cell's right edge to its
                    // own edge. With edges {1000, 2000}, a lone cell at 2000 spans columns 0 and
                    // 1, while cells at 1000 and 2000 take one column each.
                    const auto first = std::upper_bound(edges.begin(), edges.end(), prevRight);
                    const auto last =
                        std::lower_bound(edges.begin(), edges.end(), row.defs[i].right);
                    // Never before the column after the previous cell, so cells of one row never
                    // overlap. A cell with no definition takes one column after the previous.
                    p.col = std::max(next, int(first - edges.begin()));
                    end = std::max(p.col, int(last - edges.begin()));
                    prevRight = std::max(prevRight, row.defs[i].right);
                }
                p.colSpan = end - p.col + 1;
                next = end + 1;
                placed[size_t(r)].push_back(p);
            }
            columns = std::max(columns, next);
        }
        // The grid is kept only within kMaxColumns and the cell budget. Otherwise cells fall back
        // to one column each.
        grid = columns <= kMaxColumns && committedCells_ + qsizetype(rows) * columns <= maxCells_;
    }
    if (!grid) {
        columns = std::max(t.columns, 1);
        for (int r = 0; r < rows; ++r) {
            placed[size_t(r)].clear();
            for (size_t i = 0; i < t.rows[size_t(r)].cells.size(); ++i) {
                Placed p;
                p.col = int(i);
                placed[size_t(r)].push_back(p);
            }
        }
    }
    columns = std::max(columns, 1);
    committedCells_ += qsizetype(rows) * columns;

    // Merge marks: a continuing cell hands its content and its place to the cell it continues.
    std::vector<std::pair<int, int>> above(size_t(columns), {-1, -1});
    for (int r = 0; r < rows; ++r) {
        const PendingRow& row = t.rows[size_t(r)];
        auto& cells = placed[size_t(r)];
        for (size_t i = 0; i < cells.size(); ++i) {
            Placed& p = cells[i];
            const CellDef* def = i < row.defs.size() ? &row.defs[i] : nullptr;
            // A horizontal continuation joins the previous cell's owner. In the same row the owner
            // widens over it: owner at column 0 with p at column 1 gives colSpan 1 + 1 - 0 = 2.
            if (grid && def && def->hmerge && i > 0) {
                Placed& prev = cells[i - 1];
                const int ownerRow = prev.ownerRow >= 0 ? prev.ownerRow : r;
                const int ownerCell = prev.ownerRow >= 0 ? prev.ownerCell : int(i) - 1;
                Placed& owner = placed[size_t(ownerRow)][size_t(ownerCell)];
                if (ownerRow == r)
                    owner.colSpan = p.col + p.colSpan - owner.col;
                p.ownerRow = ownerRow;
                p.ownerCell = ownerCell;
                continue;
            }
            // A vertical continuation joins the cell above only when both have the same width. An
            // owner in row 0 continued in row 2 gets rowSpan 3. Otherwise the cell stands alone.
            if (grid && def && def->vmerge == 2 && above[size_t(p.col)].first >= 0) {
                const auto [ownerRow, ownerCell] = above[size_t(p.col)];
                Placed& owner = placed[size_t(ownerRow)][size_t(ownerCell)];
                if (owner.colSpan == p.colSpan) {
                    owner.rowSpan = r - ownerRow + 1;
                    p.ownerRow = ownerRow;
                    p.ownerCell = ownerCell;
                    continue;
                }
            }
            // Continuing cells skip this step, so the owner stays the cell above for the rows
            // below.
            for (int c = p.col; c < p.col + p.colSpan && c < columns; ++c)
                above[size_t(c)] = {r, int(i)};
        }
    }

    // The lines are the cells' own, as the row definitions give them: a table without any has
    // none.
    QTextTableFormat fmt;
    // The table draws no frame or spacing of its own. Only formatCell gives cells lines.
    fmt.setBorder(0);
    fmt.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    fmt.setBorderCollapse(true);
    fmt.setCellPadding(2);
    fmt.setCellSpacing(0);
    std::vector<int> rights;
    if (grid) {
        // Without a grid, widths come from the row with the most definitions.
        rights = edges;
    } else {
        for (const PendingRow& row : t.rows)
            if (row.defs.size() > rights.size()) {
                rights.clear();
                for (const CellDef& def : row.defs)
                    rights.push_back(def.right);
            }
    }
    if (!rights.empty()) {
        QList<QTextLength> widths;
        int prev = 0;
        for (int i = 0; i < columns; ++i) {
            // Columns past the known edges are 1440 twips wide. Each width is clamped to 15
            // twips..kMaxTwips, so edges 1440 and 4320 give 96 px and 192 px.
            const int edge = size_t(i) < rights.size() ? rights[size_t(i)] : prev + 1440;
            const int w = std::clamp(edge - prev, 15, kMaxTwips);
            widths.append(QTextLength(QTextLength::FixedLength, w / kTwipsPerPixel));
            prev = edge;
        }
        fmt.setColumnWidthConstraints(widths);
    }
    // The table goes in at the cursor, in the block where the table started.
    QTextTable* table = cursor_.insertTable(rows, columns, fmt);
    auto replay = [](QTextCursor& cur, const Cell& ops) {
        for (const Op& op : ops) {
            switch (op.kind) {
            case Op::Text:
                cur.insertText(op.text, op.format.toCharFormat());
                break;
            case Op::Block:
                cur.insertBlock(op.format.toBlockFormat());
                break;
            case Op::BlockFormat:
                cur.setBlockFormat(op.format.toBlockFormat());
                break;
            case Op::Image:
                cur.insertImage(op.format.toImageFormat());
                break;
            }
        }
    };
    // Content first, cell by cell, while the grid stays as it is; merging comes last.
    std::vector<std::pair<int, int>> spans;
    for (int r = 0; r < rows; ++r) {
        const PendingRow& row = t.rows[size_t(r)];
        for (size_t i = 0; i < row.cells.size(); ++i) {
            const Placed& p = placed[size_t(r)][i];
            const bool merged = p.ownerRow >= 0;
            const Placed& owner = merged ? placed[size_t(p.ownerRow)][size_t(p.ownerCell)] : p;
            const int ownerRow = merged ? p.ownerRow : r;
            // Cells placed past the last column are left out.
            if (owner.col >= columns)
                continue;
            QTextTableCell cell = table->cellAt(ownerRow, owner.col);
            // Content of a continuing cell goes in a new block after the owner's. One that only
            // set a block format adds nothing.
            if (merged) {
                // Continuing cells are empty as a rule; text they do hold follows the owner's.
                const Cell& ops = row.cells[i];
                if (std::any_of(ops.begin(), ops.end(),
                                [](const Op& op) { return op.kind != Op::BlockFormat; })) {
                    QTextCursor cur = cell.lastCursorPosition();
                    cur.insertBlock();
                    replay(cur, ops);
                }
                continue;
            }
            QTextCursor cur = cell.firstCursorPosition();
            replay(cur, row.cells[i]);
            // Only cells with a definition get shading and borders.
            if (i < row.defs.size())
                formatCell(cell, row.defs[i]);
            if (p.rowSpan > 1 || p.colSpan > 1)
                spans.emplace_back(r, int(i));
        }
    }
    // Each merge rebuilds the table's grid: a document gets a bounded number of them.
    for (const auto& [r, i] : spans) {
        if (++merges_ > 1000)
            break;
        const Placed& p = placed[size_t(r)][size_t(i)];
        // Spans are clipped to the table's rows and columns.
        table->mergeCells(r, p.col, std::min(p.rowSpan, rows - r),
                          std::min(p.colSpan, columns - p.col));
    }
    // The cursor moves into the block that follows the table, where the next content goes.
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
}

// Shading and borders of the cell's definition.
void Reader::formatCell(QTextTableCell& cell, const CellDef& def) {
    // Index into the colour table, or nullptr when out of range or an invalid entry.
    auto color = [this](int index) -> const Color* {
        if (index < 0 || size_t(index) >= colors_.size() || !colors_[size_t(index)].valid)
            return nullptr;
        return &colors_[size_t(index)];
    };
    const Color* bg = color(def.bg);
    const bool bordered = std::any_of(def.borders.begin(), def.borders.end(), [](const Border& b) {
        return b.style != QTextFrameFormat::BorderStyle_None;
    });
    if (!bg && !bordered)
        return;
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    if (bg)
        cf.setBackground(bg->color);
    // When any side has a style, all four sides are set. A side with no style gets width 0, and a
    // shown width of 15 twips gives 1 px.
    for (size_t side = 0; side < 4 && bordered; ++side) {
        const Border& b = def.borders[side];
        const CellSide& p = kCellSides[side];
        const bool shown = b.style != QTextFrameFormat::BorderStyle_None;
        cf.setProperty(p.width, shown ? b.twips / kTwipsPerPixel : 0.0);
        cf.setProperty(p.style, int(b.style));
        if (const Color* c = color(b.color); c && shown)
            cf.setProperty(p.brush, QBrush(c->color));
    }
    cell.setFormat(cf);
}

void Reader::cellBreak() {
    flushBytes();
    // No cell is open yet: one is opened when the paragraph is in a table or a table is open.
    if (!inTable_ || cellDone_ || rowDone_) {
        if (g().par.intbl || inTable_)
            prepareCell();
        // No table could open, either because the paragraph is not \intbl or because the cell
        // budget is spent.
        if (!inTable_) {
            // Cell marks outside a table, or past the cell budget: keep the texts apart.
            appendUnicode('\t');
            return;
        }
    }
    // "\par\cell" ends the same paragraph twice, and the second is not a new empty block.
    if (pendingPar_)
        pendingPar_ = false; // the cell mark ends the paragraph already ended
    else
        finishBlock();
    cellDone_ = true;
}

void Reader::rowBreak() {
    flushBytes();
    if (!inTable_) {
        // With the budget spent, a row's text still ends on its own line.
        if (committedCells_ >= maxCells_)
            paragraphBreak();
        return;
    }
    flushRun();
    // Word repeats the row definition just before \row; either way it is the one in force.
    table_.rows.back().defs = cellDefs_;
    table_.rows.back().defined = true;
    rowDone_ = true;
    cellDone_ = false;
    pendingPar_ = false;
}

void Reader::finishPicture() {
    // The picture state is reset before anything is emitted, so a new \pict can start cleanly.
    Picture pict = std::move(pict_);
    pict_ = Picture{};
    // Only visible PNG or JPEG data with bytes in it is shown.
    if (!pict.visible || (pict.kind != 1 && pict.kind != 2) || pict.data.isEmpty())
        return;
    if (text_) {
        needsDocument_ = true;
        return;
    }
    QBuffer buffer(&pict.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pict.kind == 1 ? "png" : "jpeg");
    // The size comes from the image header without decoding, so oversized pictures are rejected
    // before any pixels are allocated.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 16384 || size.height() > 16384)
        return;
    // A few bytes of PNG can unpack to a huge canvas: all pictures together get an allowance
    // that grows with the input.
    const int64_t pixels = int64_t(size.width()) * size.height();
    if (pixels > pixelBudget_)
        return;
    pixelBudget_ -= pixels;
    QImage image = reader.read();
    if (image.isNull())
        return;
    auto displayed = [](int64_t goal, int64_t scale, int natural) {
        scale = scale > 0 ? std::min<int64_t>(scale, 10000) : 100;
        // A goal size in twips is scaled and turned into pixels: 2880 twips at 50% gives 2880 * 50
        // / 100 / 15 = 96 px. With no goal, the pixel size is scaled. A scale of zero or less
        // means 100%, and scales are capped at 10000%.
        const double px = goal > 0 ? double(goal) * double(scale) / 100.0 / kTwipsPerPixel
                                   : double(natural) * double(scale) / 100.0;
        return std::clamp(px, 1.0, 10000.0);
    };
    const double w = displayed(pict.goalw, pict.scalex, image.width());
    const double h = displayed(pict.goalh, pict.scaley, image.height());
    // A counter keeps each picture's resource name apart.
    const QString name = QStringLiteral("rtfimage:%1").arg(++imageCount_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    // The picture lands in the paragraph or cell content would go to, after the text before it.
    beginContent();
    flushRun();
    QTextImageFormat fmt;
    // The current character format is merged in, so a picture inside a link or run keeps that
    // run's properties.
    fmt.merge(charFormat(g().chr));
    fmt.setName(name);
    fmt.setWidth(w);
    fmt.setHeight(h);
    emitImage(fmt);
}

const QTextCharFormat& Reader::charFormat(const CharState& s) {
    if (auto it = charFormats_.find(s); it != charFormats_.end())
        return it->second;
    // A full cache is emptied, which also invalidates references returned earlier. Callers use the
    // result right away.
    if (charFormats_.size() >= 4096)
        charFormats_.clear();
    QTextCharFormat f;
    if (s.font >= 0) {
        if (const Font* font = this->font(s.font); font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
    }
    // Half-points to points: 24 gives 12 pt.
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(s.underline));
    if (s.strike)
        f.setFontStrikeOut(true);
    auto color = [this](int index) -> const Color* {
        if (index < 0 || size_t(index) >= colors_.size() || !colors_[size_t(index)].valid)
            return nullptr;
        return &colors_[size_t(index)];
    };
    if (const Color* c = color(s.fg))
        f.setForeground(c->color);
    if (const Color* c = color(s.bg))
        f.setBackground(c->color);
    // An underline colour applies only when the text is underlined.
    if (const Color* c = color(s.ulColor); c && s.underline)
        f.setUnderlineColor(c->color);
    if (s.vpos == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vpos == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.caps == 1)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (s.caps == 2)
        f.setFontCapitalization(QFont::SmallCaps);
    // A link index outside hrefs_ gives no link.
    if (s.href >= 0 && size_t(s.href) < hrefs_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(hrefs_[size_t(s.href)]);
    }
    return charFormats_.emplace(s, f).first->second;
}

const QTextBlockFormat& Reader::blockFormat(const ParState& s) {
    // Consecutive paragraphs mostly share one state, so one entry is enough.
    if (haveBlockFormat_ && s == lastPar_)
        return lastBlockFormat_;
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                               Qt::AlignJustify};
    // The mask keeps the index inside the four alignments.
    f.setAlignment(kAlign[s.align & 3]);
    if (s.li)
        f.setLeftMargin(s.li / kTwipsPerPixel);
    if (s.ri)
        f.setRightMargin(s.ri / kTwipsPerPixel);
    if (s.fi)
        f.setTextIndent(s.fi / kTwipsPerPixel);
    if (s.sb)
        f.setTopMargin(s.sb / kTwipsPerPixel);
    if (s.sa)
        f.setBottomMargin(s.sa / kTwipsPerPixel);
    // 240 twips is single spacing, so sl 360 with \slmult gives 150%. Without it, 360 gives a
    // minimum of 24 px and -300 gives a fixed 20 px.
    if (s.sl > 0 && s.slmult)
        f.setLineHeight(s.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (s.sl > 0)
        f.setLineHeight(s.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (s.sl < 0)
        f.setLineHeight(-s.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    if (s.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    lastPar_ = s;
    lastBlockFormat_ = f;
    haveBlockFormat_ = true;
    return lastBlockFormat_;
}

void Reader::applyKeyword(KwInfo info, bool hasParam, int param) {
    // Document settings and destination words act in any destination. All other words depend on
    // the destination.
    if (info.kw == kUnknown || applyDestinationKeyword(info, param))
        return;
    switch (g().dest) {
    case Dest::FontTable:
        applyFontKeyword(info.kw, param);
        return;
    case Dest::ColorTable:
        applyColorKeyword(info.kw, param);
        return;
    case Dest::Picture:
        applyPictureKeyword(info, param);
        return;
    case Dest::Text:
    // Field instructions take formatting words, but only character words add text to them.
    case Dest::FieldInst:
        break;
    default:
        return;
    }
    // Formatting ends the bytes gathered so far: they belong to the old format.
    flushBytes();
    // A word with no parameter, or any nonzero one, turns a toggle on, so \b0 turns bold off.
    const bool on = !hasParam || param != 0;
    if (applyCharFormat(info, on, param) || applyParagraphFormat(info, on, param))
        return;
    if (g().dest == Dest::Text)
        applyTextKeyword(info, param);
    else if (info.kw == kChar)
        appendUnicode(info.value); // a field's instruction keeps its characters
}

// The document's settings and the words that start destinations, in any destination.
bool Reader::applyDestinationKeyword(KwInfo info, int param) {
    Group& st = g();
    switch (info.kw) {
    case kCodePage:
        // The keyword's own value takes precedence over its parameter. Zero or less keeps the
        // current code page.
        if (const int cp = info.value ? info.value : param; cp > 0)
            docCodePage_ = cp;
        return true;
    case kDeff:
        deff_ = param;
        // Only the root group and groups one level down take \deff as their font, and only when no
        // font is set.
        if (stack_.size() <= 2 && st.chr.font < 0)
            st.chr.font = param;
        return true;
    case kUc:
        st.uc = std::clamp(param, 0, 255);
        return true;
    case kU:
        if (st.dest == Dest::Skip || st.dest == Dest::Upr || st.dest == Dest::Picture)
            return true;
        // Negative parameters are 16-bit values: -4064 gives 61472.
        appendUnicode(param < 0 ? param + 65536 : param);
        // The fallback characters follow only for parameters in 16-bit range.
        if (param >= -32768 && param <= 65535)
            skipChars_ = st.uc;
        return true;
    case kSkipDest:
        flushBytes();
        st.dest = Dest::Skip;
        return true;
    case kFonttbl:
        flushBytes();
        st.dest = Dest::FontTable;
        fontDef_ = -1;
        return true;
    case kColortbl:
        flushBytes();
        st.dest = Dest::ColorTable;
        red_ = green_ = blue_ = -1;
        return true;
    case kPict:
        flushBytes();
        // A picture inside a picture, or outside text, is skipped whole.
        if (pict_.active || st.dest != Dest::Text) {
            st.dest = Dest::Skip;
            return true;
        }
        pict_ = Picture{};
        pict_.active = true;
        pict_.visible = !st.chr.hidden;
        pict_.depth = qsizetype(stack_.size());
        st.dest = Dest::Picture;
        return true;
    case kField:
        flushBytes();
        // Fields past 64 are not tracked, and their groups act as plain text.
        if (fields_.size() < 64)
            fields_.push_back({qsizetype(stack_.size()), {}});
        return true;
    case kFldinst:
        flushBytes();
        if (st.dest == Dest::Text)
            st.dest = Dest::FieldInst;
        return true;
    case kFldrslt:
        flushBytes();
        if (st.dest != Dest::Text || fields_.empty())
            return true;
        // The link target is worked out once per field, when its result starts.
        if (Field& field = fields_.back(); field.href == -2) {
            field.href = -1;
            if (QString url = hyperlinkTarget(field.inst); !url.isEmpty()) {
                hrefs_.push_back(url);
                field.href = int(hrefs_.size()) - 1;
            }
        }
        // The result group's text carries the link, and groups inside it inherit it.
        if (fields_.back().href >= 0)
            st.chr.href = fields_.back().href;
        return true;
    case kVisibleDest:
        // Marks the group that holds a list item's number or bullet, which \pard checks.
        st.listText = info.value == 1;
        return true;
    case kUpr:
        flushBytes();
        st.uprOuter = st.dest;
        st.dest = Dest::Upr;
        return true;
    case kUd:
        flushBytes();
        if (st.dest == Dest::Upr)
            st.dest = st.uprOuter;
        return true;
    default:
        return false;
    }
}

void Reader::applyFontKeyword(Kw kw, int param) {
    switch (kw) {
    case kF:
        flushBytes();
        // A new definition replaces what was stored under its number. Numbers out of range still
        // end the previous definition.
        fontDef_ = param;
        fontDefDepth_ = qsizetype(stack_.size());
        if (param >= 0 && param < kMaxFonts) {
            if (size_t(param) >= fonts_.size())
                fonts_.resize(size_t(param) + 1);
            fonts_[size_t(param)] = Font{};
        }
        return;
    case kFcharset:
        if (Font* f = font(fontDef_))
            f->charset = param;
        return;
    case kCpg:
        if (Font* f = font(fontDef_); f && param > 0)
            f->cpg = param;
        return;
    default:
        return;
    }
}

void Reader::applyColorKeyword(Kw kw, int param) {
    if (kw == kRed)
        red_ = param;
    else if (kw == kGreen)
        green_ = param;
    else if (kw == kBlue)
        blue_ = param;
}

void Reader::applyPictureKeyword(KwInfo info, int param) {
    switch (info.kw) {
    case kBlip:
        // The blip keyword's value gives the picture kind.
        pict_.kind = info.value;
        return;
    case kPicwgoal:
        pict_.goalw = param;
        return;
    case kPichgoal:
        pict_.goalh = param;
        return;
    case kPicscalex:
        pict_.scalex = param;
        return;
    case kPicscaley:
        pict_.scaley = param;
        return;
    default:
        return;
    }
}

bool Reader::applyCharFormat(KwInfo info, bool on, int param) {
    CharState& chr = g().chr;
    switch (info.kw) {
    case kF:
        chr.font = param;
        return true;
    case kFs:
        // Zero or negative sizes return to 12 pt, and sizes are capped at kMaxHalfPoints.
        chr.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : 24;
        return true;
    case kB:
        chr.bold = on;
        return true;
    case kI:
        chr.italic = on;
        return true;
    case kUl:
        chr.underline = on ? QTextCharFormat::SingleUnderline : 0;
        return true;
    case kUlStyle:
        chr.underline = on ? uint8_t(info.value) : 0;
        return true;
    case kUlnone:
        chr.underline = 0;
        return true;
    case kUlc:
        chr.ulColor = param;
        return true;
    case kStrike:
        chr.strike = on;
        return true;
    case kCf:
        chr.fg = param;
        return true;
    case kCb:
        chr.bg = param;
        return true;
    case kSuper:
        chr.vpos = on ? 1 : 0;
        return true;
    case kSub:
        chr.vpos = on ? 2 : 0;
        return true;
    case kNosupersub:
        chr.vpos = 0;
        return true;
    case kCaps:
        chr.caps = on ? 1 : 0;
        return true;
    case kScaps:
        chr.caps = on ? 2 : 0;
        return true;
    case kV:
        chr.hidden = on;
        return true;
    case kPlain: {
        const int href = chr.href;
        // Everything else returns to its default, with the document's default font.
        chr = CharState{};
        chr.font = deff_;
        chr.href = href; // a link stays a link through \plain
        return true;
    }
    default:
        return false;
    }
}

bool Reader::applyParagraphFormat(KwInfo info, bool on, int param) {
    ParState& par = g().par;
    switch (info.kw) {
    case kPard: {
        // Producers reset the paragraph inside a bullet's group; it still is in its cell.
        const bool intbl = g().listText && par.intbl;
        par = ParState{};
        par.intbl = intbl;
        return true;
    }
    case kAlign:
        par.align = uint8_t(info.value);
        return true;
    case kLi:
        par.li = clampTwips(param);
        return true;
    case kRi:
        par.ri = clampTwips(param);
        return true;
    case kFi:
        par.fi = clampTwips(param);
        return true;
    case kSb:
        // Space before and after is never negative.
        par.sb = std::clamp(param, 0, kMaxTwips);
        return true;
    case kSa:
        par.sa = std::clamp(param, 0, kMaxTwips);
        return true;
    case kSl:
        par.sl = clampTwips(param);
        return true;
    case kSlmult:
        par.slmult = on;
        return true;
    case kIntbl:
        par.intbl = on;
        return true;
    case kRtlpar:
        par.rtl = true;
        return true;
    case kLtrpar:
        par.rtl = false;
        return true;
    default:
        return false;
    }
}

// Breaks, characters and tables: what only the document's own text has.
void Reader::applyTextKeyword(KwInfo info, int param) {
    switch (info.kw) {
    case kPar:
        paragraphBreak();
        return;
    case kLine:
        appendUnicode(QChar::LineSeparator);
        return;
    case kChar:
        appendUnicode(info.value);
        return;
    case kCell:
        cellBreak();
        return;
    case kRow:
        rowBreak();
        return;
    case kNestcell:
        // Nested tables are flattened: a nested cell becomes a tab and a nested row a new
        // paragraph.
        appendUnicode('\t');
        return;
    case kNestrow:
        paragraphBreak();
        return;
    default:
        // Anything else may belong to the row definition being built.
        applyRowDefinition(info, param);
        return;
    }
}

// The cells of the row being defined: their edges, borders, shading and merges.
void Reader::applyRowDefinition(KwInfo info, int param) {
    switch (info.kw) {
    case kTrowd:
        // A new row definition starts empty, and rows gathered before it keep their own.
        cellDefs_.clear();
        nextDef_ = CellDef{};
        borderSide_ = -1;
        return;
    case kCellx:
        nextDef_.right = clampTwips(param);
        // Definitions past kMaxColumns are dropped, but nextDef_ is still reset.
        if (cellDefs_.size() < size_t(kMaxColumns))
            cellDefs_.push_back(nextDef_);
        nextDef_ = CellDef{};
        borderSide_ = -1;
        return;
    case kClbrdr:
        // The border words that follow now describe this side, which starts again from defaults.
        borderSide_ = info.value;
        nextDef_.borders[size_t(borderSide_)] = Border{};
        return;
    case kBrdrOther:
        // The border words that follow belong to something other than a cell side.
        borderSide_ = -1;
        return;
    case kBrdrStyle:
        if (borderSide_ >= 0)
            nextDef_.borders[size_t(borderSide_)].style = uint8_t(info.value);
        return;
    case kBrdrw:
        if (borderSide_ >= 0)
            nextDef_.borders[size_t(borderSide_)].twips = std::clamp(param, 1, 255);
        return;
    case kBrdrcf:
        if (borderSide_ >= 0)
            nextDef_.borders[size_t(borderSide_)].color = param;
        return;
    case kCellMerge:
        // Values up to 2 set the vertical mark. Larger ones set the horizontal mark, which is true
        // only for 4.
        if (info.value <= 2)
            nextDef_.vmerge = uint8_t(info.value);
        else
            nextDef_.hmerge = info.value == 4;
        return;
    case kClcbpat:
        nextDef_.bg = param;
        return;
    default:
        return;
    }
}

} // namespace

// Text as the document's plain text gives it: the line breaks a cursor's insertText makes
// blocks of, line separators as '\n', no-break spaces as spaces.
void appendShownText(QString& out, QStringView text) {
    const qsizetype n = text.size();
    qsizetype plain = 0; // start of the run still to copy as it is
    // Copies the text unchanged between the characters that need converting. "a\r\nb" followed by
    // U+00A0 and "c" gives "a\nb c".
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n' && c != 0x00A0 && c != 0x2028 && c != 0x2029 && c != 0xFDD0 &&
            c != 0xFDD1)
            continue;
        out.append(text.mid(plain, i - plain));
        if (c == 0x00A0) {
            out.append(u' ');
        } else {
            // CR followed by LF is a single break.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.append(u'\n');
        }
        plain = i + 1;
    }
    out.append(text.mid(plain));
}

bool isTableLeadBlock(const QTextBlock& block) {
    // The block must still be empty at the document's start and be directly followed by a table.
    return block.isValid() && block.position() == 0 && block.length() == 1 &&
           block.blockFormat().boolProperty(kTableLeadProperty) && block.next().isValid() &&
           QTextCursor(block.next()).currentTable() != nullptr;
}

bool isRtf(const QByteArray& data) {
    qsizetype i = 0;
    // Leading whitespace is allowed before "{\rtf".
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

bool readRtf(const QByteArray& rtf, QTextDocument& doc) {
    if (!isRtf(rtf))
        return false;
    // The load records no undo steps. The document's own setting is restored afterwards.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    Reader(rtf, doc).run();
    doc.setUndoRedoEnabled(undo);
    return true;
}

std::optional<QString> readRtfText(const QByteArray& rtf) {
    // Returns nothing for input that is not RTF, and for input whose text only a laid-out document
    // would give.
    if (!isRtf(rtf))
        return std::nullopt;
    QString text;
    Reader reader(rtf, text);
    reader.run();
    if (reader.needsDocument())
        return std::nullopt;
    return text;
}

} // namespace scrapwell
