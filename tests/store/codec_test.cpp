#include "store/codec.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qdb::compressBlock;
using qdb::compressContent;
using qdb::decompressBlock;
using qdb::decompressContent;
using qdb::kChunkSize;

std::string hex(const std::vector<int>& v) {
    return std::string(v.begin(), v.end());
}

// The decoders read from an exact-size heap copy, so that the sanitizer build catches any read
// past the end of the stored form.
template <class Decode> bool decodeExact(Decode decode, const std::string& in, std::string& out) {
    const std::unique_ptr<char[]> copy(new char[in.size()]);
    if (!in.empty())
        std::memcpy(copy.get(), in.data(), in.size());
    return decode(std::string_view(copy.get(), in.size()), out);
}
bool decodeContent(const std::string& stored, std::string& out) {
    return decodeExact(decompressContent, stored, out);
}
bool decodeBlock(const std::string& block, std::string& out) {
    return decodeExact(decompressBlock, block, out);
}
std::string compressExact(const std::string& content) {
    const std::unique_ptr<char[]> copy(new char[content.size()]);
    if (!content.empty())
        std::memcpy(copy.get(), content.data(), content.size());
    return compressContent(std::string_view(copy.get(), content.size()));
}

std::string randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string englishText(std::size_t n) {
    static const char* const words[] = {
        "the",   "clipboard", "keeps",   "every", "piece",    "of",   "text",  "you",
        "copy",  "and",       "files",   "it",    "under",    "a",    "name",  "with",
        "date",  "window",    "title",   "so",    "later",    "can",  "find",  "paste",
        "again", "without",   "hunting", "for",   "original", "page", "where", "came"};
    std::mt19937 gen(7);
    std::string s;
    while (s.size() < n) {
        s += words[gen() % std::size(words)];
        const auto r = gen() % 16;
        s += r == 0 ? ". " : r == 1 ? ", " : r == 2 ? "\n" : " ";
    }
    s.resize(n);
    return s;
}

// Block builder for hand-made blocks: lays out items under control words as the block rules
// say and keeps the content they stand for, worked out one byte at a time.
struct Block {
    std::string bytes = "\x40";
    std::string expected;
    std::size_t controlAt = 0;
    int items = 16;

    void bit(bool set) {
        if (items == 16) {
            controlAt = bytes.size();
            bytes.append(2, '\0');
            items = 0;
        }
        if (set) {
            const int mask = 0x8000 >> items;
            if (mask > 0xFF)
                bytes[controlAt] = static_cast<char>(bytes[controlAt] | (mask >> 8));
            else
                bytes[controlAt + 1] = static_cast<char>(bytes[controlAt + 1] | mask);
        }
        ++items;
    }
    Block& lit(char c) {
        bit(false);
        bytes += c;
        expected += c;
        return *this;
    }
    Block& copy(std::size_t offset, std::size_t len) {
        bit(true);
        bytes += static_cast<char>(offset >> 4);
        bytes += static_cast<char>(((offset & 0x0F) << 4) | (len - 3));
        // A copy reaching before the start makes an invalid block; nothing is expected of it.
        for (std::size_t i = 0; i < len && offset <= expected.size(); ++i)
            expected += expected[expected.size() - offset];
        return *this;
    }
    Block& run(std::size_t count, char v) {
        bit(true);
        const std::size_t c = count - 16;
        bytes += '\0';
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
        bytes += v;
        expected.append(count, v);
        return *this;
    }
    std::string stored() const {
        std::string s;
        s += static_cast<char>(bytes.size() & 0xFF);
        s += static_cast<char>(bytes.size() >> 8);
        return s + bytes;
    }
};

