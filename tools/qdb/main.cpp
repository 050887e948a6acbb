// qdb: looks into, edits and rescues Scrapwell's store files from the command line.
#include "store/qdb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Exit statuses: 1 when the key given to cat or rm is not in the store, 2 for store or I/O errors
// and for verify finding problems, 64 for a command line that does not parse.
constexpr int kExitMissingKey = 1;
constexpr int kExitError = 2;
constexpr int kExitUsage = 64;

// Written to standard output for --help or -h, and to standard error with status 64 when the
// command line is wrong.
const char* const kUsage =
    "usage: qdb COMMAND [OPTIONS] FILE [KEY]\n"
    "  info FILE                  item count, hidden items, data length, gaps, compression\n"
    "  ls [--hidden] FILE         keys, one per line, ascending (--hidden: hidden keys too)\n"
    "  cat FILE KEY               the item's content on standard output\n"
    "  put [--compress] FILE KEY  standard input becomes the content of KEY\n"
    "  rm FILE KEY                removes KEY\n"
    "  pack [--compress] FILE     reclaims gaps (--compress: stores every item compressed)\n"
    "  verify FILE                checks structure, order and that every item reads,\n"
    "                             committed changes after the index included\n";

// The result of parse: hidden and compress are set only when the flag belongs to the command, and
// operands keep their command-line order.
struct Command {
    std::string name;
    bool hidden = false;
    bool compress = false;
    std::vector<std::string> operands;
};

// Neither type derives from std::exception, so main must catch them by name.
class UsageError {};
class MissingKey {
public:
    std::string key;
};

