#include "model/storecache.h"

#include <climits>

namespace scrapwell {

void tuneStoreCaches(int target, std::span<CacheTunable* const> stores) {
    constexpr int kStep = 1024;
    for (CacheTunable* store : stores) {
        if (!store)
            continue;
        const int size = store->cacheSize();
        const int tuned = store->cacheFrequency() < target
                              ? (size > INT_MAX - kStep ? INT_MAX : size + kStep)
                              : (size > kStep ? size - kStep : 0);
        if (tuned != size)
            store->setCacheSize(tuned);
    }
}

} // namespace scrapwell
