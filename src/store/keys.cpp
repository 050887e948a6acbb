// Key comparison and key normalisation.
#include "store/qdb.h"

#include <cstring>
#include <unicode/uchar.h>

namespace qdb {
namespace {

// Windows-1252 for 0x80-0x9F; the five unassigned bytes stay as C1 controls.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline bool isCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t left = s.size() - i;
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isCont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isCont(p[1]) || !isCont(p[2]))
            return 0;
        if (c == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (c == 0xED && p[1] > 0x9F)
            return 0; // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isCont(p[1]) || !isCont(p[2]) || !isCont(p[3]))
            return 0;
        if (c == 0xF0 && p[1] < 0x90)
            return 0;
        if (c == 0xF4 && p[1] > 0x8F)
            return 0;
        return 4;
    }
    return 0;
}

// Decodes one character at s[i] and advances i: UTF-8 when valid, else one Windows-1252 byte.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t n = utf8Length(s, i);
    switch (n) {
    case 1:
        ++i;
        return p[0];
    case 2:
        i += 2;
        return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        i += 3;
        return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
        i += 4;
        return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
               (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    default:
        ++i;
        return p[0] >= 0x80 && p[0] < 0xA0 ? kCp1252High[p[0] - 0x80] : char32_t(p[0]);
    }
}

inline char32_t fold(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

inline int rawCompare(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n != 0) {
        if (int r = std::memcmp(a.data(), b.data(), n); r != 0)
            return r;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int compareKeys(std::string_view a, std::string_view b, bool caseSensitive) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    // ASCII fast path: most keys are digits.
    for (; i < n; ++i) {
        unsigned ca = pa[i], cb = pb[i];
        if ((ca | cb) & 0x80)
            break;
        if (ca == cb)
            continue;
        ca = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
        cb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    int result = 0;
    if (i == n) {
        result = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    } else {
        std::size_t ia = i, ib = i;
        while (ia < a.size() && ib < b.size()) {
            const char32_t ca = fold(decodeAt(a, ia));
            const char32_t cb = fold(decodeAt(b, ib));
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        result = ia < a.size() ? 1 : ib < b.size() ? -1 : 0;
    }
    if (result == 0 && caseSensitive)
        return rawCompare(a, b);
    return result;
}

std::string_view normalizeKey(std::string_view key) {
    if (const auto z = key.find('\0'); z != std::string_view::npos)
        key = key.substr(0, z);
    if (key.size() <= kMaxKeyLength)
        return key;
    std::size_t cut = kMaxKeyLength;
    // Do not split a valid UTF-8 sequence that straddles the cut.
    if (isCont(static_cast<unsigned char>(key[cut]))) {
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            const std::size_t j = cut - back;
            const auto c = static_cast<unsigned char>(key[j]);
            if (c < 0x80)
                break;
            if (c >= 0xC0) {
                const std::size_t len = utf8Length(key, j);
                if (len != 0 && j + len > cut)
                    cut = j;
                break;
            }
        }
    }
    return key.substr(0, cut);
}

} // namespace qdb
