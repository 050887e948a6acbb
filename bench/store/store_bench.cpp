// Store engine benchmarks. Baselines measured in the same run: `cp` (and `cp` + sync) of the
// same 1 GiB store file for opening and closing. Files live in $SCRAPWELL_BENCH_DIR (default
// /tmp); the work files in $TMPDIR as usual.
//
//   Open1GiB / Close1GiB vs CpBaseline      split and rebuild of a 1 GiB store, 100,000 items
//   AddItems                                100,000 items of 1 KiB, then SaveStore
//   ReadItemCold / ReadItemWarm             random keys, content cache missing / holding them
//   LocateKey                               among 1,000,000 keys
//   MemoryPerKey                            heap of an open store of 1,000,000 20-char keys

#include "store/qdb.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path benchDir() {
    const char* dir = std::getenv("SCRAPWELL_BENCH_DIR");
    fs::path path = fs::path(dir && *dir ? dir : "/tmp") / "scrapwell-bench";
    fs::create_directories(path);
    return path;
}

// Clip keys as captures make them: local date and time ("YYYYMMDDhhnnss") and the milliseconds
// since boot, here for a clip every 13 seconds from the start of 2026, ascending with i.
std::string clipKey(int i) {
    const std::time_t start = 1767225600; // 2026-01-01 00:00:00 UTC
    const std::time_t when = start + std::time_t{13} * i;
    std::tm tm{};
    gmtime_r(&when, &tm);
    const unsigned long long tick = 3600000ull + 13000ull * i + (i * 7919ull) % 1000;
    char key[40];
    std::snprintf(key, sizeof key, "%04d%02d%02d%02d%02d%02d%llu", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tick);
    return key;
}

void openReadOnly(qdb::TQDB& store, const fs::path& file) {
    store.SetReadOnly(true);
    store.SetSaveOnClose(false);
    store.SetFileName(file.string());
}

// A store file of `count` items of `itemSize` bytes, made once and reused across runs.
fs::path storeFile(const char* name, int count, std::size_t itemSize) {
    const fs::path file = benchDir() / name;
    if (fs::exists(file))
        return file;
    const fs::path partial = benchDir() / (std::string(name) + ".partial.qdb");
    fs::remove(partial);
    {
        qdb::TQDB store;
        store.SetFileName(partial.string());
        std::string content(itemSize, 'x');
        std::mt19937 rng(7);
        for (int i = 0; i < count; ++i) {
            for (std::size_t j = 0; j < content.size(); j += 64)
                content[j] = static_cast<char>('a' + rng() % 26);
            store.AddItem(content, clipKey(i));
        }
        store.SetFileName("");
    }
    fs::rename(partial, file);
    return file;
}

const fs::path& bigStore() {
    static const fs::path file = storeFile("big-1gib.qdb", 100000, (std::size_t{1} << 30) / 100000);
    return file;
}

void runShell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::abort();
}

void CpBaseline(benchmark::State& state) {
    const fs::path copy = benchDir() / "cp-copy.qdb";
    for (auto _ : state) {
        runShell("cp '" + bigStore().string() + "' '" + copy.string() + "'");
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fs::file_size(bigStore()));
}
BENCHMARK(CpBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// cp followed by syncing the copy: what a rebuild that survives a crash must at least pay.
void CpSyncBaseline(benchmark::State& state) {
    const fs::path copy = benchDir() / "cp-copy.qdb";
    for (auto _ : state) {
        runShell("cp '" + bigStore().string() + "' '" + copy.string() + "' && sync '" +
                 copy.string() + "'");
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fs::file_size(bigStore()));
}
BENCHMARK(CpSyncBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Open1GiB(benchmark::State& state) {
    for (auto _ : state) {
        qdb::TQDB store;
        openReadOnly(store, bigStore());
        state.PauseTiming();
        store.SetFileName(""); // read-only: deletes the work files, no rebuild
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fs::file_size(bigStore()));
}
BENCHMARK(Open1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Close1GiB(benchmark::State& state) {
    const fs::path file = benchDir() / "close-copy.qdb";
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(bigStore(), file, fs::copy_options::overwrite_existing);
        qdb::TQDB store;
        store.SetFileName(file.string());
        state.ResumeTiming();
        store.SetFileName(""); // writes the index and rebuilds the store file
    }
    fs::remove(file);
    state.SetBytesProcessed(state.iterations() * fs::file_size(bigStore()));
}
BENCHMARK(Close1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void AddItems(benchmark::State& state) {
    const bool randomOrder = state.range(0) != 0;
    const fs::path file = benchDir() / "add.qdb";
    const std::string content(1024, 'c');
    std::vector<std::string> keys;
    for (int i = 0; i < 100000; ++i)
        keys.push_back(clipKey(i));
    if (randomOrder)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(file);
        qdb::TQDB store;
        store.SetFileName(file.string());
        state.ResumeTiming();
        for (const std::string& key : keys)
            store.AddItem(content, key);
        store.SaveStore();
        state.PauseTiming();
        store.SetFileName("");
        state.ResumeTiming();
    }
    fs::remove(file);
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(AddItems)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("random")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ReadItem(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    const fs::path file = storeFile("read-100k-1kib.qdb", 100000, 1024);
    qdb::TQDB store;
    openReadOnly(store, file);
    std::vector<std::string> keys;
    store.ListKeys(keys);
    std::mt19937 rng(3);
    std::string content;
    if (warm) {
        store.SetCacheSize(256 << 20);
        for (const std::string& key : keys) {
            store.LocateKey(key);
            store.ReadItem(content);
        }
    }
    store.SetCacheFrequency(0);
    for (auto _ : state) {
        store.LocateKey(keys[rng() % keys.size()]);
        store.ReadItem(content);
        benchmark::DoNotOptimize(content.data());
    }
    state.counters["hit_rate_percent"] = store.CacheFrequency();
    state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(ReadItem)->Arg(0)->Arg(1)->ArgName("warm");

const fs::path& millionKeys() {
    static const fs::path file = storeFile("keys-1m.qdb", 1000000, 1);
    return file;
}

void LocateKey(benchmark::State& state) {
    qdb::TQDB store;
    openReadOnly(store, millionKeys());
    std::vector<std::string> keys;
    store.ListKeys(keys);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.LocateKey(keys[i]));
        if (++i == keys.size())
            i = 0;
    }
}
BENCHMARK(LocateKey)->Repetitions(5)->ReportAggregatesOnly(true);

// Heap held by an open store of 1,000,000 keys of 20 characters (key text included).
void MemoryPerKey(benchmark::State& state) {
    const fs::path file = benchDir() / "keys-1m-20.qdb";
    if (!fs::exists(file)) {
        const fs::path partial = benchDir() / "keys-1m-20.partial.qdb";
        fs::remove(partial);
        qdb::TQDB store;
        store.SetFileName(partial.string());
        for (int i = 0; i < 1000000; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "k%019lld", static_cast<long long>(i) * 7919 % 1000000);
            store.AddItem("", key);
        }
        store.SetFileName("");
        fs::rename(partial, file);
    }
    double perKey = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        qdb::TQDB store;
        openReadOnly(store, file);
        const std::size_t after = mallinfo2().uordblks;
        perKey = static_cast<double>(after - before) / store.ItemCount();
    }
    state.counters["bytes_per_key"] = perKey;
}
BENCHMARK(MemoryPerKey)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
