#include "content/rtfreader.h"

#include "content/cellborders.h"
#include "content/rtfcodepage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <climits>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrapwell {

namespace {

using rtf::CodePageDecoder;

constexpr int kTableLeadProperty = QTextFormat::UserProperty + 0x7254;

// Deeper groups still parse, but share the state of the deepest tracked one.
constexpr int kMaxDepth = 256;
// Word's own limits: 63 columns, 1638 points.
constexpr int kMaxColumns = 63;
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxTwips = 31680; // 22 inches
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxFonts = 4096;
// Longest font name or field instruction kept; nothing real comes near.
constexpr qsizetype kMaxName = 8192;

enum class Dest : uint8_t { Text, Skip, FontTable, ColorTable, FieldInst, Picture, Upr };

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

enum Kw : uint8_t {
    kUnknown,
    kAnsi,
    kMac,
    kPc,
    kPca,
    kAnsicpg,
    kDeff,
    kUc,
    kU,
    kBin,
    kSkipDest,
    kFonttbl,
    kColortbl,
    kPict,
    kField,
    kFldinst,
    kFldrslt,
    kVisibleDest, // shppict, pntext, listtext, object results: content shows
    kUpr,
    kUd,
    kF,
    kFcharset,
    kCpg,
    kRed,
    kGreen,
    kBlue,
    kFs,
    kB,
    kI,
    kUl,
    kUlStyle,
    kUlnone,
    kUlc,
    kStrike,
    kCf,
    kCb,
    kSuper,
    kSub,
    kNosupersub,
    kCaps,
    kScaps,
    kV,
    kPlain,
    kPard,
    kAlign,
    kLi,
    kRi,
    kFi,
    kSb,
    kSa,
    kSl,
    kSlmult,
    kIntbl,
    kRtlpar,
    kLtrpar,
    kPar,
    kLine,
    kChar,
    kCell,
    kRow,
    kTrowd,
    kCellx,
    kCellMerge,
    kClcbpat,
    kClbrdr,    // a side of the cell being defined: 0 left, 1 top, 2 right, 3 bottom
    kBrdrOther, // borders of paragraphs, rows and pages: not kept
    kBrdrStyle,
    kBrdrw,
    kBrdrcf,
    kNestcell,
    kNestrow,
    kBlip,
    kPicwgoal,
    kPichgoal,
    kPicscalex,
    kPicscaley,
};

struct KwInfo {
    Kw kw = kUnknown;
    int value = 0;
};

// Control words are a few letters: a short multiplicative hash beats hashing them as strings.
struct KeywordHash {
    std::size_t operator()(std::string_view s) const noexcept {
        std::size_t h = s.size();
        for (const char c : s)
            h = h * 131 + static_cast<unsigned char>(c);
        return h;
    }
};
using KeywordMap = std::unordered_map<std::string_view, KwInfo, KeywordHash>;

const KeywordMap& keywords() {
    static const KeywordMap map = [] {
        KeywordMap m{
            {"ansi", {kAnsi}},
            {"mac", {kMac}},
            {"pc", {kPc}},
            {"pca", {kPca}},
            {"ansicpg", {kAnsicpg}},
            {"deff", {kDeff}},
            {"uc", {kUc}},
            {"u", {kU}},
            {"bin", {kBin}},
            {"fonttbl", {kFonttbl}},
            {"colortbl", {kColortbl}},
            {"pict", {kPict}},
            {"field", {kField}},
            {"fldinst", {kFldinst}},
            {"fldrslt", {kFldrslt}},
            {"shppict", {kVisibleDest}},
            {"pntext", {kVisibleDest, 1}},
            {"listtext", {kVisibleDest, 1}},
            {"result", {kVisibleDest}},
            {"upr", {kUpr}},
            {"ud", {kUd}},
            {"f", {kF}},
            {"fcharset", {kFcharset}},
            {"cpg", {kCpg}},
            {"red", {kRed}},
            {"green", {kGreen}},
            {"blue", {kBlue}},
            {"fs", {kFs}},
            {"b", {kB}},
            {"i", {kI}},
            {"ul", {kUl}},
            {"ulnone", {kUlnone}},
            {"ulc", {kUlc}},
            {"strike", {kStrike}},
            {"striked", {kStrike}},
            {"cf", {kCf}},
            {"cb", {kCb}},
            {"chcbpat", {kCb}},
            {"highlight", {kCb}},
            {"super", {kSuper}},
            {"sub", {kSub}},
            {"nosupersub", {kNosupersub}},
            {"caps", {kCaps}},
            {"scaps", {kScaps}},
            {"v", {kV}},
            {"plain", {kPlain}},
            {"pard", {kPard}},
            {"ql", {kAlign, 0}},
            {"qc", {kAlign, 1}},
            {"qr", {kAlign, 2}},
            {"qj", {kAlign, 3}},
            {"qd", {kAlign, 3}},
            {"li", {kLi}},
            {"ri", {kRi}},
            {"fi", {kFi}},
            {"sb", {kSb}},
            {"sa", {kSa}},
            {"sl", {kSl}},
            {"slmult", {kSlmult}},
            {"intbl", {kIntbl}},
            {"rtlpar", {kRtlpar}},
            {"ltrpar", {kLtrpar}},
            {"par", {kPar}},
            {"page", {kPar}},
            {"sect", {kPar}},
            {"column", {kPar}},
            {"line", {kLine}},
            {"tab", {kChar, '\t'}},
            {"emdash", {kChar, 0x2014}},
            {"endash", {kChar, 0x2013}},
            {"emspace", {kChar, 0x2003}},
            {"enspace", {kChar, 0x2002}},
            {"qmspace", {kChar, 0x2005}},
            {"bullet", {kChar, 0x2022}},
            {"lquote", {kChar, 0x2018}},
            {"rquote", {kChar, 0x2019}},
            {"ldblquote", {kChar, 0x201C}},
            {"rdblquote", {kChar, 0x201D}},
            {"zwj", {kChar, 0x200D}},
            {"zwnj", {kChar, 0x200C}},
            {"ltrmark", {kChar, 0x200E}},
            {"rtlmark", {kChar, 0x200F}},
            {"cell", {kCell}},
            {"row", {kRow}},
            {"trowd", {kTrowd}},
            {"cellx", {kCellx}},
            {"clvmgf", {kCellMerge, 1}},
            {"clvmrg", {kCellMerge, 2}},
            {"clmgf", {kCellMerge, 3}},
            {"clmrg", {kCellMerge, 4}},
            {"clcbpat", {kClcbpat}},
            {"brdrw", {kBrdrw}},
            {"brdrcf", {kBrdrcf}},
            {"nestcell", {kNestcell}},
            {"nestrow", {kNestrow}},
            {"pngblip", {kBlip, 1}},
            {"jpegblip", {kBlip, 2}},
            {"wmetafile", {kBlip, 3}},
            {"emfblip", {kBlip, 3}},
            {"macpict", {kBlip, 3}},
            {"pmmetafile", {kBlip, 3}},
            {"dibitmap", {kBlip, 3}},
            {"wbitmap", {kBlip, 3}},
            {"picwgoal", {kPicwgoal}},
            {"pichgoal", {kPichgoal}},
            {"picscalex", {kPicscalex}},
            {"picscaley", {kPicscaley}},
        };
        // Underline variants; all but these styles show as a plain line.
        for (const char* name : {"uld", "uldb", "ulth", "ulw", "ulthd", "ulhair", "ulldash"})
            m[name] = {kUlStyle, QTextCharFormat::SingleUnderline};
        m["uld"] = {kUlStyle, QTextCharFormat::DotLine};
        m["ulthd"] = {kUlStyle, QTextCharFormat::DotLine};
        for (const char* name : {"uldash", "ulthdash", "ulldash", "ulthldash"})
            m[name] = {kUlStyle, QTextCharFormat::DashUnderline};
        for (const char* name : {"uldashd", "ulthdashd"})
            m[name] = {kUlStyle, QTextCharFormat::DashDotLine};
        for (const char* name : {"uldashdd", "ulthdashdd"})
            m[name] = {kUlStyle, QTextCharFormat::DashDotDotLine};
        for (const char* name : {"ulwave", "ulhwave", "ululdbwave"})
            m[name] = {kUlStyle, QTextCharFormat::WaveUnderline};
        for (int side = 0; side < 4; ++side)
            m[kCellSides[size_t(side)].rtf] = {kClbrdr, side};
        // Border styles as QTextFrameFormat::BorderStyle; Word's others draw solid or double.
        for (int style = 0; style < int(kBorderStyleWords.size()); ++style)
            m[kBorderStyleWords[size_t(style)]] = {kBrdrStyle, style};
        for (const char* name :
             {"brdrth", "brdrsh", "brdrhair", "brdrwavy", "brdrdashdotstr", "brdrframe"})
            m[name] = {kBrdrStyle, QTextFrameFormat::BorderStyle_Solid};
        for (const char* name : {"brdrnil", "brdrtbl"})
            m[name] = {kBrdrStyle, QTextFrameFormat::BorderStyle_None};
        for (const char* name :
             {"brdrtriple", "brdrwavydb", "brdrthtnsg", "brdrtnthsg", "brdrtnthtnsg", "brdrthtnmg",
              "brdrtnthmg", "brdrtnthtnmg", "brdrthtnlg", "brdrtnthlg", "brdrtnthtnlg"})
            m[name] = {kBrdrStyle, QTextFrameFormat::BorderStyle_Double};
        m["brdrdashsm"] = {kBrdrStyle, QTextFrameFormat::BorderStyle_Dashed};
        for (const char* name : {"trbrdrl", "trbrdrt", "trbrdrr", "trbrdrb", "trbrdrh", "trbrdrv",
                                 "brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box",
                                 "chbrdr", "pgbrdrt", "pgbrdrb", "pgbrdrl", "pgbrdrr"})
            m[name] = {kBrdrOther};
        // Destinations whose content never shows in the text.
        for (const char* name : {"stylesheet",
                                 "info",
                                 "header",
                                 "headerl",
                                 "headerr",
                                 "headerf",
                                 "footer",
                                 "footerl",
                                 "footerr",
                                 "footerf",
                                 "footnote",
                                 "annotation",
                                 "nonshppict",
                                 "pn",
                                 "filetbl",
                                 "revtbl",
                                 "listtable",
                                 "listoverridetable",
                                 "rsidtbl",
                                 "xe",
                                 "tc",
                                 "txe",
                                 "objdata",
                                 "objclass",
                                 "objname",
                                 "ftnsep",
                                 "ftnsepc",
                                 "ftncn",
                                 "aftnsep",
                                 "aftnsepc",
                                 "aftncn",
                                 "template",
                                 "docvar",
                                 "bkmkstart",
                                 "bkmkend",
                                 "datafield",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "pgdsctbl",
                                 "generator",
                                 "userprops",
                                 "xmlnstbl",
                                 "mmathPr",
                                 "wgrffmtfilter",
                                 "fchars",
                                 "lchars",
                                 "atnid",
                                 "atnauthor",
                                 "atndate",
                                 "atnref",
                                 "atrfstart",
                                 "atrfend",
                                 "picprop",
                                 "blipuid",
                                 "sp",
                                 "sn",
                                 "sv",
                                 "do",
                                 "shpinst",
                                 "shptxt",
                                 "fldtype",
                                 "ffdeftext",
                                 "formfield",
                                 "htmltag",
                                 "mhtmltag",
                                 "passwordhash",
                                 "protusertbl",
                                 "oldcprops",
                                 "oldpprops",
                                 "oldsprops",
                                 "oldtprops",
                                 "panose",
                                 "falt",
                                 "keycode",
                                 "company",
                                 "operator",
                                 "author",
                                 "title",
                                 "subject",
                                 "keywords",
                                 "comment",
                                 "doccomm"})
            m[name] = {kSkipDest};
        return m;
    }();
    return map;
}

bool handledAfterStar(Kw kw) {
    switch (kw) {
    case kFonttbl:
    case kColortbl:
    case kPict:
    case kField:
    case kFldinst:
    case kFldrslt:
    case kVisibleDest:
    case kUd:
        return true;
    default:
        return false;
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int clampTwips(int v) {
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

// "HYPERLINK "url" \l "anchor" \o "tip"" → url#anchor; empty for other fields.
QString hyperlinkTarget(const QString& inst) {
    const QString s = inst.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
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
            ++i;
        } else {
            while (i < s.size() && !s.at(i).isSpace())
                arg.append(s.at(i++));
        }
        return true;
    };
    QString url, anchor, arg;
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
    if (!anchor.isEmpty())
        url += u'#' + anchor;
    return url;
}

// Building a code page's table costs far more than reading a short clip: the tables are kept
// for the thread. A reader runs to its end without calling out, so one decoder serves all.
CodePageDecoder& sharedDecoder() {
    thread_local CodePageDecoder decoder;
    return decoder;
}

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
    struct Font {
        QString name;
        int charset = -1;
        int cpg = 0;
        bool named = false;
    };
    struct Color {
        QColor color;
        bool valid = false;
    };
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
    struct Field {
        qsizetype depth;
        QString inst;
        int href = -2; // index into hrefs_, -1 not a link, -2 not worked out yet
    };

    Group& g() { return stack_.back(); }
    void pushGroup();
    bool popGroup();
    void controlWord();
    void controlSymbol(char c);
    void text();
    void applyKeyword(KwInfo info, bool hasParam, int param);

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
    CodePageDecoder& decoder_ = sharedDecoder();

    std::vector<Group> stack_;
    int overflowDepth_ = 0;
    bool starPending_ = false;
    int skipChars_ = 0;
    char16_t highSurrogate_ = 0;

    int docCodePage_ = 1252;
    int deff_ = -1;
    // Fonts by number; numbers past kMaxFonts are treated as undefined.
    std::vector<Font> fonts_;
    Font* font(int index) {
        return index >= 0 && size_t(index) < fonts_.size() ? &fonts_[size_t(index)] : nullptr;
    }
    int fontDef_ = -1;
    qsizetype fontDefDepth_ = 0;
    std::vector<Color> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;

    QByteArray pending_;
    int pendingCp_ = 1252;
    QString run_;
    CharState runFmt_;
    bool pendingPar_ = false;
    bool blockDone_ = false;
    bool blockFormatted_ = false; // the current block has the format of blockPar_
    ParState blockPar_;

    std::vector<Field> fields_;
    std::vector<QString> hrefs_;
    Picture pict_;
    int imageCount_ = 0;
    int64_t pixelBudget_;

    // A table is gathered whole and inserted once: growing a QTextTable row by row costs a
    // rebuild of its cell grid each time.
    struct Op {
        enum Kind : uint8_t { Text, Block, BlockFormat, Image } kind;
        QString text;
        QTextFormat format;
    };
    using Cell = std::vector<Op>;
    // A side of a cell: a border shows when it has a style other than none.
    struct Border {
        int twips = 15;
        int color = -1;
        uint8_t style = QTextFrameFormat::BorderStyle_None;
    };
    // A cell of the row definition: its right edge in twips, shading, borders, merge marks.
    struct CellDef {
        int right = 0;
        int bg = -1;
        std::array<Border, 4> borders; // left, top, right, bottom
        uint8_t vmerge = 0;  // 1 first of a vertical merge, 2 continues the cell above
        bool hmerge = false; // continues the cell to the left
    };
    struct PendingRow {
        std::vector<Cell> cells;
        std::vector<CellDef> defs;
        bool defined = false;
    };
    struct PendingTable {
        std::vector<PendingRow> rows;
        int columns = 0;
    };
    void formatCell(QTextTableCell& cell, const CellDef& def);
    bool inTable_ = false;
    PendingTable table_;
    Cell& cellOps() { return table_.rows.back().cells.back(); }
    bool cellDone_ = false, rowDone_ = false;
    std::vector<CellDef> cellDefs_;
    CellDef nextDef_;
    int borderSide_ = -1; // the side of nextDef_ the border words describe; -1 none
    int merges_ = 0;
    qsizetype committedCells_ = 0;
    const qsizetype maxCells_;

    struct CharStateHash {
        size_t operator()(const CharState& s) const {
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
    std::unordered_map<CharState, QTextCharFormat, CharStateHash> charFormats_;
    ParState lastPar_;
    QTextBlockFormat lastBlockFormat_;
    bool haveBlockFormat_ = false;
};

void Reader::run() {
    if (doc_)
        doc_->clear();
    // A text-only read is one of many short ones: less room is taken ahead.
    stack_.reserve(text_ ? 32 : kMaxDepth);
    stack_.push_back(Group{});
    run_.reserve(text_ ? 1024 : 4096);
    pending_.reserve(text_ ? 1024 : 4096);
    cursor_.beginEditBlock();
    // Skip to the opening brace; isRtf has checked it is there.
    while (p_ < end_ && *p_ != '{')
        ++p_;
    ++p_;
    while (p_ < end_ && !needsDocument_) {
        const char c = *p_;
        if (c == '{') {
            ++p_;
            pushGroup();
        } else if (c == '}') {
            ++p_;
            if (!popGroup())
                break;
        } else if (c == '\\') {
            ++p_;
            if (p_ >= end_)
                break;
            if ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))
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
    if (!pendingPar_ && !blockDone_)
        finishBlock();
    if (inTable_)
        exitTable();
    cursor_.endEditBlock();
}

void Reader::pushGroup() {
    flushBytes();
    skipChars_ = 0;
    if (stack_.size() >= size_t(kMaxDepth)) {
        ++overflowDepth_;
        return;
    }
    stack_.push_back(stack_.back());
    if (starPending_)
        starPending_ = false;
}

bool Reader::popGroup() {
    flushBytes();
    skipChars_ = 0;
    starPending_ = false;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return true;
    }
    if (pict_.active && qsizetype(stack_.size()) == pict_.depth)
        finishPicture();
    if (stack_.size() == 1)
        return false; // the document's own group: the root state stays for the wrap-up
    if (fontDef_ >= 0 && qsizetype(stack_.size()) == fontDefDepth_) {
        // The group that named the font ends: so does its name, with or without ";".
        if (Font* f = font(fontDef_); f && !f->named) {
            f->name = f->name.trimmed();
            f->named = true;
        }
        fontDef_ = -1;
    }
    if ((g().dest == Dest::FontTable || g().dest == Dest::ColorTable) && !charFormats_.empty())
        charFormats_.clear(); // they may name fonts and colours anew
    stack_.pop_back();
    while (!fields_.empty() && fields_.back().depth > qsizetype(stack_.size()))
        fields_.pop_back();
    return !stack_.empty();
}

void Reader::controlWord() {
    const char* start = p_;
    while (p_ < end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z')))
        ++p_;
    std::string_view name(start, size_t(std::min<ptrdiff_t>(p_ - start, 32)));
    bool hasParam = false;
    int64_t value = 0;
    bool negative = false;
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && *(p_ + 1) >= '0' && *(p_ + 1) <= '9') {
        negative = true;
        ++p_;
    }
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
        hasParam = true;
        if (value < (int64_t(1) << 31))
            value = value * 10 + (*p_ - '0');
        ++p_;
    }
    if (p_ < end_ && *p_ == ' ')
        ++p_;
    value = std::min<int64_t>(value, INT32_MAX);
    const int param = int(negative ? -value : value);

    const auto& map = keywords();
    auto it = map.find(name);
    const KwInfo info = it == map.end() ? KwInfo{} : it->second;

    if (info.kw == kBin) {
        // Raw bytes follow; never let them be taken for syntax.
        flushBytes();
        const qsizetype n = std::clamp<int64_t>(param, 0, end_ - p_);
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
    applyKeyword(info, hasParam, param);
}

void Reader::controlSymbol(char c) {
    if (c == '\'') {
        int v = -1;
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
    switch (c) {
    case '\\':
    case '{':
    case '}':
        addBytes(&c, 1);
        break;
    case '~':
        appendUnicode(0x00A0);
        break;
    case '-':
        appendUnicode(0x00AD);
        break;
    case '_':
        appendUnicode(0x2011);
        break;
    case '\n':
    case '\r':
        applyKeyword({kPar}, false, 0);
        break;
    case '\t':
        appendUnicode('\t');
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
    int font = g().dest == Dest::FontTable ? fontDef_ : g().chr.font;
    if (font < 0)
        return docCodePage_;
    const Font* found = this->font(font);
    if (!found)
        return docCodePage_;
    const Font& f = *found;
    if (f.cpg > 0)
        return f.cpg;
    int cp = rtf::codePageForCharset(f.charset);
    if (cp == rtf::kSymbolCodePage && g().dest == Dest::FontTable)
        return docCodePage_; // the names of symbol fonts are plain text
    if (cp == rtf::kSymbolCodePage && !f.name.startsWith(QLatin1String("Symbol")))
        cp = rtf::kPrivateSymbolCodePage;
    return cp > 0 ? cp : docCodePage_;
}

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
    if (dest == Dest::Text && g().chr.hidden)
        return;
    const int cp = codePage();
    if (!pending_.isEmpty() && cp != pendingCp_)
        flushBytes();
    pendingCp_ = cp;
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
    if (highSurrogate_) {
        highSurrogate_ = 0;
        appendChars(u"\uFFFD");
    }
    if (g().dest == Dest::Text) {
        if (!beginContent()) {
            pending_.clear();
            return;
        }
        if (!(g().chr == runFmt_)) {
            flushRun();
            runFmt_ = g().chr;
        }
    }
    if (QString* t = target())
        decoder_.decode(pendingCp_, pending_.constData(), pending_.size(), *t);
    pending_.clear();
}

void Reader::appendUnicode(int code) {
    flushBytes();
    if ((code < 0x20 && code != '\t') || code > 0xFFFF)
        return;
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
    if (c == QChar::ParagraphSeparator)
        c = QChar::LineSeparator;
    else if (c == QChar::ObjectReplacementCharacter || (c >= 0xFDD0 && c <= 0xFDEF))
        c = 0xFFFD; // reserved by QTextDocument for objects and frames
    appendChars(QStringView(&c, 1));
}

void Reader::appendChars(QStringView s) {
    const Dest dest = g().dest;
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
    if (g().par.intbl) {
        if (!inTable_ || cellDone_ || rowDone_)
            prepareCell();
    } else if (inTable_) {
        exitTable();
    }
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
    if (text_) {
        blockPar_ = g().par;
        blockFormatted_ = true;
        text_->append(u'\n');
        return;
    }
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
    const auto cells = [this](qsizetype rows, qsizetype columns) {
        return committedCells_ + rows * std::max<qsizetype>(columns, 1);
    };
    if (!inTable_) {
        if (cells(1, qsizetype(cellDefs_.size())) > maxCells_)
            return;
        inTable_ = true;
        table_ = PendingTable{};
        table_.rows.push_back({std::vector<Cell>(1), {}, false});
        if (!pendingPar_ && cursor_.atStart() && cursor_.block().length() == 1) {
            // The document starts with the table: the paragraph before it is only there
            // because a document has one.
            QTextBlockFormat lead = cursor_.blockFormat();
            lead.setProperty(kTableLeadProperty, true);
            cursor_.setBlockFormat(lead);
        }
        pendingPar_ = false; // the table starts a block of its own
    } else if (rowDone_) {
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
    PendingTable t = std::move(table_);
    table_ = PendingTable{};
    cellDone_ = rowDone_ = false;
    pendingPar_ = false;
    blockDone_ = false;
    blockFormatted_ = false;
    const int rows = int(t.rows.size());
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
                    const auto first = std::upper_bound(edges.begin(), edges.end(), prevRight);
                    const auto last =
                        std::lower_bound(edges.begin(), edges.end(), row.defs[i].right);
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
            for (int c = p.col; c < p.col + p.colSpan && c < columns; ++c)
                above[size_t(c)] = {r, int(i)};
        }
    }

    // The lines are the cells' own, as the row definitions give them: a table without any has
    // none.
    QTextTableFormat fmt;
    fmt.setBorder(0);
    fmt.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    fmt.setBorderCollapse(true);
    fmt.setCellPadding(2);
    fmt.setCellSpacing(0);
    std::vector<int> rights;
    if (grid) {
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
            const int edge = size_t(i) < rights.size() ? rights[size_t(i)] : prev + 1440;
            const int w = std::clamp(edge - prev, 15, kMaxTwips);
            widths.append(QTextLength(QTextLength::FixedLength, w / kTwipsPerPixel));
            prev = edge;
        }
        fmt.setColumnWidthConstraints(widths);
    }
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
            if (owner.col >= columns)
                continue;
            QTextTableCell cell = table->cellAt(ownerRow, owner.col);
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
        table->mergeCells(r, p.col, std::min(p.rowSpan, rows - r),
                          std::min(p.colSpan, columns - p.col));
    }
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
}