// Opens an existing store. Reading commands open it read-only so that closing never rewrites
// the file; a missing file is an error rather than a new empty store.
void openStore(qdb::TQDB& store, const std::string& path, bool forWriting, bool mustExist) {
    // The engine gives a name without extension ".QDB"; look for the file it will open.
    std::string actual = path;
    // A dot counts only after the last slash: "data.v2/clips" becomes "data.v2/clips.QDB", while
    // "clips.bak" is left alone. Only the stat check uses this name; the store is given the
    // original path.
    const std::size_t slash = actual.find_last_of('/');
    if (actual.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
        actual += ".QDB";
    struct stat st {};
    // Only put passes mustExist as false, so put is the one command that can create a new store.
    if (mustExist && ::stat(actual.c_str(), &st) != 0)
        throw qdb::EQDBFileError("Could not find the file " + actual);
    // Both settings are made before SetFileName opens the file, so they are already in force while
    // the store is open.
    if (!forWriting) {
        store.SetReadOnly(true);
        store.SetSaveOnClose(false);
    }
    store.SetFileName(path);
    // The store may report itself read-only even when asked to write, and writing commands stop
    // here before any change.
    if (forWriting && store.ReadOnly())
        throw qdb::EQDBReadOnly(store.FileName() + " is marked as read-only");
}

// LocateKey selects the item that ReadItem, ReplaceItem and RemoveItem then act on without a key.
// A miss becomes exit status 1 in main.
void locateOrFail(qdb::TQDB& store, const std::string& key) {
    if (!store.LocateKey(key))
        throw MissingKey{key};
}

// Reads in 64 KiB chunks until fread returns 0, then uses ferror to tell end of input from a
// failed read. Empty input gives an empty string, which put stores as an empty item.
std::string readAllStdin() {
    std::string content;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        content.append(buffer, n);
    if (std::ferror(stdin))
        throw qdb::EQDBError("Could not read standard input");
    return content;
}

// A short write or a failed flush, such as a closed pipe or a full disk, becomes exit status 2
// rather than a silent success.
void writeStdout(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        throw qdb::EQDBError("Could not write standard output");
}

int runInfo(const std::string& path) {
    qdb::TQDB store;
    openStore(store, path, false, true);
    std::printf("file: %s\n", store.FileName().c_str());
    std::printf("items: %d\n", store.ItemCount());
    std::printf("hidden items: %d\n", store.HiddenCount());
    // The counts are cast to long long to match %lld whatever integer type the store returns.
    std::printf("data length: %lld\n", static_cast<long long>(store.DataLength()));
    std::printf("bytes in gaps: %lld\n", static_cast<long long>(store.GapBytes()));
    std::printf("compressed items: %d\n", store.CompressedCount());
    std::printf("bytes no index accounts for: %lld\n",
                static_cast<long long>(store.UnaccountedBytes()));
    std::printf("case-sensitive keys: %s\n", store.CaseSensitive() ? "yes" : "no");
    return 0;
}

int runLs(const std::string& path, bool withHidden) {
    qdb::TQDB store;
    openStore(store, path, false, true);
    std::vector<std::string> keys;
    store.ListKeys(keys);
    // std::merge needs both lists sorted by the same comparison. The main keys arrive ascending
    // from ListKeys, and the hidden keys are merged by compareKeys so the output stays one
    // ascending list.
    if (withHidden) {
        std::vector<std::string> hidden = store.HiddenKeys();
        std::vector<std::string> merged;
        merged.reserve(keys.size() + hidden.size());
        std::merge(
            keys.begin(), keys.end(), hidden.begin(), hidden.end(), std::back_inserter(merged),
            [](const std::string& a, const std::string& b) { return qdb::compareKeys(a, b) < 0; });
        keys.swap(merged);
    }
    // The whole listing is built first, so one writeStdout call reports any output failure once.
    std::string out;
    for (const std::string& key : keys)
        out.append(key).push_back('\n');
    writeStdout(out);
    return 0;
}

int runCat(const std::string& path, const std::string& key) {
    qdb::TQDB store;
    openStore(store, path, false, true);
    locateOrFail(store, key);
    std::string content;
    store.ReadItem(content);
    // The content is written byte for byte, with no newline added.
    writeStdout(content);
    return 0;
}

// The change is made and committed (each change commits itself): from here on the file holds it
// whatever fails, so a failure is reported as a change kept, with the exit status of success.
int finishChange(qdb::TQDB& store) {
    // Only the first failure is reported: a failed sync makes the later close message redundant.
    // Either message goes to standard error, and the status stays 0.
    std::string problem;
    try {
        store.SyncStore();
    } catch (const qdb::EQDBError& e) {
        problem = std::string("The change was made, but the drive did not confirm it; it may be "
                              "lost if the power fails. ") +
                  e.what();
    }
    try {
        store.SetFileName(""); // closing folds the change into the file
    } catch (const qdb::EQDBError& e) {
        if (problem.empty())
            problem = std::string("The change was made and is on the drive; the next write to "
                                  "the file completes it. ") +
                      e.what();
    }
    if (!problem.empty())
        std::fprintf(stderr, "%s\n", problem.c_str());
    return 0;
}

int runPut(const std::string& path, const std::string& key, bool compress) {
    // Standard input is read before the store is opened, so a failed read throws while the file is
    // still untouched.
    const std::string content = readAllStdin();
    qdb::TQDB store;
    openStore(store, path, true, false);
    // Set before the add or replace so it applies to this item. Without --compress the item is
    // stored uncompressed, even when it replaces a compressed one.
    store.SetCompression(compress);
    // An existing key is replaced in place, so put never adds a second entry with the same key.
    if (store.LocateKey(key))
        store.ReplaceItem(content);
    else
        store.AddItem(content, key);
    return finishChange(store);
}

int runRm(const std::string& path, const std::string& key) {
    qdb::TQDB store;
    openStore(store, path, true, true);
    locateOrFail(store, key);
    store.RemoveItem();
    return finishChange(store);
}

// Unlike finishChange, pack closes without SyncStore, and a failure while closing propagates to
// main as status 2.
int runPack(const std::string& path, bool compress) {
    qdb::TQDB store;
    openStore(store, path, true, true);
    if (compress)
        store.CompressAll();
    else
        store.PackStore();
    store.SetFileName("");
    return 0;
}

// Checks every entry's range and decoding, the order of the main index and duplicate keys.
int runVerify(const std::string& path) {
    qdb::TQDB store;
    // Open failures are printed to standard output like every other verify finding, and give
    // status 2.
    try {
        openStore(store, path, false, true);
    } catch (const qdb::EQDBError& e) {
        std::printf("%s\n", e.what());
        return kExitError;
    }
    int problems = 0;
    auto report = [&](const std::string& what) {
        std::printf("%s\n", what.c_str());
        ++problems;
    };
    if (store.LoadedOutOfOrder())
        report("main index: keys are not in descending order in the file (sorted on loading)");

    // Each entry's range is checked first, in 64-bit arithmetic so the sum cannot overflow. With
    // Offset 100, Size 50 and dataLength 120, the end is 150 > 120, so the entry is reported and
    // never read.
    const std::int64_t dataLength = store.DataLength();
    auto check = [&](const qdb::TQDBEntry& entry, const char* group) {
        const std::string where = std::string(group) + " item '" + entry.key + "': ";
        if (entry.Offset < 0 || entry.Size < 0 ||
            static_cast<std::int64_t>(entry.Offset) + entry.Size > dataLength) {
            report(where + "stored range lies outside the data section");
            return;
        }
        // Only the low two flag bits are known: Flags 5 gives 5 & ~3 = 4, which is reported, but
        // the entry is still read and decoded.
        if ((entry.Flags & ~3) != 0)
            report(where + "unknown flag bits " + std::to_string(entry.Flags));
        std::string stored, content;
        try {
            store.ReadStored(entry, stored);
        } catch (const qdb::EQDBError& e) {
            report(where + e.what());
            return;
        }
        // DecodeStored failing on bytes that were read means the stored form does not decode,
        // which the message calls damaged compressed content.
        if (!qdb::TQDB::DecodeStored(stored, entry.Flags, content))
            report(where + "compressed content is damaged");
    };
    for (int i = 0; i < store.ItemCount(); ++i) {
        const qdb::TQDBEntry entry = store.MainEntry(i);
        check(entry, "main");
        // Compares with the store's own case sensitivity. A result of 0 or more catches both equal
        // keys ("b" after "b" gives 0) and keys out of ascending order.
        if (i > 0 &&
            qdb::compareKeys(store.MainEntry(i - 1).key, entry.key, store.CaseSensitive()) >= 0)
            report("main item '" + entry.key + "': out of order or duplicate key");
    }
    // Hidden entries get range and decode checks only, with no order check.
    for (int i = 0; i < store.HiddenCount(); ++i)
        check(store.HiddenEntry(i), "hidden");
    for (const std::string& key : store.DroppedDuplicateKeys())
        report("item '" + key +
               "': its key is listed twice (or differs in case only); its "
               "second entry is not loaded");
    // Bytes that no index lists count as a problem, so such a file never prints OK.
    if (const std::int64_t lost = store.UnaccountedBytes(); lost > 0)
        report(std::to_string(lost) + " bytes of the data section are listed by no index (a "
                                      "damaged index may have lost items); a pack drops them");

    // The journal and torn-tail notes appear only on a clean result and do not change the status.
    if (problems == 0) {
        std::printf("OK: %d items, %d hidden, %lld bytes in gaps\n", store.ItemCount(),
                    store.HiddenCount(), static_cast<long long>(store.GapBytes()));
        // Neither is a fault: the journal is folded in at the next save, and what follows the
        // last commit (a write cut short by a crash) goes when the file is next opened to write.
        if (store.JournalLength() > 0)
            std::printf("%lld bytes of changes committed since the last save\n",
                        static_cast<long long>(store.JournalLength()));
        if (store.TornLength() > 0)
            std::printf("%lld bytes after the last commit, dropped at the next write\n",
                        static_cast<long long>(store.TornLength()));
        return 0;
    }
    std::printf("%d problem(s) found\n", problems);
    return kExitError;
}

// Flags may appear anywhere after the command, but only for their own command: "cat --hidden f k"
// is a usage error. After "--" every argument is an operand, so a key starting with "-" can be
// given, and a lone "-" is always an operand.
Command parse(int argc, char** argv) {
    if (argc < 2)
        throw UsageError{};
    Command command;
    command.name = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hidden" && command.name == "ls")
            command.hidden = true;
        else if (arg == "--compress" && (command.name == "put" || command.name == "pack"))
            command.compress = true;
        else if (arg == "--")
            for (++i; i < argc; ++i)
                command.operands.emplace_back(argv[i]);
        else if (arg.size() > 1 && arg[0] == '-')
            throw UsageError{};
        else
            command.operands.push_back(arg);
    }
    return command;
}

