#pragma once
// The stores' content caches as the main timer tunes them.

#include "store/qdb.h"

#include <span>

namespace scrapwell {

// A store whose content cache the main timer tunes.
class CacheTunable {
public:
    virtual ~CacheTunable() = default;
    virtual int cacheFrequency() const = 0;
    virtual int cacheSize() const = 0;
    virtual void setCacheSize(int size) = 0;
};

// One timer tick: each store whose hit rate is below the "CacheSize" target gets 1024 bytes
// more cache, every other one 1024 less, never below 0. A size that stays is not assigned.
void tuneStoreCaches(int target, std::span<CacheTunable* const> stores);

class TQDBCache : public CacheTunable {
public:
    explicit TQDBCache(qdb::TQDB& store) : store_(store) {}
    int cacheFrequency() const override { return store_.CacheFrequency(); }
    int cacheSize() const override { return store_.CacheSize(); }
    // Tuning moves the limit without emptying the cache, so the hit rate it tunes by
    // keeps counting.
    void setCacheSize(int size) override { store_.ResizeCache(size); }

private:
    qdb::TQDB& store_;
};

} // namespace scrapwell
