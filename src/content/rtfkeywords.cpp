#include "content/rtfkeywords.h"

#include "content/cellborders.h"

#include <QTextFormat>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace scrapwell::rtf {

namespace {

// Control words are a few letters: an open-addressed table of small indexes into the entries
// keeps the probe to one short compare, and the whole table in a few cache lines.
class KeywordTable {
public:
    KeywordTable() {
        // Later entries take the place of earlier ones of the same name.
        auto m = [this](std::string_view name) -> KwInfo& { return slotFor(name); };
        struct Word {
            const char* name;
            KwInfo info;
        };
        for (const Word& w : std::initializer_list<Word>{
                 {"ansi", {kCodePage, 1252}},
                 {"mac", {kCodePage, 10000}},
                 {"pc", {kCodePage, 437}},
                 {"pca", {kCodePage, 850}},
                 {"ansicpg", {kCodePage}},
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
             })
            m(w.name) = w.info;
        // Underline variants; all but these styles show as a plain line.
        for (const char* name : {"uld", "uldb", "ulth", "ulw", "ulthd", "ulhair", "ulldash"})
            m(name) = {kUlStyle, QTextCharFormat::SingleUnderline};
        m("uld") = {kUlStyle, QTextCharFormat::DotLine};
        m("ulthd") = {kUlStyle, QTextCharFormat::DotLine};
        for (const char* name : {"uldash", "ulthdash", "ulldash", "ulthldash"})
            m(name) = {kUlStyle, QTextCharFormat::DashUnderline};
        for (const char* name : {"uldashd", "ulthdashd"})
            m(name) = {kUlStyle, QTextCharFormat::DashDotLine};
        for (const char* name : {"uldashdd", "ulthdashdd"})
            m(name) = {kUlStyle, QTextCharFormat::DashDotDotLine};
        for (const char* name : {"ulwave", "ulhwave", "ululdbwave"})
            m(name) = {kUlStyle, QTextCharFormat::WaveUnderline};
        for (int side = 0; side < 4; ++side)
            m(kCellSides[size_t(side)].rtf) = {kClbrdr, side};
        // Border styles as QTextFrameFormat::BorderStyle; Word's others draw solid or double.
        for (int style = 0; style < int(kBorderStyleWords.size()); ++style)
            m(kBorderStyleWords[size_t(style)]) = {kBrdrStyle, style};
        for (const char* name :
             {"brdrth", "brdrsh", "brdrhair", "brdrwavy", "brdrdashdotstr", "brdrframe"})
            m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_Solid};
        for (const char* name : {"brdrnil", "brdrtbl"})
            m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_None};
        for (const char* name :
             {"brdrtriple", "brdrwavydb", "brdrthtnsg", "brdrtnthsg", "brdrtnthtnsg", "brdrthtnmg",
              "brdrtnthmg", "brdrtnthtnmg", "brdrthtnlg", "brdrtnthlg", "brdrtnthtnlg"})
            m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_Double};
        m("brdrdashsm") = {kBrdrStyle, QTextFrameFormat::BorderStyle_Dashed};
        for (const char* name : {"trbrdrl", "trbrdrt", "trbrdrr", "trbrdrb", "trbrdrh", "trbrdrv",
                                 "brdrt", "brdrb", "brdrl", "brdrr", "brdrbtw", "brdrbar", "box",
                                 "chbrdr", "pgbrdrt", "pgbrdrb", "pgbrdrl", "pgbrdrr"})
            m(name) = {kBrdrOther};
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
            m(name) = {kSkipDest};
    }

    KwInfo find(std::string_view name) const {
        if (name.size() > kMaxName)
            return {};
        for (std::size_t i = slot(name);; i = (i + 1) & kMask) {
            const std::uint16_t at = slots_[i];
            if (at == 0)
                return {};
            const Entry& e = entries_[at - 1];
            if (e.length == name.size() && std::memcmp(e.name, name.data(), name.size()) == 0)
                return e.info;
        }
    }

private:
    static constexpr std::size_t kMaxName = 23;
    static constexpr std::size_t kSize = 1024; // a power of two, well above the word count
    static constexpr std::size_t kMask = kSize - 1;
    static std::size_t slot(std::string_view name) {
        std::size_t h = name.size();
        for (const char c : name)
            h = h * 131 + static_cast<unsigned char>(c);
        return h * 0x9E3779B1u >> 7 & kMask;
    }
    struct Entry {
        char name[kMaxName];
        std::uint8_t length;
        KwInfo info;
    };
    KwInfo& slotFor(std::string_view name) {
        if (name.size() > kMaxName)
            std::abort(); // a word of the table itself: find() would never look for it
        std::size_t i = slot(name);
        for (; slots_[i] != 0; i = (i + 1) & kMask) {
            Entry& e = entries_[slots_[i] - 1];
            if (std::string_view(e.name, e.length) == name)
                return e.info;
        }
        Entry e{};
        std::memcpy(e.name, name.data(), name.size());
        e.length = std::uint8_t(name.size());
        entries_.push_back(e);
        slots_[i] = std::uint16_t(entries_.size());
        return entries_.back().info;
    }
    std::array<std::uint16_t, kSize> slots_{};
    std::vector<Entry> entries_;
};

const KeywordTable& table() {
    static const KeywordTable t;
    return t;
}

} // namespace

KwInfo findKeyword(std::string_view name) {
    return table().find(name);
}

KwInfo symbolKeyword(char c) {
    switch (c) {
    case '\\':
    case '{':
    case '}':
        return {kLiteral, c};
    case '~':
        return {kChar, 0x00A0};
    case '-':
        return {kChar, 0x00AD};
    case '_':
        return {kChar, 0x2011};
    case '\t':
        return {kChar, '\t'};
    case '\n':
    case '\r':
        return {kPar};
    default:
        return {};
    }
}

} // namespace scrapwell::rtf
