#pragma once
// Text encoding shared by every layer. Stored texts are UTF-8; bytes that are not valid UTF-8
// are read as Windows-1252, the code page of files written on Windows. Header only, standard
// library only: the store engine's keys use it, and the layers above it share it.

#include <cstddef>
#include <string_view>

namespace scrapwell::encoding {

// Unicode of the bytes 0x80-0x9F in Windows-1252. The five unassigned bytes map to the C1
// controls of the same value, as Windows does.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t windows1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte);
}

// The Windows-1252 byte of c, or -1 when the code page has none (C1 controls included).
constexpr int unicodeToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    if (c < 0xA0)
        return -1;
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Length (1-4) of the valid UTF-8 sequence at s[i], with its code point; 0 when the bytes
// there are not valid UTF-8: a stray continuation byte, a truncated sequence, an overlong form,
// a surrogate or a value above U+10FFFF.
constexpr std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& codePoint) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = at(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    return length;
}

} // namespace scrapwell::encoding
