/*
 * Turns text bytes in the code pages that RTF names into UTF-16 appended to a QString.
 * codePageForCharset maps an \fcharset value to a code page, and CodePageDecoder::decode converts
 * bytes in that page. decode asks table() for the page's Table, which is built on first use and
 * kept until the decoder is destroyed. Single-byte pages get a 256-entry map filled once by
 * converting each byte through iconv. The two symbol pseudo pages get fixed maps. Multi-byte pages
 * keep their iconv descriptor, and decode runs it over the whole input each call.
 */
#include "content/rtfcodepage.h"

#include <cerrno>
#include <string>

namespace scrapwell::rtf {

namespace {

// The Symbol font's encoding from 0x20; 0 marks glyph pieces without a Unicode character,
// which stay in the private use area as Windows shows them.
constexpr char16_t kSymbolMap[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0, 0, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0, 0x2321, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Builds the name given to iconv_open: a few pages have names of their own, and every other page
// becomes "CP" plus its number, so 1252 gives "CP1252".
std::string iconvName(int codePage) {
    switch (codePage) {
    case 10000:
        return "MACINTOSH";
    case 1361:
        return "JOHAB";
    case 65001:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// Pages whose characters can span several bytes, so no byte map can decode them; table() sends
// them through iconv on each call.
bool isMultiByte(int codePage) {
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 65001:
        return true;
    default:
        return false;
    }
}

// Drops control characters below 0x20 except tab; a 0 taken from a byte map also fails this test,
// so 0 in a map means "drop the byte".
inline bool keep(char16_t c) {
    return c >= 0x20 || c == u'\t';
}

} // namespace

// Charsets not listed, such as 1, give 0, which the header describes as deferring to the
// document's code page; for example 128 gives 932 and 2 gives the Symbol pseudo page.
int codePageForCharset(int charset) {
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return kSymbolCodePage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

// Only descriptors that opened are closed; symbol tables and failed opens still hold -1.
CodePageDecoder::~CodePageDecoder() {
    for (auto& [cp, t] : tables_)
        if (t->cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(t->cd);
}

// Returns the page's table, building it on first use; the lastCodePage_/last_ pair skips the hash
// lookup when consecutive calls use one page, and it stays valid because unique_ptr keeps each
// Table in place when the map rehashes.
CodePageDecoder::Table& CodePageDecoder::table(int codePage) {
    if (codePage == lastCodePage_)
        return *last_;
    auto& slot = tables_[codePage];
    if (!slot) {
        slot = std::make_unique<Table>();
        Table& t = *slot;
        // Bytes below 0x20 map to 0 and are dropped, except tab; every other byte defaults to
        // U+F000 plus the byte, so 0x41 gives U+F041, and for the Symbol page a nonzero kSymbolMap
        // entry takes its place.
        if (codePage == kSymbolCodePage || codePage == kPrivateSymbolCodePage) {
            for (int b = 0; b < 256; ++b) {
                char16_t c = b < 0x20 ? char16_t(b == 9 ? 9 : 0) : char16_t(0xF000 + b);
                if (codePage == kSymbolCodePage && b >= 0x20 && kSymbolMap[b - 0x20])
                    c = kSymbolMap[b - 0x20];
                t.map[b] = c;
            }
        } else {
            // An unknown page falls back to CP1252; if that open also fails, cd stays -1 and every
            // byte passes through as Latin-1.
            t.cd = iconv_open("UTF-16LE", iconvName(codePage).c_str());
            if (t.cd == reinterpret_cast<iconv_t>(-1))
                t.cd = iconv_open("UTF-16LE", "CP1252");
            // A multi-byte page whose descriptor failed is decoded through a byte map instead.
            t.multiByte = isMultiByte(codePage) && t.cd != reinterpret_cast<iconv_t>(-1);
            if (!t.multiByte) {
                for (int b = 0; b < 256; ++b) {
                    char16_t c = char16_t(b); // undefined bytes pass through as Latin-1
                    // Bytes below 0x80 keep their own value. Each higher byte is converted alone,
                    // after a reset so no shift state carries over from the previous byte; if
                    // conversion fails or writes nothing, the byte keeps its Latin-1 value.
                    if (b >= 0x80 && t.cd != reinterpret_cast<iconv_t>(-1)) {
                        char in = char(b);
                        char16_t buf[4] = {};
                        char* ip = &in;
                        size_t il = 1;
                        char* op = reinterpret_cast<char*>(buf);
                        size_t ol = sizeof buf;
                        iconv(t.cd, nullptr, nullptr, nullptr, nullptr);
                        size_t r = iconv(t.cd, &ip, &il, &op, &ol);
                        if (r != size_t(-1))
                            iconv(t.cd, nullptr, nullptr, &op, &ol); // flush stateful pages
                        if (r != size_t(-1) && ol < sizeof buf)
                            c = buf[0];
                    }
                    t.map[b] = keep(c) ? c : 0;
                }
            }
        }
    }
    lastCodePage_ = codePage;
    last_ = slot.get();
    return *slot;
}

// A size of zero or less appends nothing and builds no table.
void CodePageDecoder::decode(int codePage, const char* data, qsizetype size, QString& out) {
    if (size <= 0)
        return;
    Table& t = table(codePage);
    if (!t.multiByte) {
        // Grows out by one unit per byte up front, writes in place, then shrinks to what was kept;
        // 5 bytes holding one control character leave 4 units.
        const qsizetype start = out.size();
        out.resize(start + size);
        char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
        char16_t* d = dst;
        for (qsizetype i = 0; i < size; ++i) {
            char16_t c = t.map[static_cast<unsigned char>(data[i])];
            if (c)
                *d++ = c;
        }
        out.resize(start + (d - dst));
        return;
    }
    // Resets the descriptor so shift state left by an earlier call cannot change this input.
    iconv(t.cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(data);
    size_t il = size_t(size);
    char16_t buf[512];
    while (il > 0) {
        char* op = reinterpret_cast<char*>(buf);
        size_t ol = sizeof buf;
        // iconv stops when the input ends, when the 512-unit buffer fills (E2BIG, and the loop
        // goes on with an empty buffer) or on an error; units converted before the stop are
        // appended in every case.
        size_t r = iconv(t.cd, &ip, &il, &op, &ol);
        const int err = r == size_t(-1) ? errno : 0;
        const char16_t* end = reinterpret_cast<char16_t*>(op);
        for (const char16_t* c = buf; c < end; ++c)
            if (keep(*c))
                out.append(QChar(*c));
        // An invalid sequence gives one U+FFFD, skips a single byte and resets the state before
        // going on.
        if (err == EILSEQ) {
            out.append(QChar(0xFFFD));
            ++ip;
            --il;
            iconv(t.cd, nullptr, nullptr, nullptr, nullptr);
        } else if (err == EINVAL) {
            out.append(QChar(0xFFFD)); // sequence cut short
            break;
        } else if (err != E2BIG && err != 0) {
            break;
        }
    }
}

} // namespace scrapwell::rtf
