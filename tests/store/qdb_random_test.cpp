// Thousands of random operations mirrored in a std::map, with saves, packs and reopening.
#include "qdb_fixture.h"

#include <map>
#include <random>

using namespace qdbtest;
using qdb::TQDB;

namespace {

// Orders the model map with qdb::compareKeys, so iterating the map gives the same key order the
// store uses, which checkAll and the backward walk rely on.
struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return qdb::compareKeys(a, b) < 0;
    }
};

class RandomTest : public StoreTest {};

TEST_F(RandomTest, MatchesAMapThroughEveryOperation) {
    // Mixes case, digits, non-ASCII text and a single high byte, so key comparison is exercised
    // beyond plain ASCII.
    const std::vector<std::string> letters = {"a", "B", "c", "Ä", "ä", "1", "2", "\xe9", "é"};
    // A fixed seed makes every run replay the same sequence of operations.
    std::mt19937 rng(20240607);
    const auto randomKey = [&] {
        std::string k;
        // Keys are only 1 to 4 letters long, so random keys often hit existing entries and the
        // duplicate-add, replace and remove branches run regularly.
        const int len = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < len; ++i)
            k += letters[rng() % letters.size()];
        return k;
    };
    const auto randomContent = [&] {
        // About one content in ten is large (up to 69999 bytes), the rest under 300 bytes; zero
        // length is possible.
        const std::size_t len = rng() % 10 == 0 ? rng() % 70000 : rng() % 300;
        std::string s(len, '\0');
        // Contents repeat one base character with roughly a third random bytes, so compression has
        // something to work on without the data being uniform.
        const char base = static_cast<char>(rng() % 4 == 0 ? 'x' : rng());
        for (auto& c : s)
            c = rng() % 3 == 0 ? static_cast<char>(rng()) : base;
        return s;
    };

    const std::string name = path("random.qdb");
    std::map<std::string, std::string, KeyLess> model;
    auto db = std::make_unique<TQDB>();
    db->SetFileName(name);
    db->SetCacheSize(2000);

    // ASSERT inside a lambda only returns from the lambda, which is why the loop checks
    // HasFatalFailure after each step.
    const auto checkAll = [&] {
        ASSERT_EQ(db->ItemCount(), static_cast<int>(model.size()));
        std::vector<std::string> expected;
        for (const auto& [k, v] : model)
            expected.push_back(k);
        ASSERT_EQ(keys(*db), expected);
        for (const auto& [k, v] : model) {
            ASSERT_TRUE(db->LocateKey(k));
            ASSERT_EQ(read(*db), v) << k;
        }
    };

    for (int step = 0; step < 4000; ++step) {
        const std::string k = randomKey();
        const auto it = model.find(k);
        // Split of 100: 35 add, 20 locate, 15 replace, 12 remove, 4 toggle compression, 3 flush
        // index, 3 save, 2 pack, 3 reopen, 1 compress all, 2 backward walk.
        const int op = static_cast<int>(rng() % 100);
        if (op < 35) {
            const std::string v = randomContent();
            if (it != model.end()) {
                // Adding an existing key must throw and leaves the model unchanged.
                EXPECT_THROW(db->AddItem(v, k), qdb::EQDBIndexError);
            } else {
                db->AddItem(v, k);
                model.emplace(k, v);
                ASSERT_EQ(db->CurrentKey(), k);
            }
        } else if (op < 55) {
            ASSERT_EQ(db->LocateKey(k), it != model.end()) << k;
            if (it != model.end()) {
                ASSERT_EQ(db->CurrentKey(), it->first);
                ASSERT_EQ(read(*db), it->second);
            }
        } else if (op < 70) {
            if (it != model.end()) {
                ASSERT_TRUE(db->LocateKey(k));
                const std::string v = randomContent();
                db->ReplaceItem(v);
                it->second = v;
                ASSERT_EQ(read(*db), v);
            }
        } else if (op < 82) {
            if (it != model.end()) {
                ASSERT_TRUE(db->LocateKey(k));
                db->RemoveItem();
                model.erase(it);
            }
        } else if (op < 86) {
            db->SetCompression(!db->Compression());
        } else if (op < 89) {
            db->FlushIndex();
        } else if (op < 92) {
            db->SaveStore();
        } else if (op < 94) {
            db->PackStore();
            // Packing must remove all gap space left by replaced or removed items.
            ASSERT_EQ(db->GapBytes(), 0);
        } else if (op < 97) {
            // Reopen in a fresh object: everything written must come back.
            const bool compression = db->Compression();
            // Destroying the store must leave no temporary files behind.
            db.reset();
            ASSERT_TRUE(tempFiles().empty());
            db = std::make_unique<TQDB>();
            db->SetFileName(name);
            // The compression setting is carried to the new object so later steps keep the same
            // mode.
            db->SetCompression(compression);
            db->SetCacheSize(2000);
            ASSERT_FALSE(db->LoadedOutOfOrder());
            checkAll();
        } else if (op < 98) {
            db->CompressAll();
        } else if (!model.empty()) {
            // Walk backwards over everything.
            std::vector<std::string> walked;
            db->MoveLast();
            for (;;) {
                walked.push_back(db->CurrentKey());
                // The check follows the push so the first item is included before the walk stops.
                if (db->AtStart())
                    break;
                db->MovePrior();
            }
            ASSERT_EQ(walked.size(), model.size());
            auto m = model.rbegin();
            for (const auto& w : walked)
                ASSERT_EQ(w, (m++)->first);
        }
        if (HasFatalFailure())
            return;
    }
    checkAll();
    db.reset();
    // The final reopen uses default settings and must still read everything back.
    db = std::make_unique<TQDB>();
    db->SetFileName(name);
    checkAll();
}

} // namespace
