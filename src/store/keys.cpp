// Key comparison and key normalisation.
#include "store/encoding.h"
#include "store/qdb.h"

#include <cstring>
#include <unicode/uchar.h>

namespace qdb {
namespace {

inline bool isCont(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    char32_t ignored = 0;
    return scrapwell::encoding::decodeUtf8(s, i, ignored);
}

// Decodes one character at s[i] and advances i: UTF-8 when valid, else one Windows-1252 byte.
char32_t decodeAt(std::string_view s, std::size_t& i) {
    char32_t c = 0;
    const std::size_t n = scrapwell::encoding::decodeUtf8(s, i, c);
    if (n > 0) {
        i += n;
        return c;
    }
    return scrapwell::encoding::windows1252ToUnicode(static_cast<unsigned char>(s[i++]));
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
    // Equal ASCII bytes, eight at a time: keys found mostly share long beginnings.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        if (x != y || ((x | y) & 0x8080808080808080ull) != 0)
            break;
    }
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