// The compression steps written out plainly, one byte at a time, as the oracle for the blocks
// the codec writes.
std::string referenceBlock(std::string_view chunk) {
    const auto in = [&](std::size_t i) {
        return i < chunk.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[i]))
                                : 0u;
    };
    const std::size_t n = chunk.size();
    std::vector<long> table(4096, -1);
    std::string o = "\x40";
    o.append(2, '\0');
    std::size_t controlAt = 1;
    std::uint32_t control = 0;
    int items = 0;
    std::size_t p = 0;
    while (p < n && o.size() <= n) {
        if (items == 16) {
            o[controlAt] = static_cast<char>(control >> 8);
            o[controlAt + 1] = static_cast<char>(control & 0xFF);
            controlAt = o.size();
            o.append(2, '\0');
            items = 0;
            control = 0;
        }
        std::size_t r = 0;
        while (r < 4095 && p + r < n && chunk[p + r] == chunk[p])
            ++r;
        if (r >= 16) {
            o += '\0';
            o += static_cast<char>((r - 16) >> 8);
            o += static_cast<char>((r - 16) & 0xFF);
            o += chunk[p];
            p += r;
            control = (control << 1) | 1;
        } else {
            const std::uint32_t h =
                ((((in(p)*16) ^ in(p + 1)) * 16 ^ in(p + 2)) * 40543u >> 4) & 0xFFF;
            const long candidate = table[h];
            table[h] = static_cast<long>(p);
            std::size_t len = 0;
            if (candidate >= 0 && p - candidate <= 4095)
                while (len < 18 && p + len < n && chunk[candidate + len] == chunk[p + len])
                    ++len;
            if (len >= 3) {
                const std::size_t offset = p - candidate;
                o += static_cast<char>(offset >> 4);
                o += static_cast<char>(((offset & 0x0F) << 4) | (len - 3));
                p += len;
                control = (control << 1) | 1;
            } else {
                o += chunk[p];
                p += 1;
                control <<= 1;
            }
        }
        ++items;
    }
    control <<= (16 - items);
    o[controlAt] = static_cast<char>(control >> 8);
    o[controlAt + 1] = static_cast<char>(control & 0xFF);
    if (o.size() > n)
        return "\x80" + std::string(chunk);
    return o;
}

std::string referenceStored(std::string_view content) {
    std::string s;
    for (std::size_t at = 0; at < content.size(); at += kChunkSize) {
        const std::string b = referenceBlock(content.substr(at, kChunkSize));
        s += static_cast<char>(b.size() & 0xFF);
        s += static_cast<char>(b.size() >> 8);
        s += b;
    }
    return s;
}

// Splits a stored form into its blocks; fails the test when the framing is broken.
std::vector<std::string> blocksOf(const std::string& stored) {
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < stored.size()) {
        EXPECT_GE(stored.size() - at, 2u);
        const std::size_t len = static_cast<unsigned char>(stored[at]) |
                                (static_cast<unsigned char>(stored[at + 1]) << 8);
        EXPECT_LE(len, stored.size() - at - 2);
        blocks.push_back(stored.substr(at + 2, len));
        at += 2 + len;
    }
    return blocks;
}

TEST(CodecExamples, StoredFormsAreByteExact) {
    struct Case {
        const char* name;
        std::string content;
        std::string stored;
    };
    const Case cases[] = {
        {"twenty a", std::string(20, 'a'),
         hex({0x07, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x04, 0x61})},
        {"abc seven times",
         [] {
             std::string s;
             for (int i = 0; i < 7; ++i)
                 s += "abc";
             return s;
         }(),
         hex({0x08, 0x00, 0x40, 0x10, 0x00, 0x61, 0x62, 0x63, 0x00, 0x3F})},
        {"abc", "abc", hex({0x04, 0x00, 0x80, 0x61, 0x62, 0x63})},
        {"empty", "", ""},
        // A run one short of a run item becomes a literal and an overlapping copy.
        {"fifteen a", std::string(15, 'a'), hex({0x06, 0x00, 0x40, 0x40, 0x00, 0x61, 0x00, 0x1B})},
        {"sixteen a", std::string(16, 'a'),
         hex({0x07, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x61})},
        {"4095 a", std::string(4095, 'a'),
         hex({0x07, 0x00, 0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x61})},
        {"4096 a", std::string(4096, 'a'),
         hex({0x08, 0x00, 0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 0x61, 0x61})},
        {"5000 a", std::string(5000, 'a'),
         hex({0x0B, 0x00, 0x40, 0xC0, 0x00, 0x00, 0x0F, 0xEF, 0x61, 0x00, 0x03, 0x79, 0x61})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compressExact(c.content), c.stored);
        std::string back = "junk";
        EXPECT_TRUE(decodeContent(c.stored, back));
        EXPECT_EQ(back, c.content);
    }
}

