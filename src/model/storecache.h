#pragma once
// A TQDB store as seen by the main timer's cache tuning.

#include "settings/loadsettings.h"
#include "store/qdb.h"

namespace scrapwell {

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
