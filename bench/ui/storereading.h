#pragma once
// The baseline the list and search benchmarks compare with: every item of a store read with
// ReadItem, newest first, as the list fill and the search visit them.

#include "store/qdb.h"

#include <cstddef>
#include <string>

namespace scrapwell::bench {

// The bytes read, so that the reading cannot be left out.
inline std::size_t readAllNewestFirst(qdb::TQDB& store) {
    std::string content;
    std::size_t bytes = 0;
    store.MoveLast();
    for (;;) {
        store.ReadItem(content);
        bytes += content.size();
        if (store.AtStart())
            break;
        store.MovePrior();
    }
    return bytes;
}

} // namespace scrapwell::bench
