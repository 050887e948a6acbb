// Opens arbitrary bytes as a store file, reads every item, edits, packs and closes it. Whatever
// the input, the engine must fail with its own errors only; and a store that closed cleanly
// must reopen with the same keys and contents.
#include "store/qdb.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_dir;
std::string g_file;

struct Snapshot {
    std::vector<std::string> keys;
    std::vector<std::string> contents;
};

Snapshot readAll(qdb::TQDB& store) {
    Snapshot s;
    store.ListKeys(s.keys);
    for (const std::string& key : s.keys) {
        if (!store.LocateKey(key))
            std::abort(); // a listed key must be found
        std::string content;
        store.ReadItem(content);
        if (store.CurrentItemSize() != static_cast<std::int64_t>(content.size()))
            std::abort();
        s.contents.push_back(std::move(content));
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/qdbfuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_dir = pattern;
    g_file = g_dir + "/fuzz.qdb";
    setenv("TMPDIR", g_dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Rebuilding syncs to disk and is slow; exercise the writing path on a quarter of the inputs
    // and only open and read the rest.
    const bool write = size % 4 == 0;
    Snapshot before;
    bool closedCleanly = false;
    {
        qdb::TQDB store;
        try {
            if (!write) {
                store.SetReadOnly(true);
                store.SetSaveOnClose(false);
            }
            store.SetFileName(g_file);
            before = readAll(store);
            // Walks the gaps as the pack at close does first; only its own errors may come.
            if (store.UnaccountedBytes() < 0)
                std::abort();
            if (write && store.ItemCount() > 0) {
                // Grow the first item so it moves, then pack the gaps away.
                store.MoveFirst();
                std::string grown = before.contents.front() + "grown";
                store.ReplaceItem(grown);
                before.contents.front() = grown;
                store.PackStore();
            }
            store.SetFileName("");
            closedCleanly = true;
        } catch (const qdb::EQDBError&) {
        }
    }
    if (closedCleanly) {
        qdb::TQDB again;
        again.SetReadOnly(true);
        again.SetSaveOnClose(false);
        again.SetFileName(g_file);
        const Snapshot after = readAll(again);
        if (after.keys != before.keys || after.contents != before.contents)
            std::abort();
        again.SetFileName("");
    }
    // A failed close leaves its work files behind by design; start every input afresh.
    for (const auto& entry : std::filesystem::directory_iterator(g_dir))
        std::filesystem::remove_all(entry.path());
    return 0;
}
