#pragma once
// What the list and search benchmarks measure with and compare against: the CPU time of this
// thread (system time of the reads included, so that other work on a shared machine does not
// move the ratios), and every item of a store read with ReadItem, newest first, as the list
// fill and the search visit them.

#include "store/qdb.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace scrapwell::bench {

struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};

inline double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU seconds of run, the median of five runs.
template <class Run> double medianSeconds(Run run) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        run();
        runs.push_back(seconds(Clock::now() - t0));
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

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