// Dispatches on name and operand count together. "cat f" (one operand) or an unknown name throws
// UsageError, giving status 64.
int run(const Command& c) {
    const std::size_t n = c.operands.size();
    if ((c.name == "info" || c.name == "ls" || c.name == "pack" || c.name == "verify") && n == 1) {
        if (c.name == "info")
            return runInfo(c.operands[0]);
        if (c.name == "ls")
            return runLs(c.operands[0], c.hidden);
        if (c.name == "pack")
            return runPack(c.operands[0], c.compress);
        return runVerify(c.operands[0]);
    }
    if ((c.name == "cat" || c.name == "put" || c.name == "rm") && n == 2) {
        if (c.name == "cat")
            return runCat(c.operands[0], c.operands[1]);
        if (c.name == "put")
            return runPut(c.operands[0], c.operands[1], c.compress);
        return runRm(c.operands[0], c.operands[1]);
    }
    throw UsageError{};
}

} // namespace

int main(int argc, char** argv) {
    // Help is recognised only as the sole argument: "qdb ls -h" reaches parse, where "-h" is an
    // unknown option and gives status 64.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        return run(parse(argc, argv));
    } catch (const UsageError&) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    } catch (const MissingKey& missing) {
        std::fprintf(stderr, "The key '%s' does not exist\n", missing.key.c_str());
        return kExitMissingKey;
    } catch (const qdb::EQDBError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitError;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitError;
    }
}
