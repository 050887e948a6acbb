// Runs store operations on one file, one per argument, the way the application makes them, and
// prints one line per operation: "ok" or "error: " and the message. The fault tests run it under
// the fault library and compare what it reports with what the file holds afterwards.
//   add:KEY:SIZE  put:KEY:SIZE (replace)  rm:KEY  flush  sync  save  pack  close  open
#include "faultsupport.h"
#include "store/qdb.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string field(const std::string& op, int n) {
    std::size_t from = 0;
    for (int i = 0; i < n; ++i) {
        from = op.find(':', from);
        if (from == std::string::npos)
            return {};
        ++from;
    }
    return op.substr(from, op.find(':', from) - from);
}

void run(qdb::TQDB& store, const std::string& path, const std::string& op) {
    const std::string verb = field(op, 0), key = field(op, 1);
    if (verb == "add") {
        store.AddItem(qdbtest::contentFor(key, std::stoul(field(op, 2))), key);
    } else if (verb == "put") {
        if (!store.LocateKey(key))
            throw qdb::EQDBError("no key " + key);
        store.ReplaceItem(qdbtest::contentFor(key, std::stoul(field(op, 2))));
    } else if (verb == "rm") {
        if (!store.LocateKey(key))
            throw qdb::EQDBError("no key " + key);
        store.RemoveItem();
    } else if (verb == "flush") {
        store.FlushIndex();
    } else if (verb == "sync") {
        store.SyncStore();
    } else if (verb == "save") {
        store.SaveStore();
    } else if (verb == "pack") {
        store.PackStore();
    } else if (verb == "close") {
        store.SetFileName("");
    } else if (verb == "open") {
        store.SetFileName(path);
    } else {
        throw qdb::EQDBError("unknown operation " + op);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: store_workload FILE OPERATION...\n", stderr);
        return 64;
    }
    const std::string path = argv[1];
    qdb::TQDB store;
    try {
        store.SetFileName(path);
    } catch (const std::exception& e) {
        std::printf("open error: %s\n", e.what());
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        try {
            run(store, path, argv[i]);
            std::printf("%s ok\n", argv[i]);
        } catch (const std::exception& e) {
            std::printf("%s error: %s\n", argv[i], e.what());
        }
        std::fflush(stdout);
    }
    return 0;
}
