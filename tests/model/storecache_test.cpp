// The main timer's tuning of the stores' content caches.
#include "model/storecache.h"

#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

// Counts setCacheSize calls so the tests can see whether the tuner wrote a size that did not
// change.
class FakeCache : public CacheTunable {
public:
    FakeCache(int frequency, int size) : frequency_(frequency), size_(size) {}
    int cacheFrequency() const override { return frequency_; }
    int cacheSize() const override { return size_; }
    void setCacheSize(int size) override {
        size_ = size;
        ++assignments;
    }
    int assignments = 0;

private:
    int frequency_;
    int size_;
};

TEST(CacheTuning, RaisesBelowTargetAndLowersOtherwiseNeverBelowZero) {
    struct Case {
        int frequency, size, target, expected;
    };
    // Each step is 1024. A store used less often than the target grows (65536 + 1024 = 66560), and
    // one used at or above the target shrinks (65536 - 1024 = 64512), with the size clamped at 0.
    const std::vector<Case> cases{
        {50, 65536, 100, 66560},  // below target: raise
        {100, 65536, 100, 64512}, // equal: lower
        {90, 65536, 80, 64512},   // above: lower
        {100, 1000, 100, 0},      // would go negative: stops at 0
        {100, 0, 0, 0},           {0, 0, 1, 1024},
    };
    for (const Case& c : cases) {
        FakeCache store(c.frequency, c.size);
        CacheTunable* stores[] = {&store};
        tuneStoreCaches(c.target, stores);
        EXPECT_EQ(store.cacheSize(), c.expected) << c.frequency << " " << c.size << " " << c.target;
        // A size is written only when it changes. In {100, 0, 0, 0}, lowering 0 leaves it at 0, so
        // no write happens.
        EXPECT_EQ(store.assignments, c.expected == c.size ? 0 : 1);
    }
}

TEST(CacheTuning, TunesEveryStoreGiven) {
    FakeCache a(10, 2048), b(100, 2048);
    // A null entry is skipped, and the stores on either side of it are still tuned.
    CacheTunable* stores[] = {&a, nullptr, &b};
    tuneStoreCaches(50, stores);
    EXPECT_EQ(a.cacheSize(), 3072);
    EXPECT_EQ(b.cacheSize(), 1024);
}

} // namespace
} // namespace scrapwell
