// The one-pass reader of RTF whose shown text is ASCII, for searching many clips: it reads the
// keywords as the full reader does (rtfkeywords.h) but keeps only what they do to the text.

#include "content/rtfkeywords.h"
#include "content/rtfreader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <array>
#include <cstdint>
#include <functional>

namespace scrapwell {

namespace {

using namespace rtf;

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

} // namespace

// Follows Reader's text-only path for the inputs it accepts: groups, skipped destinations, the
// font and colour tables, hidden text, paragraph and line breaks. Anything whose text the
// reader works out with more state gives up.
bool readAsciiRtfText(QByteArrayView rtf, std::string& out, const AsciiTextCheck& enough) {
    // Text read since enough was last asked: asked again once this much more is read, so that
    // a clip is not searched in many small pieces.
    constexpr std::size_t kCheckAfter = 64;
    std::size_t unchecked = out.size();
    enum class Dest : uint8_t { Text, Skip, FontTable, ColorTable };
    struct State {
        Dest dest;
        bool hidden;
    };
    // Left uninitialised: a group's state is written when it opens, and most clips open a
    // few of the many groups there is room for.
    State stack[kMaxDepth];
    stack[0] = {Dest::Text, false};
    int depth = 0; // index of the current group's state
    const char* p = rtf.data();
    const char* const end = p + rtf.size();
    bool star = false;
    bool pendingPar = false;
    // Text shows: a paragraph ended before it starts a line.
    const auto show = [&](const char* text, std::size_t n) {
        if (pendingPar) {
            out += '\n';
            pendingPar = false;
        }
        out.append(text, n);
    };
    // What a word or symbol does to the text; false when only the full reader can tell.
    const auto apply = [&](State& st, KwInfo info, int param, bool on) {
        switch (textEffect(info.kw)) {
        case TextEffect::None:
        case TextEffect::SkipCount:
            return true;
        case TextEffect::CodePage: {
            const int cp = info.value ? info.value : param;
            return cp <= 0 || (cp >= 1250 && cp <= 1258);
        }
        case TextEffect::SkipDest:
            st.dest = Dest::Skip;
            return true;
        case TextEffect::FontTable:
            st.dest = Dest::FontTable;
            return true;
        case TextEffect::ColorTable:
            st.dest = Dest::ColorTable;
            return true;
        case TextEffect::FontCharset:
            return st.dest != Dest::FontTable || asciiCharset(param);
        case TextEffect::FontCodePage:
            return st.dest != Dest::FontTable;
        case TextEffect::Unicode:
        case TextEffect::Binary:
        case TextEffect::Picture:
        case TextEffect::Field:
        case TextEffect::Alternative:
            return false;
        default:
            break;
        }
        if (st.dest != Dest::Text)
            return true;
        switch (textEffect(info.kw)) {
        case TextEffect::Hidden:
            st.hidden = on;
            return true;
        case TextEffect::Plain:
            st.hidden = false;
            return true;
        case TextEffect::InTable:
            return !on;
        case TextEffect::Table:
            return false;
        case TextEffect::Paragraph:
            show("", 0);
            pendingPar = true;
            return true;
        case TextEffect::Line:
            if (!st.hidden)
                show("\n", 1);
            return true;
        case TextEffect::Char: {
            // A no-break space shows as a space; other characters past ASCII need the full
            // reader (the needle may hold them).
            const int shown = info.value == 0x00A0 ? ' ' : info.value;
            if (shown >= 0x80)
                return false;
            if (!st.hidden) {
                const char c = char(shown);
                show(&c, 1);
            }
            return true;
        }
        default:
            return true;
        }
    };
    while (p < end && *p != '{')
        ++p;
    if (p == end)
        return false;
    ++p;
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
            if (isLetter(*p)) {
                const ControlWord word = readControlWord(p, end);
                const KwInfo info = findKeyword(word.name);
                if (info.kw == kBin)
                    return false; // raw bytes, anywhere
                if (star) {
                    star = false;
                    if (!handledAfterStar(info.kw)) {
                        st.dest = Dest::Skip;
                        continue;
                    }
                }
                if (st.dest != Dest::Skip &&
                    !apply(st, info, word.param, !word.hasParam || word.param != 0))
                    return false;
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
            if (st.dest != Dest::Skip && !apply(st, symbolKeyword(sym), 0, true))
                return false;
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
                show(start, std::size_t(p - start));
                if (enough && out.size() - unchecked >= kCheckAfter) {
                    if (enough(out, unchecked))
                        return true;
                    unchecked = out.size();
                }
            }
        }
    }
    return true;
}

bool readAsciiRtfText(QByteArrayView rtf, std::string& out) {
    return readAsciiRtfText(rtf, out, {});
}

} // namespace scrapwell
