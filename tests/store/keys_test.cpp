// Key comparison and key normalisation.
#include "store/qdb.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using qdb::compareKeys;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(KeyCompare, Table) {
    struct Case {
        std::string a, b;
        int insensitive, sensitive;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC", 0, 1},
        {"ABC", "abc", 0, -1},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},
        {"", "", 0, 0},
        {"", "a", -1, -1},
        {"9", "a", -1, -1}, // digits before letters
        {"9", "A", -1, -1},
        {"Z", "a", 1, 1}, // alphabetical, not by code
        {"_", "a", -1, -1},
        {"Ärger", "ärger", 0, -1}, // non-ASCII letters fold
        {"ÄRGER", "ärger", 0, -1},
        {"\xc4rger", "ärger", 0, 1}, // Windows-1252 bytes read as such
        {"\xe4rger", "ÄRGER", 0, 1},
        {"straße", "STRASSE", 1, 1}, // simple folding: ß stays ß
        {"Σ", "σ", 0, -1},
        {"ǅ", "ǆ", 0, -1},
        {"\x80", "€", 0, -1},                 // 0x80 is the euro sign in Windows-1252
        {"\xe2\x82", "\xe2\x82\xac", -1, -1}, // cut sequences decode byte by byte
        {"a\xff", "a\xc3\xbf", 0, 1},         // ÿ in both encodings
        {"abc1", "ABC2", -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        EXPECT_EQ(sign(compareKeys(c.a, c.b)), c.insensitive);
        EXPECT_EQ(sign(compareKeys(c.b, c.a)), -c.insensitive);
        EXPECT_EQ(sign(compareKeys(c.a, c.b, true)), c.sensitive);
        EXPECT_EQ(sign(compareKeys(c.b, c.a, true)), -c.sensitive);
    }
}

TEST(KeyCompare, IsATotalOrderOverMixedKeys) {
    // Sorting random keys of ASCII, UTF-8 and stray bytes must give a consistent order:
    // every adjacent pair in order, and the sensitive order refines the insensitive one.
    const std::vector<std::string> pieces = {"a",    "A",    "z", "Z",    "0",    "9", "é", "É",
                                             "\xe9", "\xc9", "ß", "\x80", "\xff", "_", " ", "ǅ"};
    std::mt19937 rng(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) {
        std::string k;
        const int len = static_cast<int>(rng() % 5);
        for (int j = 0; j < len; ++j)
            k += pieces[rng() % pieces.size()];
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return compareKeys(a, b, true) < 0; });
    for (std::size_t i = 1; i < keys.size(); ++i) {
        EXPECT_LE(compareKeys(keys[i - 1], keys[i]), 0) << i;
        EXPECT_LE(compareKeys(keys[i - 1], keys[i], true), 0) << i;
        if (compareKeys(keys[i - 1], keys[i], true) == 0) {
            EXPECT_EQ(keys[i - 1], keys[i]);
        }
    }
}

TEST(KeyNormalize, Table) {
    struct Case {
        std::string in, out;
    };
    const std::string a254(254, 'a');
    const std::vector<Case> cases = {
        {"", ""},
        {"short", "short"},
        {std::string(255, 'k'), std::string(255, 'k')},
        {std::string(256, 'k'), std::string(255, 'k')},
        {a254 + "é", a254},                // é would be split at 255
        {a254 + "\xe9xyz", a254 + "\xe9"}, // a Windows-1252 byte is one character
        {std::string(253, 'a') + "é", std::string(253, 'a') + "é"},
        {std::string(253, 'a') + "€x", std::string(253, 'a')},
        {std::string(252, 'a') + "€x", std::string(252, 'a') + "€"},
        {std::string("a\0b", 3), "a"}, // keys end at a 0 byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.size());
        EXPECT_EQ(qdb::normalizeKey(c.in), c.out);
    }
}

} // namespace
