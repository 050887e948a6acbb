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
    void setCacheSize(int size) override { store_.SetCacheSize(size); }

private:
    qdb::TQDB& store_;
};

} // namespace scrapwell