TEST(CodecExamples, SingleBlocks) {
    std::string out;
    compressBlock("abcabcabcabcabcabcabc", out);
    EXPECT_EQ(out, hex({0x40, 0x10, 0x00, 0x61, 0x62, 0x63, 0x00, 0x3F}));
    compressBlock("abc", out); // appends
    EXPECT_EQ(out, hex({0x40, 0x10, 0x00, 0x61, 0x62, 0x63, 0x00, 0x3F, 0x80, 0x61, 0x62, 0x63}));

    std::string empty;
    compressBlock("", empty);
    EXPECT_EQ(empty, "\x80");
    EXPECT_THROW(compressBlock(std::string(kChunkSize + 1, 'x'), empty), std::length_error);
}

// The loop checks the output length only before an item, so the last item may overshoot the
// chunk length; the block then falls back to the stored form.
TEST(CodecExamples, OutputNearTheChunkLengthFallsBackToStored) {
    // 128 distinct literals leave the output exactly at n before the run, which then adds a
    // control word and a run item: the largest overshoot there is.
    std::string s;
    for (int i = 0; i < 128; ++i)
        s += static_cast<char>(i);
    s += std::string(17, '\xFF');
    std::string block;
    compressBlock(s, block);
    EXPECT_EQ(block, "\x80" + s);
    EXPECT_EQ(block, referenceBlock(s));

    // Sweep lengths where the 0x40 form ends within a few bytes of n on both sides.
    const std::string text = englishText(400);
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const std::string chunk = text.substr(0, n) + std::string(n % 40, 'q');
        std::string b;
        compressBlock(chunk, b);
        ASSERT_EQ(b, referenceBlock(chunk)) << "n=" << n;
        ASSERT_LE(b.size(), chunk.size() + 1);
    }
}

struct RoundTrip {
    const char* name;
    std::string content;
    std::size_t blocks;
    bool allStored;
};

std::vector<RoundTrip> roundTripCases() {
    std::vector<RoundTrip> v;
    const std::string text = englishText(kChunkSize);
    auto matchAt = [](std::size_t gap) {
        // An 18-byte pattern seen again gap bytes later, with a run in between so that no
        // position in the gap enters the hash table.
        const std::string pattern = "QWERTYUIOPASDFGHJK";
        return pattern + std::string(gap - pattern.size(), '.') + pattern;
    };
    v.push_back({"empty", "", 0, false});
    v.push_back({"one byte", "x", 1, true});
    v.push_back({"run 15", std::string(15, 'r'), 1, false});
    v.push_back({"run 16", std::string(16, 'r'), 1, false});
    v.push_back({"run 4095", std::string(4095, 'r'), 1, false});
    v.push_back({"run 4096", std::string(4096, 'r'), 1, false});
    v.push_back({"run 5000", std::string(5000, 'r'), 1, false});
    v.push_back({"text", englishText(10000), 1, false});
    v.push_back({"random", randomBytes(20000, 1), 1, true});
    v.push_back({"exactly one chunk", text, 1, false});
    v.push_back({"one chunk and a byte", text + "!", 2, false});
    v.push_back({"100000 bytes", englishText(100000), 4, false});
    v.push_back({"random 100000", randomBytes(100000, 2), 4, true});
    v.push_back({"match at 4095", matchAt(4095), 1, false});
    v.push_back({"match at 4096", matchAt(4096), 1, false});
    v.push_back({"mixed",
                 englishText(3000) + randomBytes(3000, 3) + std::string(7000, '\0') +
                     englishText(50000) + randomBytes(40000, 4),
                 4, false});
    return v;
}