// Shading and borders of the cell's definition.
void Reader::formatCell(QTextTableCell& cell, const CellDef& def) {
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
    if (!inTable_ || cellDone_ || rowDone_) {
        if (g().par.intbl || inTable_)
            prepareCell();
        if (!inTable_) {
            // Cell marks outside a table, or past the cell budget: keep the texts apart.
            appendUnicode('\t');
            return;
        }
    }
    if (pendingPar_)
        pendingPar_ = false; // the cell mark ends the paragraph already ended
    else
        finishBlock();
    cellDone_ = true;
}

void Reader::rowBreak() {
    flushBytes();
    if (!inTable_) {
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
    Picture pict = std::move(pict_);
    pict_ = Picture{};
    if (!pict.visible || (pict.kind != 1 && pict.kind != 2) || pict.data.isEmpty())
        return;
    if (text_) {
        needsDocument_ = true;
        return;
    }
    QBuffer buffer(&pict.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pict.kind == 1 ? "png" : "jpeg");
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
        const double px = goal > 0 ? double(goal) * double(scale) / 100.0 / kTwipsPerPixel
                                   : double(natural) * double(scale) / 100.0;
        return std::clamp(px, 1.0, 10000.0);
    };
    const double w = displayed(pict.goalw, pict.scalex, image.width());
    const double h = displayed(pict.goalh, pict.scaley, image.height());
    const QString name = QStringLiteral("rtfimage:%1").arg(++imageCount_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    beginContent();
    flushRun();
    QTextImageFormat fmt;
    fmt.merge(charFormat(g().chr));
    fmt.setName(name);
    fmt.setWidth(w);
    fmt.setHeight(h);
    emitImage(fmt);
}

const QTextCharFormat& Reader::charFormat(const CharState& s) {
    if (auto it = charFormats_.find(s); it != charFormats_.end())
        return it->second;
    if (charFormats_.size() >= 4096)
        charFormats_.clear();
    QTextCharFormat f;
    if (s.font >= 0) {
        if (const Font* font = this->font(s.font); font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
    }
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
    if (s.href >= 0 && size_t(s.href) < hrefs_.size()) {
        f.setAnchor(true);
        f.setAnchorHref(hrefs_[size_t(s.href)]);
    }
    return charFormats_.emplace(s, f).first->second;
}

const QTextBlockFormat& Reader::blockFormat(const ParState& s) {
    if (haveBlockFormat_ && s == lastPar_)
        return lastBlockFormat_;
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                               Qt::AlignJustify};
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
    Group& st = g();
    CharState& chr = st.chr;
    ParState& par = st.par;
    const bool on = !hasParam || param != 0;
    switch (info.kw) {
    case kUnknown:
        return;
    case kAnsi:
        docCodePage_ = 1252;
        return;
    case kMac:
        docCodePage_ = 10000;
        return;
    case kPc:
        docCodePage_ = 437;
        return;
    case kPca:
        docCodePage_ = 850;
        return;
    case kAnsicpg:
        if (param > 0)
            docCodePage_ = param;
        return;
    case kDeff:
        deff_ = param;
        if (stack_.size() <= 2 && chr.font < 0)
            chr.font = param;
        return;
    case kUc:
        st.uc = std::clamp(param, 0, 255);
        return;
    case kU:
        if (st.dest == Dest::Skip || st.dest == Dest::Upr || st.dest == Dest::Picture)
            return;
        appendUnicode(param < 0 ? param + 65536 : param);
        if (param >= -32768 && param <= 65535)
            skipChars_ = st.uc;
        return;
    case kSkipDest:
        flushBytes();
        st.dest = Dest::Skip;
        return;
    case kFonttbl:
        flushBytes();
        st.dest = Dest::FontTable;
        fontDef_ = -1;
        return;
    case kColortbl:
        flushBytes();
        st.dest = Dest::ColorTable;
        red_ = green_ = blue_ = -1;
        return;
    case kPict:
        flushBytes();
        if (pict_.active || st.dest != Dest::Text) {
            st.dest = Dest::Skip;
            return;
        }
        pict_ = Picture{};
        pict_.active = true;
        pict_.visible = !chr.hidden;
        pict_.depth = qsizetype(stack_.size());
        st.dest = Dest::Picture;
        return;
    case kField:
        flushBytes();
        if (fields_.size() < 64)
            fields_.push_back({qsizetype(stack_.size()), {}});
        return;
    case kFldinst:
        flushBytes();
        if (st.dest == Dest::Text)
            st.dest = Dest::FieldInst;
        return;
    case kFldrslt:
        flushBytes();
        if (st.dest != Dest::Text || fields_.empty())
            return;
        if (Field& field = fields_.back(); field.href == -2) {
            field.href = -1;
            if (QString url = hyperlinkTarget(field.inst); !url.isEmpty()) {
                hrefs_.push_back(url);
                field.href = int(hrefs_.size()) - 1;
            }
        }
        if (fields_.back().href >= 0)
            chr.href = fields_.back().href;
        return;
    case kVisibleDest:
        st.listText = info.value == 1;
        return;
    case kUpr:
        flushBytes();
        st.uprOuter = st.dest;
        st.dest = Dest::Upr;
        return;
    case kUd:
        flushBytes();
        if (st.dest == Dest::Upr)
            st.dest = st.uprOuter;
        return;
    default:
        break;
    }

    if (st.dest == Dest::FontTable) {
        switch (info.kw) {
        case kF:
            flushBytes();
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
    if (st.dest == Dest::ColorTable) {
        if (info.kw == kRed)
            red_ = param;
        else if (info.kw == kGreen)
            green_ = param;
        else if (info.kw == kBlue)
            blue_ = param;
        return;
    }
    if (st.dest == Dest::Picture) {
        switch (info.kw) {
        case kBlip:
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
    if (st.dest != Dest::Text && st.dest != Dest::FieldInst)
        return;

    // Formatting ends the bytes gathered so far: they belong to the old format.
    flushBytes();
    switch (info.kw) {
    case kF:
        chr.font = param;
        return;
    case kFs:
        chr.halfPoints = param > 0 ? std::min(param, kMaxHalfPoints) : 24;
        return;
    case kB:
        chr.bold = on;
        return;
    case kI:
        chr.italic = on;
        return;
    case kUl:
        chr.underline = on ? QTextCharFormat::SingleUnderline : 0;
        return;
    case kUlStyle:
        chr.underline = on ? uint8_t(info.value) : 0;
        return;
    case kUlnone:
        chr.underline = 0;
        return;
    case kUlc:
        chr.ulColor = param;
        return;
    case kStrike:
        chr.strike = on;
        return;
    case kCf:
        chr.fg = param;
        return;
    case kCb:
        chr.bg = param;
        return;
    case kSuper:
        chr.vpos = on ? 1 : 0;
        return;
    case kSub:
        chr.vpos = on ? 2 : 0;
        return;
    case kNosupersub:
        chr.vpos = 0;
        return;
    case kCaps:
        chr.caps = on ? 1 : 0;
        return;
    case kScaps:
        chr.caps = on ? 2 : 0;
        return;
    case kV:
        chr.hidden = on;
        return;
    case kPlain: {
        const int href = chr.href;
        chr = CharState{};
        chr.font = deff_;
        chr.href = href; // a link stays a link through \plain
        return;
    }
    case kPard: {
        // Producers reset the paragraph inside a bullet's group; it still is in its cell.
        const bool intbl = st.listText && par.intbl;
        par = ParState{};
        par.intbl = intbl;
        return;
    }
    case kAlign:
        par.align = uint8_t(info.value);
        return;
    case kLi:
        par.li = clampTwips(param);
        return;
    case kRi:
        par.ri = clampTwips(param);
        return;
    case kFi:
        par.fi = clampTwips(param);
        return;
    case kSb:
        par.sb = std::clamp(param, 0, kMaxTwips);
        return;
    case kSa:
        par.sa = std::clamp(param, 0, kMaxTwips);
        return;
    case kSl:
        par.sl = clampTwips(param);
        return;
    case kSlmult:
        par.slmult = on;
        return;
    case kIntbl:
        par.intbl = on;
        return;
    case kRtlpar:
        par.rtl = true;
        return;
    case kLtrpar:
        par.rtl = false;
        return;
    default:
        break;
    }
    if (st.dest != Dest::Text) {
        if (info.kw == kChar)
            appendUnicode(info.value);
        return;
    }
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
    case kTrowd:
        cellDefs_.clear();
        nextDef_ = CellDef{};
        borderSide_ = -1;
        return;
    case kCellx:
        nextDef_.right = clampTwips(param);
        if (cellDefs_.size() < size_t(kMaxColumns))
            cellDefs_.push_back(nextDef_);
        nextDef_ = CellDef{};
        borderSide_ = -1;
        return;
    case kClbrdr:
        borderSide_ = info.value;
        nextDef_.borders[size_t(borderSide_)] = Border{};
        return;
    case kBrdrOther:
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
        if (info.value <= 2)
            nextDef_.vmerge = uint8_t(info.value);
        else
            nextDef_.hmerge = info.value == 4;
        return;
    case kClcbpat:
        nextDef_.bg = param;
        return;
    case kNestcell:
        appendUnicode('\t');
        return;
    case kNestrow:
        paragraphBreak();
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
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n' && c != 0x00A0 && c != 0x2028 && c != 0x2029 && c != 0xFDD0 &&
            c != 0xFDD1)
            continue;
        out.append(text.mid(plain, i - plain));
        if (c == 0x00A0) {
            out.append(u' ');
        } else {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.append(u'\n');
        }
        plain = i + 1;
    }
    out.append(text.mid(plain));
}

bool isTableLeadBlock(const QTextBlock& block) {
    return block.isValid() && block.position() == 0 && block.length() == 1 &&
           block.blockFormat().boolProperty(kTableLeadProperty) && block.next().isValid() &&
           QTextCursor(block.next()).currentTable() != nullptr;
}

bool isRtf(const QByteArray& data) {
    qsizetype i = 0;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return QByteArrayView(data).sliced(i).startsWith("{\\rtf");
}

bool readRtf(const QByteArray& rtf, QTextDocument& doc) {
    if (!isRtf(rtf))
        return false;
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    Reader(rtf, doc).run();
    doc.setUndoRedoEnabled(undo);
    return true;
}

std::optional<QString> readRtfText(const QByteArray& rtf) {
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

namespace scrapwell {

namespace {

// Charsets whose code page reads ASCII bytes as ASCII (the Windows single-byte ones); -1 and
// 1 (none given, default) take the document's.
bool asciiCharset(int charset) {
    switch (charset) {
    case -1:
    case 0:
    case 1:
    case 161:
    case 162:
    case 163:
    case 177:
    case 178:
    case 186:
    case 204:
    case 238:
        return true;
    default:
        return false;
    }
}

// What a byte is to a run of text: kEndsText for syntax and control bytes (a tab is text),
// kNotAscii for the bytes of other characters.
constexpr uint8_t kEndsText = 1;
constexpr uint8_t kNotAscii = 2;
constexpr auto kTextByte = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 0x20; ++b)
        t[size_t(b)] = b == '\t' ? 0 : kEndsText;
    t['{'] = t['}'] = t['\\'] = kEndsText;
    for (int b = 0x80; b < 0x100; ++b)
        t[size_t(b)] = kNotAscii;
    return t;
}();

// The first byte at or after p that is not plain ASCII text (kTextByte 0), sixteen at a time.
const char* skipPlainAscii(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i backslash = _mm_set1_epi8('\\'), tab = _mm_set1_epi8('\t');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // As signed bytes, those below a space are the control bytes and the non-ASCII ones.
        const __m128i low = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, space));
        const __m128i syntax =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                         _mm_cmpeq_epi8(v, backslash));
        const int mask = _mm_movemask_epi8(_mm_or_si128(low, syntax));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && kTextByte[static_cast<unsigned char>(*p)] == 0)
        ++p;
    return p;
}

