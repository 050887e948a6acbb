/*
 * Builds, during compilation, the hash index of RTF control words that findKeyword probes, and
 * maps control symbols to what they mean. buildIndex inserts the kWords table first and then
 * groups of generated names: underline styles, cell sides, border styles and skipped destinations.
 * It uses linear probing into cells. Assigning to a name that is already present replaces its
 * meaning, so later assignments win. Because kKeywordIndex is constinit, a name the index cannot
 * hold stops the build instead of failing at run time.
 */
#include "content/rtfkeywords.h"

#include "content/cellborders.h"

#include <QTextFormat>
#include <initializer_list>

namespace scrapwell::rtf {

namespace {

// One name with its meaning; only letters are usable, since readControlWord stops a name at the
// first non-letter.
struct Word {
    std::string_view name;
    KwInfo info;
};

// The value field carries a fixed argument: the code page for \ansi and the like, alignment 0 to
// 3, the character code for kChar, or the picture kind for kBlip. Synonyms such as "qj" and "qd"
// share one meaning.
constexpr Word kWords[] = {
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
};

constexpr KeywordIndex buildIndex() {
    KeywordIndex index{};
    std::size_t count = 0;
    // Returns a reference to the meaning stored under name, inserting an empty entry for a new
    // name, so each caller assigns through it.
    const auto m = [&](std::string_view name) -> KwInfo& {
        const KeywordIndex::Name key = KeywordIndex::pack(name);
        // Throwing is not allowed during constant evaluation, so an empty name, one over 24
        // letters, or a 513th distinct name makes the constinit initialisation fail to compile.
        if (name.empty() || name.size() > KeywordIndex::kMaxName ||
            count == KeywordIndex::kCapacity)
            throw "a word the index cannot hold"; // fails the build
        // Probes from the hash slot, wrapping with kMask; 1024 cells for at most 512 entries keep
        // the table at most half full, so a free cell is always found.
        std::size_t i = key.slot();
        for (; index.cells[i] != 0; i = (i + 1) & KeywordIndex::kMask) {
            if (KeywordIndex::Entry& e = index.entries[index.cells[i] - 1]; e.name == key)
                return e.info; // a later entry takes the place of the earlier one
        }
        index.entries[count] = {key, {}};
        // Cells hold the entry index plus one so that 0 marks a free cell; the first name stored
        // gets 1, which refers to entries[0].
        index.cells[i] = std::uint16_t(++count);
        return index.entries[count - 1].info;
    };
    // kWords goes in first, so the generated groups below override any name they share with it.
    for (const Word& w : kWords)
        m(w.name) = w.info;
    // Underline variants; all but these styles show as a plain line.
    for (const char* name : {"uld", "uldb", "ulth", "ulw", "ulthd", "ulhair", "ulldash"})
        m(name) = {kUlStyle, QTextCharFormat::SingleUnderline};
    // Replaces the single underline that the loop above gave "uld" and "ulthd", since m returns
    // the entry that already exists.
    m("uld") = {kUlStyle, QTextCharFormat::DotLine};
    m("ulthd") = {kUlStyle, QTextCharFormat::DotLine};
    // "ulldash" was made a single underline above; this later assignment gives it a dashed line.
    for (const char* name : {"uldash", "ulthdash", "ulldash", "ulthldash"})
        m(name) = {kUlStyle, QTextCharFormat::DashUnderline};
    for (const char* name : {"uldashd", "ulthdashd"})
        m(name) = {kUlStyle, QTextCharFormat::DashDotLine};
    for (const char* name : {"uldashdd", "ulthdashdd"})
        m(name) = {kUlStyle, QTextCharFormat::DashDotDotLine};
    for (const char* name : {"ulwave", "ulhwave", "ululdbwave"})
        m(name) = {kUlStyle, QTextCharFormat::WaveUnderline};
    // Each of the four side words in kCellSides maps to kClbrdr, with the side's position as its
    // value.
    for (int side = 0; side < 4; ++side)
        m(kCellSides[size_t(side)].rtf) = {kClbrdr, side};
    // Border styles as QTextFrameFormat::BorderStyle; Word's others draw solid or double.
    for (int style = 0; style < int(kBorderStyleWords.size()); ++style)
        m(kBorderStyleWords[size_t(style)]) = {kBrdrStyle, style};
    // These words come after the kBorderStyleWords loop, so if a name appears in both, the style
    // set here wins.
    for (const char* name :
         {"brdrth", "brdrsh", "brdrhair", "brdrwavy", "brdrdashdotstr", "brdrframe"})
        m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_Solid};
    // These words give no border at all.
    for (const char* name : {"brdrnil", "brdrtbl"})
        m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_None};
    for (const char* name :
         {"brdrtriple", "brdrwavydb", "brdrthtnsg", "brdrtnthsg", "brdrtnthtnsg", "brdrthtnmg",
          "brdrtnthmg", "brdrtnthtnmg", "brdrthtnlg", "brdrtnthlg", "brdrtnthtnlg"})
        m(name) = {kBrdrStyle, QTextFrameFormat::BorderStyle_Double};
    m("brdrdashsm") = {kBrdrStyle, QTextFrameFormat::BorderStyle_Dashed};
    // These words are known so they do not count as unknown, but they carry no value and, per
    // kBrdrOther, are not kept.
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
    // Names marked kSkipDest have their group dropped even without \*; after \*, handledAfterStar
    // already skips any word it does not list.
    return index;
}

} // namespace

// constinit requires buildIndex to run during compilation, so the index exists before any code
// runs and needs no startup step.
constinit const KeywordIndex kKeywordIndex = buildIndex();

KwInfo symbolKeyword(char c) {
    switch (c) {
    // Escaped backslash and braces return the byte itself as kLiteral, so the reader decodes it in
    // the code page in force.
    case '\\':
    case '{':
    case '}':
        return {kLiteral, c};
    // \~ is a non-breaking space, \- a soft hyphen and \_ a non-breaking hyphen.
    case '~':
        return {kChar, 0x00A0};
    case '-':
        return {kChar, 0x00AD};
    case '_':
        return {kChar, 0x2011};
    case '\t':
        return {kChar, '\t'};
    // A backslash before a line end acts as a paragraph break.
    case '\n':
    case '\r':
        return {kPar};
    // Every other symbol gives an empty KwInfo, that is kUnknown with value 0.
    default:
        return {};
    }
}

} // namespace scrapwell::rtf