TEST(CodecRoundTrip, ContentsSurviveAndBlocksFollowTheSteps) {
    for (const auto& c : roundTripCases()) {
        SCOPED_TRACE(c.name);
        const std::string stored = compressExact(c.content);
        EXPECT_EQ(stored, referenceStored(c.content));
        const auto blocks = blocksOf(stored);
        EXPECT_EQ(blocks.size(), c.blocks);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::size_t chunk = std::min(kChunkSize, c.content.size() - i * kChunkSize);
            const bool stored80 = static_cast<unsigned char>(blocks[i][0]) == 0x80;
            EXPECT_TRUE(stored80 || static_cast<unsigned char>(blocks[i][0]) == 0x40);
            EXPECT_LE(blocks[i].size(), stored80 ? chunk + 1 : chunk);
            if (c.allStored) {
                EXPECT_TRUE(stored80) << "block " << i;
            }
        }
        std::string back;
        EXPECT_TRUE(decodeContent(stored, back));
        EXPECT_EQ(back, c.content);
    }
}

TEST(CodecRoundTrip, MatchDistanceLimit) {
    // At a distance of 4095 the repeat is one 18-byte copy; at 4096 every byte of it is out of
    // reach and it goes out as literals.
    const std::string pattern = "QWERTYUIOPASDFGHJK";
    const std::string near = pattern + std::string(4095 - 18, '.') + pattern;
    const std::string far = pattern + std::string(4096 - 18, '.') + pattern;
    std::string b;
    compressBlock(near, b);
    EXPECT_EQ(b.size(), 1 + 2 + 16 + 2 + 2 + 4 + 2u);
    EXPECT_EQ(b.substr(b.size() - 2), hex({0xFF, 0xFF}));
    b.clear();
    compressBlock(far, b);
    EXPECT_EQ(b.size(), 1 + 3 * 2 + 36 + 4u);
    EXPECT_EQ(b.substr(b.size() - 5), "FGHJK");
}

TEST(CodecDecode, AcceptsHandMadeBlocks) {
    struct Case {
        const char* name;
        Block block;
    };
    std::vector<Case> cases;
    cases.push_back({"overlapping copy offset 1 length 18", Block().lit('x').copy(1, 18)});
    cases.push_back({"overlapping copy offset 2", Block().lit('a').lit('b').copy(2, 17)});
    cases.push_back({"run of the largest count", Block().run(4095, 'q')});
    cases.push_back({"run of the smallest count", Block().lit('a').run(16, '\0')});
    cases.push_back({"copy instead of a run", Block().lit('z').copy(1, 16)});
    cases.push_back(
        {"copy from 4095 back", Block().run(4000, 'a').lit('b').run(94, 'c').copy(4095, 3)});
    {
        Block b;
        for (int i = 0; i < 16; ++i)
            b.lit(static_cast<char>('a' + i));
        b.copy(16, 5).lit('!');
        cases.push_back({"last group with fewer items", b});
    }
    {
        // A group that is mostly four-byte items, ending close to the end of the block.
        Block b;
        for (int i = 0; i < 15; ++i)
            b.run(16 + i, static_cast<char>('a' + i));
        b.lit('x').lit('y');
        cases.push_back({"group of runs near the end", b});
    }
    cases.push_back({"exactly 32768 bytes", [] {
                         Block b;
                         for (int i = 0; i < 8; ++i)
                             b.run(4095, static_cast<char>(i));
                         return b.lit('a').copy(1, 7);
                     }()});
    {
        // Long enough that whole groups decode on the unchecked path: copies at every small
        // offset (overlapping), runs, literal stretches and a last short group.
        Block b;
        for (int i = 0; i < 40; ++i)
            b.lit(static_cast<char>('A' + i % 26));
        for (std::size_t off = 1; off <= 40; ++off) {
            // Lengths on both sides of the offset: overlapping and not.
            for (std::size_t len : {std::size_t{3}, off, off + 1, std::size_t{18}})
                if (len >= 3 && len <= 18)
                    b.copy(off, len).lit(static_cast<char>(off));
            b.run(16 + off * 7, 'r');
        }
        cases.push_back({"long mixed block", b});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "pre";
        EXPECT_TRUE(decodeBlock(c.block.bytes, out));
        EXPECT_EQ(out, "pre" + c.block.expected);
        std::string whole;
        EXPECT_TRUE(decodeContent(c.block.stored(), whole));
        EXPECT_EQ(whole, c.block.expected);
    }
}

