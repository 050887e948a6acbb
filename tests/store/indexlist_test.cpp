// The chunked index list against a plain sorted vector.
#include "store/indexlist.h"
#include "store/qdb.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

struct Model {
    std::vector<std::pair<std::string, int>> items; // sorted by key, ignoring case

    std::size_t lower(const std::string& k) const {
        return static_cast<std::size_t>(std::lower_bound(items.begin(), items.end(), k,
                                                         [](const auto& e, const std::string& key) {
                                                             return qdb::compareKeys(e.first, key) <
                                                                    0;
                                                         }) -
                                        items.begin());
    }
};

void expectSame(const qdb::IndexList& list, const Model& m) {
    ASSERT_EQ(list.size(), m.items.size());
    for (std::size_t i = 0; i < m.items.size(); ++i) {
        ASSERT_EQ(list.key(i), m.items[i].first) << i;
        ASSERT_EQ(list.at(i).offset, m.items[i].second) << i;
    }
    std::size_t i = 0;
    list.forEach([&](const qdb::IndexEntry& e) { EXPECT_EQ(list.keyOf(e), m.items[i++].first); });
}

TEST(IndexList, InsertAndEraseInEveryPatternMatchTheModel) {
    struct Pattern {
        const char* name;
        int mode; // 0 ascending, 1 descending, 2 random
    };
    for (const Pattern p : {Pattern{"ascending", 0}, {"descending", 1}, {"random", 2}}) {
        SCOPED_TRACE(p.name);
        qdb::IndexList list;
        Model m;
        std::mt19937 rng(42);
        const int n = 9000; // several chunks
        for (int i = 0; i < n; ++i) {
            const int v = p.mode == 0 ? i : p.mode == 1 ? n - i : static_cast<int>(rng() % 1000000);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%08d", v);
            const std::string k = buf;
            const auto [pos, found] = list.find(k);
            const std::size_t mpos = m.lower(k);
            ASSERT_EQ(pos, mpos);
            const bool mfound = mpos < m.items.size() && m.items[mpos].first == k;
            ASSERT_EQ(found, mfound);
            if (found)
                continue;
            list.insertAt(pos, k, i, 0, 0);
            m.items.insert(m.items.begin() + static_cast<std::ptrdiff_t>(mpos), {k, i});
        }
        expectSame(list, m);
        // Erase most entries at random places, then from both ends.
        while (m.items.size() > 100) {
            const std::size_t pos = rng() % m.items.size();
            list.erase(pos);
            m.items.erase(m.items.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        expectSame(list, m);
        list.erase(0);
        m.items.erase(m.items.begin());
        list.erase(list.size() - 1);
        m.items.pop_back();
        expectSame(list, m);
        for (const auto& [k, v] : m.items) {
            const auto [pos, found] = list.find(k);
            EXPECT_TRUE(found);
            EXPECT_EQ(list.at(pos).offset, v);
        }
        EXPECT_FALSE(list.find("zzz").second);
        EXPECT_EQ(list.find("zzz").first, list.size());
    }
}

TEST(IndexList, MixedKeysAgreeWithTheFullComparison) {
    // Keys share long ASCII beginnings that later keys break, and mix characters whose
    // folding is not ASCII (the Kelvin sign folds to k, the long s to s). Keys run past the
    // 14 bytes the search words hold, with differences before, inside and after them.
    const std::vector<std::string> pieces = {
        "ab",           "AB", "a",        "é", "\xe9", "K",       "k",
        "\xe2\x84\xaa", "s",  "\xc5\xbf", "9", "zz",   "2026051", "2026O51"};
    for (const bool sensitive : {false, true}) {
        SCOPED_TRACE(sensitive);
        std::mt19937 rng(sensitive ? 3 : 4);
        qdb::IndexList list(sensitive);
        std::vector<std::string> model; // sorted under the list's comparison
        const auto less = [&](const std::string& a, const std::string& b) {
            return qdb::compareKeys(a, b, sensitive) < 0;
        };
        for (int i = 0; i < 3000; ++i) {
            std::string k = i < 1500 && rng() % 8 != 0 ? "CommonBeginning" : "";
            const int len = static_cast<int>(rng() % 9);
            for (int j = 0; j < len; ++j)
                k += pieces[rng() % pieces.size()];
            const auto it = std::lower_bound(model.begin(), model.end(), k, less);
            const bool there = it != model.end() && qdb::compareKeys(*it, k, sensitive) == 0;
            const auto [pos, found] = list.find(k);
            ASSERT_EQ(pos, static_cast<std::size_t>(it - model.begin())) << k;
            ASSERT_EQ(found, there) << k;
            if (!found) {
                list.insertAt(pos, k, i, 0, 0);
                model.insert(it, k);
            }
        }
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(list.key(i), model[i]);
    }
}

TEST(IndexList, KeyArenaIsCompactedAfterManyRemovals) {
    qdb::IndexList list;
    const std::string pad(200, 'p');
    // 60,000 keys of about 208 bytes: 12 MB of key bytes, most of them erased again.
    for (int i = 0; i < 60000; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08d", i);
        list.insertAt(list.size(), buf + pad, i, 0, 0);
    }
    for (int i = 0; i < 59000; ++i)
        list.erase(0);
    ASSERT_EQ(list.size(), 1000u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08zu", i + 59000);
        ASSERT_EQ(list.key(i), buf + pad);
    }
}

TEST(IndexList, LoadedEntriesAreReversedOrSortedAndDeduplicated) {
    struct Case {
        const char* name;
        std::vector<std::string> fileOrder;
        std::vector<std::string> expected;
        bool resorted;
    };
    const std::vector<Case> cases = {
        {"descending", {"c", "b", "a"}, {"a", "b", "c"}, false},
        {"ascending", {"a", "b", "c"}, {"a", "b", "c"}, true},
        {"equal ignoring case", {"b", "B", "a"}, {"a", "b"}, true},
        {"empty", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qdb::KeyArena arena;
        std::vector<qdb::IndexEntry> entries;
        for (std::size_t i = 0; i < c.fileOrder.size(); ++i) {
            qdb::IndexEntry e;
            e.keyOff = arena.add(c.fileOrder[i]);
            e.keyLen = static_cast<std::uint8_t>(c.fileOrder[i].size());
            e.offset = static_cast<std::int32_t>(i);
            entries.push_back(e);
        }
        qdb::IndexList list;
        EXPECT_EQ(list.assignLoaded(std::move(entries), std::move(arena)), c.resorted);
        ASSERT_EQ(list.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(list.key(i), c.expected[i]);
    }
}

} // namespace

// Keys never straddle the arena's blocks: a key that ends exactly at a block's end must leave
// the next key to a new block, not to the start of the full one.
TEST(IndexList, KeyArenaKeepsKeysAroundBlockEnds) {
    // Runs of keys: (length, count). After a block is filled exactly, over a block of keys
    // follows, so that the arena needs a new block either way.
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
    };
    constexpr std::size_t kBlock = qdb::KeyArena::kBlockSize;
    const std::vector<Case> cases = {
        {"keys fill a block exactly", {{128, kBlock / 128}, {100, kBlock / 100 + 2}}},
        {"the last key of a block fills it",
         {{20, kBlock / 20}, {kBlock % 20, 1}, {20, kBlock / 20 + 2}}},
        {"a key that would straddle starts a block", {{20, kBlock / 20 + 2}}},
        {"longest keys", {{255, 2 * (kBlock / 255) + 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qdb::KeyArena arena;
        std::vector<std::string> keys;
        std::vector<std::uint32_t> offsets;
        for (const auto& [length, count] : c.runs)
            for (std::size_t n = 0; n < count; ++n) {
                std::string key = std::to_string(keys.size());
                key.resize(length, static_cast<char>('a' + keys.size() % 26));
                offsets.push_back(arena.add(key));
                keys.push_back(std::move(key));
            }
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(arena.get(offsets[i], static_cast<std::uint8_t>(keys[i].size())), keys[i])
                << "key " << i;
    }
}
