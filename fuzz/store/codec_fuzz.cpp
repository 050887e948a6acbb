// Decodes arbitrary bytes as a stored form and as a single block, checking the result against
// a plain byte-at-a-time decoder, and round-trips the input (and whatever decoded from it)
// through the compressor, checking the blocks against the compression steps written out plainly.

#include "store/codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qdb::kChunkSize;

void check(bool condition) {
    if (!condition)
        std::abort();
}

bool referenceBlock(std::string_view b, std::string& out) {
    if (b.size() < 2)
        return true;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (at(0) == 0x80) {
        if (b.size() - 1 > kChunkSize)
            return false;
        out.append(b.substr(1));
        return true;
    }
    if (at(0) != 0x40)
        return false;
    const std::size_t base = out.size();
    std::size_t i = 1;
    while (i < b.size()) {
        if (b.size() - i < 2)
            return false;
        const unsigned control = (at(i) << 8) | at(i + 1);
        i += 2;
        for (int bit = 15; bit >= 0 && i < b.size(); --bit) {
            const std::size_t produced = out.size() - base;
            if (((control >> bit) & 1) == 0) {
                if (produced == kChunkSize)
                    return false;
                out += b[i++];
                continue;
            }
            if (b.size() - i < 2)
                return false;
            const std::size_t offset = (at(i) << 4) | (at(i + 1) >> 4);
            if (offset == 0) {
                if (b.size() - i < 4)
                    return false;
                const std::size_t count = ((at(i + 1) << 8) | at(i + 2)) + 16;
                if (count > kChunkSize - produced)
                    return false;
                out.append(count, b[i + 3]);
                i += 4;
            } else {
                const std::size_t len = (at(i + 1) & 0x0F) + 3;
                if (offset > produced || len > kChunkSize - produced)
                    return false;
                for (std::size_t k = 0; k < len; ++k)
                    out += out[out.size() - offset];
                i += 2;
            }
        }
    }
    return true;
}

bool referenceContent(std::string_view s, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.size() - i < 2)
            return false;
        const std::size_t len =
            static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8);
        i += 2;
        if (len > s.size() - i || !referenceBlock(s.substr(i, len), out))
            return false;
        i += len;
    }
    return true;
}

std::string referenceCompress(std::string_view c) {
    const std::size_t n = c.size();
    const auto in = [&](std::size_t i) {
        return i < n ? static_cast<std::uint32_t>(static_cast<unsigned char>(c[i])) : 0u;
    };
    std::vector<long> table(4096, -1);
    std::string o("\x40\0\0", 3);
    std::size_t controlAt = 1, p = 0;
    std::uint32_t control = 0;
    int items = 0;
    while (p < n && o.size() <= n) {
        if (items == 16) {
            o[controlAt] = static_cast<char>(control >> 8);
            o[controlAt + 1] = static_cast<char>(control);
            controlAt = o.size();
            o.append(2, '\0');
            items = 0;
            control = 0;
        }
        ++items;
        std::size_t r = 0;
        while (r < 4095 && p + r < n && c[p + r] == c[p])
            ++r;
        if (r >= 16) {
            o += {'\0', static_cast<char>((r - 16) >> 8), static_cast<char>(r - 16), c[p]};
            p += r;
            control = (control << 1) | 1;
            continue;
        }
        const std::uint32_t h =
            (((((in(p) << 4) ^ in(p + 1)) << 4) ^ in(p + 2)) * 40543u >> 4) & 0xFFF;
        const long candidate = table[h];
        table[h] = static_cast<long>(p);
        std::size_t len = 0;
        if (candidate >= 0 && p - candidate <= 4095)
            while (len < 18 && p + len < n && c[candidate + len] == c[p + len])
                ++len;
        if (len >= 3) {
            const std::size_t offset = p - candidate;
            o += {static_cast<char>(offset >> 4),
                  static_cast<char>(((offset & 0x0F) << 4) | (len - 3))};
            p += len;
            control = (control << 1) | 1;
        } else {
            o += c[p++];
            control <<= 1;
        }
    }
    control <<= (16 - items);
    o[controlAt] = static_cast<char>(control >> 8);
    o[controlAt + 1] = static_cast<char>(control);
    return o.size() > n ? "\x80" + std::string(c) : o;
}

void roundTrip(std::string_view content) {
    const std::string stored = qdb::compressContent(content);
    std::size_t at = 0;
    for (std::size_t chunk = 0; chunk < content.size(); chunk += kChunkSize) {
        check(stored.size() - at >= 2);
        const std::size_t len = static_cast<unsigned char>(stored[at]) |
                                (static_cast<unsigned char>(stored[at + 1]) << 8);
        const std::string_view block = std::string_view(stored).substr(at + 2, len);
        check(block.size() == len);
        check(block == referenceCompress(content.substr(chunk, kChunkSize)));
        at += 2 + len;
    }
    check(at == stored.size());
    std::string back;
    check(qdb::decompressContent(stored, back));
    check(back == content);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::string out, expected;
    const bool ok = qdb::decompressContent(input, out);
    check(ok == referenceContent(input, expected));
    check(out == expected);
    // A block that decodes to anything takes at least 4 bytes and gives at most kChunkSize.
    check(out.size() <= (size / 4) * kChunkSize);

    std::string one = "x", oneExpected = "x";
    const bool oneOk = qdb::decompressBlock(input, one);
    check(oneOk == referenceBlock(input, oneExpected));
    check(one == oneExpected);
    check(one.size() <= 1 + kChunkSize);

    roundTrip(input);
    // Decoded output reaches sizes and runs the raw input does not; a few chunks are enough.
    if (!out.empty())
        roundTrip(std::string_view(out).substr(0, 3 * kChunkSize + 100));
    return 0;
}
