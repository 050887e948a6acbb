#pragma once
// RTF's control words and symbols as both RTF readers know them: the full reader, which builds
// a document, and the one-pass reader of ASCII text, which only looks at what a word does to
// the text (textEffect). A word is added here once and both read it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scrapwell::rtf {

// Groups nested deeper than this are read with the state of the deepest one the readers keep.
inline constexpr int kMaxDepth = 256;

enum Kw : uint8_t {
    kUnknown,
    kCodePage, // \ansi \mac \pc \pca (value), \ansicpg (parameter)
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
    kChar,    // a character by its code (value)
    kLiteral, // \\ \{ \}: the byte itself, in the code page in force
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

// What a word does to the text a document shows (its plain text), formatting aside.
enum class TextEffect : uint8_t {
    None,         // formatting and settings that leave the text as it is
    CodePage,     // the document's code page: value, or else the parameter when positive
    SkipCount,    // \uc: how many fallback characters follow each \u
    Unicode,      // \u: a character by its code, its fallback skipped
    Binary,       // \bin: raw bytes, as many as the parameter
    SkipDest,     // the group's content never shows
    FontTable,    // the group names fonts; their charsets and code pages decode the text
    FontCharset,  // in the font table
    FontCodePage, // in the font table
    ColorTable,   // the group's text defines colours
    Picture,      // shows as an image
    Field,        // its instruction is hidden, its result shows (a link when it is one)
    Alternative,  // \upr and \ud: the same text twice, the Unicode one read
    Hidden,       // \v: the text that follows is hidden (or shown again)
    Plain,        // character formatting back to the default: hidden text shows again
    InTable,      // the paragraph is in a table cell
    Table,        // cells, rows and their definitions: only a document lays them out
    Paragraph,    // ends the paragraph
    Line,         // a line break within the paragraph
    Char,         // a character by its code (value); a \\ \{ \} byte as itself
};

constexpr TextEffect textEffect(Kw kw) {
    switch (kw) {
    case kCodePage:
        return TextEffect::CodePage;
    case kUc:
        return TextEffect::SkipCount;
    case kU:
        return TextEffect::Unicode;
    case kBin:
        return TextEffect::Binary;
    case kSkipDest:
        return TextEffect::SkipDest;
    case kFonttbl:
        return TextEffect::FontTable;
    case kFcharset:
        return TextEffect::FontCharset;
    case kCpg:
        return TextEffect::FontCodePage;
    case kColortbl:
        return TextEffect::ColorTable;
    case kPict:
        return TextEffect::Picture;
    case kField:
    case kFldinst:
    case kFldrslt:
        return TextEffect::Field;
    case kUpr:
    case kUd:
        return TextEffect::Alternative;
    case kV:
        return TextEffect::Hidden;
    case kPlain:
        return TextEffect::Plain;
    case kIntbl:
        return TextEffect::InTable;
    case kCell:
    case kRow:
    case kTrowd:
    case kCellx:
    case kCellMerge:
    case kClcbpat:
    case kNestcell:
    case kNestrow:
        return TextEffect::Table;
    case kPar:
        return TextEffect::Paragraph;
    case kLine:
        return TextEffect::Line;
    case kChar:
    case kLiteral:
        return TextEffect::Char;
    case kUnknown:
    case kDeff:
    case kVisibleDest:
    case kF:
    case kRed:
    case kGreen:
    case kBlue:
    case kFs:
    case kB:
    case kI:
    case kUl:
    case kUlStyle:
    case kUlnone:
    case kUlc:
    case kStrike:
    case kCf:
    case kCb:
    case kSuper:
    case kSub:
    case kNosupersub:
    case kCaps:
    case kScaps:
    case kPard:
    case kAlign:
    case kLi:
    case kRi:
    case kFi:
    case kSb:
    case kSa:
    case kSl:
    case kSlmult:
    case kRtlpar:
    case kLtrpar:
    case kClbrdr:
    case kBrdrOther:
    case kBrdrStyle:
    case kBrdrw:
    case kBrdrcf:
    case kBlip:
    case kPicwgoal:
    case kPichgoal:
    case kPicscalex:
    case kPicscaley:
        return TextEffect::None;
    }
    return TextEffect::None;
}

// The control words by name, laid out when the program is built: a probe is most often one
// compare of three words, and the index fits in a few kilobytes.
struct KeywordIndex {
    static constexpr std::size_t kMaxName = 24;
    static constexpr std::size_t kCapacity = 512;
    static constexpr std::size_t kSize = 1024; // a power of two, twice the capacity
    static constexpr std::size_t kMask = kSize - 1;
    // A name of up to kMaxName letters in three words, padded with zeros.
    struct Name {
        std::uint64_t w[3] = {};
        constexpr bool operator==(const Name& o) const {
            return ((w[0] ^ o.w[0]) | (w[1] ^ o.w[1]) | (w[2] ^ o.w[2])) == 0;
        }
        constexpr std::size_t slot() const {
            const std::uint64_t h = w[0] * 0x9E3779B97F4A7C15u ^ w[1] * 0xC2B2AE3D27D4EB4Fu ^
                                    w[2] * 0x165667B19E3779F9u;
            return std::size_t(h >> 40) & kMask;
        }
    };
    // Gathered in registers: bytes stored one by one and read back as words would wait for
    // the stores.
    static constexpr Name pack(std::string_view name) {
        Name n;
        for (std::size_t part = 0, i = 0; part < 3 && i < name.size(); ++part) {
            std::uint64_t word = 0;
            for (unsigned shift = 0; shift < 64 && i < name.size(); shift += 8, ++i)
                word |= std::uint64_t(static_cast<unsigned char>(name[i])) << shift;
            n.w[part] = word;
        }
        return n;
    }
    struct Entry {
        Name name;
        KwInfo info;
    };
    std::uint16_t cells[kSize] = {}; // 1 + index into entries; 0 free
    Entry entries[kCapacity] = {};
};

extern const KeywordIndex kKeywordIndex;

// The control word of that name (letters only); kUnknown for others.
inline KwInfo findKeyword(std::string_view name) {
    if (name.size() > KeywordIndex::kMaxName)
        return {};
    const KeywordIndex::Name key = KeywordIndex::pack(name);
    for (std::size_t i = key.slot();; i = (i + 1) & KeywordIndex::kMask) {
        const std::uint16_t at = kKeywordIndex.cells[i];
        if (at == 0)
            return {};
        if (const KeywordIndex::Entry& e = kKeywordIndex.entries[at - 1]; e.name == key)
            return e.info;
    }
}

// The control symbol \c: a character, a literal byte or a paragraph break; kUnknown for the
// others (\* and \' are syntax, read by the readers themselves).
KwInfo symbolKeyword(char c);

// The words a reader knows after "\*": the others make their group a skipped destination.
constexpr bool handledAfterStar(Kw kw) {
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

constexpr bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct ControlWord {
    std::string_view name; // at most its first 32 letters
    int param = 0;         // clamped to int
    bool hasParam = false;
};

// Reads the control word whose first letter is at p, its numeric parameter and the space that
// ends it; p is left after them.
inline ControlWord readControlWord(const char*& p, const char* end) {
    const char* start = p;
    while (p < end && isLetter(*p))
        ++p;
    ControlWord w;
    w.name = std::string_view(start, std::size_t(p - start < 32 ? p - start : 32));
    bool negative = false;
    if (p < end && *p == '-' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
        negative = true;
        ++p;
    }
    std::int64_t value = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        w.hasParam = true;
        if (value < (std::int64_t(1) << 31))
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (p < end && *p == ' ')
        ++p;
    if (value > INT32_MAX)
        value = INT32_MAX;
    w.param = int(negative ? -value : value);
    return w;
}

} // namespace scrapwell::rtf