TEST(CodecDecode, LenientForms) {
    struct Case {
        const char* name;
        std::string block;
        std::string content;
    };
    const Case cases[] = {
        {"zero length", "", ""},
        {"one byte, any flag", "\x40", ""},
        {"one byte, unknown flag", "\x11", ""},
        {"stored, empty after flag", std::string("\x80", 1), ""},
        {"control word with no items", hex({0x40, 0x00, 0x00}), ""},
        {"set bits after the last item", hex({0x40, 0x7F, 0xFF, 0x61}), "a"},
        {"control word with no items after a full group",
         hex({0x40, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f',  'g', 'h',
              'i',  'j',  'k',  'l', 'm', 'n', 'o', 'p', 0x00, 0x00}),
         "abcdefghijklmnop"},
        {"run count above 4095", hex({0x40, 0x80, 0x00, 0x00, 0x0F, 0xFF, 0x62}),
         std::string(4111, 'b')},
        {"stored block of 32768", "\x80" + std::string(kChunkSize, 's'),
         std::string(kChunkSize, 's')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_TRUE(decodeBlock(c.block, out));
        EXPECT_EQ(out, c.content);
    }
}

TEST(CodecDecode, RejectsMalformedStoredForms) {
    const std::string fullGroup = [] {
        Block b;
        for (int i = 0; i < 16; ++i)
            b.lit('a');
        return b.bytes;
    }();
    const std::string nineRuns = [] {
        Block b;
        for (int i = 0; i < 9; ++i)
            b.run(4095, 'x');
        return b.stored();
    }();
    auto withLength = [](const std::string& block) {
        std::string s;
        s += static_cast<char>(block.size() & 0xFF);
        s += static_cast<char>(block.size() >> 8);
        return s + block;
    };
    struct Case {
        const char* name;
        std::string stored;
    };
    const Case cases[] = {
        {"truncated length", "\x05"},
        {"truncated length after a block", hex({0x02, 0x00, 0x80, 'a', 0x03})},
        {"block longer than the data", hex({0x05, 0x00, 0x80, 'a', 'b'})},
        {"unknown flag", hex({0x03, 0x00, 0x41, 'a', 'b'})},
        {"flag zero", hex({0x03, 0x00, 0x00, 'a', 'b'})},
        {"truncated control word", hex({0x02, 0x00, 0x40, 0x00})},
        {"truncated second control word", withLength(fullGroup + "\x80")},
        {"copy with nothing before it", hex({0x05, 0x00, 0x40, 0x80, 0x00, 0x00, 0x10})},
        {"copy reaching before the block", hex({0x06, 0x00, 0x40, 0x40, 0x00, 'a', 0x00, 0x20})},
        {"copy reaching into the previous block",
         hex({0x02, 0x00, 0x80, 'a', 0x05, 0x00, 0x40, 0x80, 0x00, 0x00, 0x10})},
        {"truncated copy item", hex({0x04, 0x00, 0x40, 0x80, 0x00, 0x00})},
        {"truncated run item", hex({0x06, 0x00, 0x40, 0x80, 0x00, 0x00, 0x00, 0x05})},
        {"stored block over 32768", withLength("\x80" + std::string(kChunkSize + 1, 's'))},
        {"runs beyond 32768", nineRuns},
        {"copy beyond 32768",
         [] {
             Block b;
             for (int i = 0; i < 8; ++i)
                 b.run(4095, 'x');
             return b.lit('a').copy(1, 8).stored();
         }()},
        {"literal beyond 32768",
         [] {
             Block b;
             for (int i = 0; i < 8; ++i)
                 b.run(4095, 'x');
             for (int i = 0; i < 9; ++i)
                 b.lit('a');
             return b.stored();
         }()},
        {"bad copy deep in a long block",
         [&] {
             Block b;
             for (int i = 0; i < 100; ++i)
                 b.lit('a');
             b.copy(200, 3);
             for (int i = 0; i < 100; ++i)
                 b.lit('b');
             return b.stored();
         }()},
        {"overflow by one literal in a long block",
         [&] {
             Block b;
             for (int i = 0; i < 7; ++i)
                 b.run(4095, 'x');
             b.run(4094, 'y');
             for (int i = 0; i < 8; ++i)
                 b.lit('c');
             b.lit('d').lit('e').copy(1, 3);
             for (int i = 0; i < 100; ++i)
                 b.lit('b');
             return b.stored();
         }()},
        {"overflow deep in a long block",
         [&] {
             Block b;
             for (int i = 0; i < 8; ++i)
                 b.run(4095, 'x');
             for (int i = 0; i < 100; ++i)
                 b.lit('b');
             return b.stored();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_FALSE(decodeContent(c.stored, out));
        EXPECT_LE(out.size(), 2 * kChunkSize);
    }
}

TEST(CodecDecode, FailureKeepsWhatWasDecoded) {
    Block good;
    good.lit('o').lit('k');
    const std::string stored = good.stored() + hex({0x04, 0x00, 0x40, 0x80, 0x00, 0x00});
    std::string out = "old";
    EXPECT_FALSE(decodeContent(stored, out));
    EXPECT_EQ(out, "ok");

    std::string appended = "x";
    EXPECT_FALSE(decodeBlock(hex({0x40, 0x40, 0x00, 'y', 0x00, 0x20}), appended));
    EXPECT_EQ(appended, "xy");
}

// Valid blocks built at random, then damaged: the decoder must give the content the items
// stand for, and on damage either decode in bounds or refuse.
TEST(CodecDecode, RandomBlocksAndDamage) {
    std::mt19937 gen(11);
    for (int round = 0; round < 300; ++round) {
        Block b;
        const int items = static_cast<int>(gen() % 400);
        for (int i = 0; i < items; ++i) {
            const auto kind = gen() % 10;
            if (kind < 5 || b.expected.empty()) {
                b.lit(static_cast<char>(gen() % 4 + 'a'));
            } else if (kind < 9) {
                // Half of the copies come from close by, where they overlap their source.
                const std::size_t limit =
                    std::min<std::size_t>(b.expected.size(), gen() % 2 ? 4095 : 20);
                b.copy(1 + gen() % limit, 3 + gen() % 16);
            } else if (b.expected.size() < 20000) {
                b.run(16 + gen() % 4080, static_cast<char>(gen()));
            }
        }
        std::string out;
        ASSERT_TRUE(decodeBlock(b.bytes, out)) << round;
        ASSERT_EQ(out, b.expected) << round;

        std::string damaged = b.stored();
        for (int k = 0; k < 3; ++k)
            damaged[gen() % damaged.size()] = static_cast<char>(gen());
        if (gen() % 2)
            damaged.resize(gen() % damaged.size());
        std::string dout;
        decodeContent(damaged, dout);
        EXPECT_LE(dout.size(), kChunkSize * (damaged.size() / 4 + 1));
    }
}

} // namespace