// The keyword table laid out flat for the one-pass reader: one probe is most often one
// compare, where the map walks a bucket list behind a division.
class FlatKeywords {
public:
    FlatKeywords() {
        for (const auto& [name, info] : keywords()) {
            std::size_t i = slot(name);
            while (!slots_[i].name.empty())
                i = (i + 1) & kMask;
            slots_[i] = {name, info};
        }
    }
    KwInfo find(std::string_view name) const {
        for (std::size_t i = slot(name);; i = (i + 1) & kMask) {
            const Slot& s = slots_[i];
            if (s.name.empty())
                return KwInfo{};
            if (s.name == name)
                return s.info;
        }
    }

private:
    static constexpr std::size_t kSize = 2048; // a power of two, well above the keyword count
    static constexpr std::size_t kMask = kSize - 1;
    static std::size_t slot(std::string_view name) {
        return KeywordHash{}(name)*0x9E3779B1u >> 7 & kMask;
    }
    struct Slot {
        std::string_view name;
        KwInfo info;
    };
    Slot slots_[kSize];
};

const FlatKeywords& flatKeywords() {
    static const FlatKeywords table;
    return table;
}

} // namespace

// Follows Reader's text-only path step by step for the inputs it accepts: groups, skipped
// destinations, the font and colour tables, hidden text, paragraph and line breaks. Anything
// whose text the reader works out with more state gives up.
bool readAsciiRtfText(QByteArrayView rtf, std::string& out) {
    struct State {
        Dest dest = Dest::Text;
        bool hidden = false;
    };
    State stack[kMaxDepth];
    int depth = 0; // index of the current group's state
    const char* p = rtf.data();
    const char* const end = p + rtf.size();
    bool star = false;
    bool pendingPar = false;
    const auto content = [&] {
        if (pendingPar) {
            out += '\n';
            pendingPar = false;
        }
    };
    while (p < end && *p != '{')
        ++p;
    if (p == end)
        return false;
    ++p;
    const FlatKeywords& map = flatKeywords();
    while (p < end) {
        const char c = *p;
        State& st = stack[depth];
        if (c == '{') {
            ++p;
            if (depth + 1 >= kMaxDepth)
                return false;
            stack[depth + 1] = st;
            ++depth;
            star = false;
        } else if (c == '}') {
            ++p;
            star = false;
            if (depth == 0)
                break;
            --depth;
        } else if (c == '\\') {
            ++p;
            if (p >= end)
                break;
            if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
                const char* start = p;
                while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')))
                    ++p;
                std::string_view name(start, size_t(std::min<ptrdiff_t>(p - start, 32)));
                bool hasParam = false;
                int64_t value = 0;
                bool negative = false;
                if (p < end && *p == '-' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
                    negative = true;
                    ++p;
                }
                while (p < end && *p >= '0' && *p <= '9') {
                    hasParam = true;
                    if (value < (int64_t(1) << 31))
                        value = value * 10 + (*p - '0');
                    ++p;
                }
                if (p < end && *p == ' ')
                    ++p;
                value = std::min<int64_t>(value, INT32_MAX);
                const int param = int(negative ? -value : value);
                const KwInfo info = map.find(name);
                const Kw kw = info.kw;
                if (kw == kBin)
                    return false;
                if (star) {
                    star = false;
                    if (!handledAfterStar(kw)) {
                        st.dest = Dest::Skip;
                        continue;
                    }
                }
                if (st.dest == Dest::Skip)
                    continue;
                const bool on = !hasParam || param != 0;
                switch (kw) {
                case kUnknown:
                case kAnsi:
                case kDeff:
                case kUc:
                case kVisibleDest:
                    continue;
                case kAnsicpg:
                    if (param > 0 && !(param >= 1250 && param <= 1258))
                        return false;
                    continue;
                case kSkipDest:
                    st.dest = Dest::Skip;
                    continue;
                case kFonttbl:
                    st.dest = Dest::FontTable;
                    continue;
                case kColortbl:
                    st.dest = Dest::ColorTable;
                    continue;
                case kMac:
                case kPc:
                case kPca:
                case kU:
                case kPict:
                case kField:
                case kFldinst:
                case kFldrslt:
                case kUpr:
                case kUd:
                    return false;
                default:
                    break;
                }
                if (st.dest == Dest::FontTable) {
                    if (kw == kCpg || (kw == kFcharset && !asciiCharset(param)))
                        return false;
                    continue;
                }
                if (st.dest != Dest::Text)
                    continue;
                switch (kw) {
                case kV:
                    st.hidden = on;
                    break;
                case kPlain:
                    st.hidden = false;
                    break;
                case kIntbl:
                    if (on)
                        return false;
                    break;
                case kPar:
                    content();
                    pendingPar = true;
                    break;
                case kLine:
                    if (!st.hidden) {
                        content();
                        out += '\n';
                    }
                    break;
                case kChar:
                    if (info.value != '\t')
                        return false;
                    if (!st.hidden) {
                        content();
                        out += '\t';
                    }
                    break;
                case kCell:
                case kRow:
                case kTrowd:
                case kCellx:
                case kCellMerge:
                case kClcbpat:
                case kNestcell:
                case kNestrow:
                    return false;
                default:
                    break; // formatting only
                }
                continue;
            }
            const char sym = *p++;
            if (sym == '\'') {
                // A byte by its code: outside the text it only names fonts.
                if (st.dest == Dest::Text && !st.hidden)
                    return false;
                for (int k = 0; k < 2 && p < end && hexValue(*p) >= 0; ++k)
                    ++p;
                continue;
            }
            if (sym == '*') {
                star = true;
                continue;
            }
            star = false;
            if (st.dest != Dest::Text)
                continue;
            char shown = 0;
            switch (sym) {
            case '\\':
            case '{':
            case '}':
                shown = sym;
                break;
            case '~':
                shown = ' '; // a no-break space shows as a space
                break;
            case '\t':
                shown = '\t';
                break;
            case '\n':
            case '\r':
                content();
                pendingPar = true;
                continue;
            case '-':
            case '_':
                return false;
            default:
                continue;
            }
            if (!st.hidden) {
                content();
                out += shown;
            }
        } else {
            star = false;
            const bool shows = st.dest == Dest::Text && !st.hidden;
            const char* start = p;
            const uint8_t stop = shows ? kEndsText | kNotAscii : kEndsText;
            while (p < end) {
                p = skipPlainAscii(p, end);
                if (p == end || (kTextByte[static_cast<unsigned char>(*p)] & stop) != 0)
                    break;
                ++p;
            }
            if (p < end && (kTextByte[static_cast<unsigned char>(*p)] & kNotAscii))
                return false;
            if (p == start) {
                ++p;
                continue;
            }
            if (shows) {
                content();
                out.append(start, size_t(p - start));
            }
        }
    }
    return true;
}

} // namespace scrapwell
