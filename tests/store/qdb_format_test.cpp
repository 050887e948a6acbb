// The store file byte for byte, and damaged files.
#include "qdb_fixture.h"
#include "store/indexlist.h"

#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qdbtest;
using qdb::TQDB;

namespace {

class FormatTest : public StoreTest {};

TEST_F(FormatTest, NewStoreFileIsTheEmptyFileAndPacksToEmptyIndex) {
    const std::string name = path("new.qdb");
    {
        TQDB db;
        db.SetFileName(name);
        EXPECT_EQ(db.FileName(), name);
        EXPECT_EQ(db.ItemCount(), 0);
        // 21 bytes: the signature, D = 0, the index marker, I = 5, and five index bytes (N = 0 and
        // one zero byte after it).
        EXPECT_EQ(readFile(name), std::string("QDB\0\0\0\0\0QIX\0\5\0\0\0\0\0\0\0\0", 21));
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        // Only the permission bits are compared: a new store is readable and writable by its owner
        // only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Closing without changes writes nothing.
    EXPECT_EQ(readFile(name), std::string("QDB\0\0\0\0\0QIX\0\5\0\0\0\0\0\0\0\0", 21));
    TQDB db;
    db.SetFileName(name);
    db.PackStore();
    // The index writer writes N only.
    EXPECT_EQ(readFile(name), std::string("QDB\0\0\0\0\0QIX\0\4\0\0\0\0\0\0\0", 20));
}

TEST_F(FormatTest, NameWithoutExtensionGetsQdb) {
    TQDB db;
    db.SetFileName(path("store"));
    // A name without an extension gets .QDB in capitals, and the file is made under that name.
    EXPECT_EQ(db.FileName(), path("store.QDB"));
    EXPECT_TRUE(std::filesystem::exists(path("store.QDB")));
}

TEST_F(FormatTest, SavedStoreHasHiddenFirstAndEachGroupDescending) {
    const std::string name = path("s.qdb");
    // Two hidden items, written ascending on purpose: the writer must put them descending.
    writeFile(name, storeFile("hh", indexSection({{"h1", 0, 1, 1}, {"h2", 1, 1, 1}})));
    TQDB db;
    db.SetFileName(name);
    // Both entries written above carry flag 1, and HiddenCount finds two of them.
    EXPECT_EQ(db.HiddenCount(), 2);
    db.AddItem("BB", "b");
    db.AddItem("A", "a");
    db.AddItem("", "c");
    db.PackStore();
    // Packing keeps the hidden bytes at 0 and 1 and lays out the added items by ascending key,
    // though b was added first: A at 2, BB at 3, and the empty c at 5. The index lists the hidden
    // entries first, then the others, each group by descending key.
    const std::string expected = storeFile(
        "hhABB",
        indexSection(
            {{"h2", 1, 1, 1}, {"h1", 0, 1, 1}, {"c", 5, 0, 0}, {"b", 3, 2, 0}, {"a", 2, 1, 0}}));
    EXPECT_EQ(readFile(name), expected);
}

TEST_F(FormatTest, FlagBitsAndTrailingIndexBytesSurviveARoundTrip) {
    const std::string name = path("s.qdb");
    // Unknown flag bits are kept; bytes after the N entries are ignored.
    writeFile(name, storeFile("xy", indexSection({{"k", 0, 2, 0x40}}) + "junk"));
    {
        TQDB db;
        db.SetFileName(name);
        ASSERT_EQ(db.ItemCount(), 1);
        EXPECT_EQ(db.MainEntry(0).Flags, 0x40);
        EXPECT_EQ(read(db), "xy");
    }
    // Closing without changes leaves the file as it was.
    EXPECT_EQ(readFile(name), storeFile("xy", indexSection({{"k", 0, 2, 0x40}}) + "junk"));
    TQDB db;
    db.SetFileName(name);
    db.PackStore();
    // Packing rewrites the index from the entries, so the trailing bytes go while flag 0x40 stays.
    EXPECT_EQ(readFile(name), storeFile("xy", indexSection({{"k", 0, 2, 0x40}})));
}

struct Damaged {
    const char* name;
    std::string bytes;
    // Which exception an open must raise: File for EQDBFileError, Index for EQDBIndexError,
    // Password for EQDBInvalidPW.
    enum Kind { File, Index, Password } kind;
};

std::vector<Damaged> damagedFiles() {
    // good is 37 bytes: 8 of header, 3 of data, 8 of marker and I, and an index of N plus one
    // 14-byte entry.
    const std::string good = storeFile("abc", indexSection({{"k", 0, 3, 0}}));
    const std::string sig("QDB\0", 4);
    const std::string qix("QIX\0", 4);
    // Damage up to the index marker and its length is a File case. A bad I, N or entry is an Index
    // case, whatever size it claims.
    std::vector<Damaged> v = {
        // (A file that holds the first bytes of the empty store is one whose creation was
        // cut short: it opens as the empty store.)
        {"short wrong signature", "QDA", Damaged::File},
        {"signature and a cut length", sig + "\1", Damaged::File},
        {"wrong signature", "QDC" + good.substr(3), Damaged::File},
        {"lower case signature", "qdb" + good.substr(3), Damaged::File},
        {"data length cut", sig + "\3\0", Damaged::File},
        {"data shorter than D", sig + le32(10) + "abcde", Damaged::File},
        {"negative D", sig + le32(-1) + qix + le32(4) + le32(0), Damaged::File},
        {"huge D in tiny file", sig + le32(2000000000) + qix + le32(4) + le32(0), Damaged::File},
        {"cut after data", good.substr(0, 8 + 3), Damaged::File},
        {"wrong marker", sig + le32(3) + "abc" + "QIY" + '\0' + le32(4) + le32(0), Damaged::File},
        {"marker without length", sig + le32(3) + "abc" + qix, Damaged::File},
        {"index length cut", good.substr(0, 8 + 3 + 4 + 2), Damaged::File},
        {"I past the end", sig + le32(0) + qix + le32(100) + le32(0), Damaged::Index},
        {"huge I in tiny file", sig + le32(0) + qix + le32(2000000000) + le32(0), Damaged::Index},
        {"negative I", sig + le32(0) + qix + le32(-5) + le32(0), Damaged::Index},
        {"I shorter than N", sig + le32(0) + qix + le32(3) + "\0\0\0", Damaged::Index},
        {"cut inside index", good.substr(0, good.size() - 5), Damaged::Index},
        {"index shorter than N", storeFile("abc", indexSection({{"k", 0, 3, 0}}, 2)),
         Damaged::Index},
        {"negative N", storeFile("", le32(-1)), Damaged::Index},
        {"huge N", storeFile("", le32(2000000000) + std::string(26, '\0')), Damaged::Index},
        {"offset past data", storeFile("abc", indexSection({{"k", 4, 0, 0}})), Damaged::Index},
        {"size past data", storeFile("abc", indexSection({{"k", 1, 3, 0}})), Damaged::Index},
        {"negative offset", storeFile("abc", indexSection({{"k", -1, 1, 0}})), Damaged::Index},
        {"negative size", storeFile("abc", indexSection({{"k", 0, -1, 0}})), Damaged::Index},
        {"offset plus size overflows", storeFile("abc", indexSection({{"k", 2, 0x7FFFFFFF, 0}})),
         Damaged::Index},
        {"key without terminating 0", storeFile("", le32(1) + std::string(20, 'k')),
         Damaged::Index},
        {"key longer than 255", storeFile("", indexSection({{std::string(256, 'k'), 0, 0, 0}})),
         Damaged::Index},
        {"hidden entry past data", storeFile("a", indexSection({{"h", 0, 2, 1}})), Damaged::Index},
        {"password block", sig + "QPW" + '\0' + std::string(20, '\x11') + good.substr(4),
         Damaged::Password},
    };
    return v;
}

TEST_F(FormatTest, DamagedFilesFailWithTheRightErrorAndLeaveNothingBehind) {
    int n = 0;
    for (const auto& c : damagedFiles()) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name, so a file left by one case cannot mix with the next.
        const std::string name = path("d" + std::to_string(n++) + ".qdb");
        writeFile(name, c.bytes);
        const std::string corrupt =
            "The file " + name + " is corrupt. Disable automatic backups and restore.";
        TQDB db;
        int assigned = 0;
        // Counts callbacks: a failed open must never fire it.
        db.OnFileAssigned = [&](TQDB&) { ++assigned; };
        try {
            db.SetFileName(name);
            // Reached only when SetFileName returns. A thrown type other than the three caught
            // ends the test with an error.
            ADD_FAILURE() << "opened";
        } catch (const qdb::EQDBInvalidPW& e) {
            EXPECT_EQ(c.kind, Damaged::Password);
            EXPECT_STREQ(e.what(), "The password you have provided is invalid");
        } catch (const qdb::EQDBIndexError& e) {
            EXPECT_EQ(c.kind, Damaged::Index);
            EXPECT_EQ(e.what(), corrupt);
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(c.kind, Damaged::File);
            EXPECT_EQ(e.what(), corrupt);
        }
        // After any failed open the object is as if no file was given: no name, no items, no
        // callback, and no temporary file left in tmp_.
        EXPECT_EQ(db.FileName(), "");
        EXPECT_FALSE(db.FileAssigned());
        EXPECT_EQ(db.ItemCount(), 0);
        EXPECT_EQ(assigned, 0);
        EXPECT_TRUE(tempFiles().empty());
        // The damaged file itself is untouched.
        EXPECT_EQ(readFile(name), c.bytes);
    }
}

TEST_F(FormatTest, FileErrorsByFailureKind) {
    const std::string file = path("plain");
    writeFile(file, "x");
    std::filesystem::create_directory(path("folder.qdb"));
    struct Case {
        std::string name;
        std::string message;
    };
    // A missing folder and a path through a regular file both read as not found, and a folder
    // named like a store reads as in use. The 304-byte name component is over the 255-byte limit
    // of common Linux file systems.
    const std::vector<Case> cases = {
        {root_ + "/missing/s.qdb", "Could not find the file " + root_ + "/missing/s.qdb"},
        {file + "/s.qdb", "Could not find the file " + file + "/s.qdb"},
        {path("folder.qdb"),
         "The file " + path("folder.qdb") + " seems to be in use by another program"},
        {path(std::string(300, 'n') + ".qdb"), "Unidentified problem -  36"}, // ENAMETOOLONG
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQDB db;
        try {
            db.SetFileName(c.name);
            ADD_FAILURE() << "opened";
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(db.FileName(), "");
    }
}

TEST_F(FormatTest, SpecialFilesAreRefusedWithoutBlocking) {
    const std::string fifo = path("fifo.qdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TQDB db;
    try {
        // Opening a FIFO for reading with default flags waits for a writer; the open must be
        // refused instead, with the in-use message.
        db.SetFileName(fifo);
        ADD_FAILURE() << "opened";
    } catch (const qdb::EQDBFileError& e) {
        EXPECT_EQ(e.what(), "The file " + fifo + " seems to be in use by another program");
    }
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(FormatTest, NoMoreFileHandles) {
    int highest = 2;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(e.path().filename().string()));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit few = old;
    // The soft limit is one above the highest handle, so handles 0..highest are allowed and no new
    // one above them.
    few.rlim_cur = static_cast<rlim_t>(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // Take every handle left below the limit.
    std::vector<int> taken;
    // dup takes the lowest free handle, so this fills every gap below the limit until dup fails.
    // The gaps include the handle the /proc listing used, which is closed again by now.
    for (int fd; (fd = ::dup(0)) >= 0;)
        taken.push_back(fd);
    // The error is only copied while no handle is free: the sanitizers' checks of a virtual
    // call need a handle of their own.
    std::optional<qdb::EQDBFileError> caught;
    {
        TQDB db;
        try {
            db.SetFileName(path("s.qdb"));
        } catch (const qdb::EQDBFileError& e) {
            caught.emplace(e);
        }
    }
    for (const int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    // Checked only after the handles and the limit are back, since a failing ASSERT returns at
    // once.
    ASSERT_TRUE(caught.has_value());
    EXPECT_STREQ(caught->what(), "No more file handles are available");
}

TEST_F(FormatTest, NoTemporaryFolderIsNeeded) {
    ::setenv("TMPDIR", (root_ + "/none").c_str(), 1);
    {
        // TMPDIR names a folder that does not exist, yet adding, packing and reopening still work.
        TQDB db;
        db.SetFileName(path("s.qdb"));
        db.AddItem("x", "k");
        db.PackStore();
    }
    TQDB db;
    db.SetFileName(path("s.qdb"));
    EXPECT_EQ(db.ItemCount(), 1);
}

TEST_F(FormatTest, HugeCountsFailWithoutHugeAllocations) {
    // The claimed sizes are checked against the file before anything is reserved; a store
    // that allocated by them would take gigabytes here.
    const std::string sig("QDB\0", 4);
    const std::string qix("QIX\0", 4);
    // 33 bytes: 16 of header, then I = 17 covering N = 0x7FFFFFFF and 13 bytes of key and zeros. N
    // entries would need far more than 17 bytes.
    const std::string tiny =
        sig + le32(0) + qix + le32(17) + le32(0x7FFFFFFF) + "k" + std::string(12, '\0');
    ASSERT_EQ(tiny.size(), 33u);
    writeFile(path("t.qdb"), tiny);
    TQDB db;
    EXPECT_THROW(db.SetFileName(path("t.qdb")), qdb::EQDBIndexError);
}

} // namespace

namespace {

TEST_F(FormatTest, RandomlyDamagedFilesNeverCrash) {
    // Build a store with plain, compressed and hidden items, then flip, cut and overwrite
    // bytes: every open either works or raises a store error, and so does every read.
    const std::string name = path("good.qdb");
    {
        TQDB db;
        db.SetFileName(name);
        for (int i = 0; i < 12; ++i) {
            // Even-numbered items are compressed and odd ones are plain.
            db.SetCompression(i % 2 == 0);
            // Each content differs in letter and length, from 54 to 384 bytes.
            db.AddItem(std::string(50 + i * 30, static_cast<char>('a' + i)) + "tail",
                       "key" + std::to_string(i));
        }
    }
    const std::string good = readFile(name);
    // A fixed seed makes every run damage the file the same way.
    std::mt19937 rng(99);
    const std::string damaged = path("damaged.qdb");
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = good;
        switch (rng() % 3) {
        case 0:
            for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k)
                bytes[rng() % bytes.size()] ^= static_cast<char>(1 + rng() % 255);
            break;
        case 1:
            // Cut to 0..size-1 bytes, always shorter than the good file.
            bytes.resize(rng() % bytes.size());
            break;
        default: {
            // A random 32-bit value over one of the integers of the header or the index.
            const std::size_t at = rng() % (bytes.size() - 3);
            const std::string v = le32(static_cast<std::int32_t>(rng()));
            bytes.replace(at, 4, v);
        }
        }
        writeFile(damaged, bytes);
        TQDB db;
        db.SetReadOnly(true); // nothing is written back
        db.SetCacheSize(0);
        try {
            db.SetFileName(damaged);
        } catch (const qdb::EQDBError&) {
            // An open that raises any store error is an accepted outcome.
            continue;
        }
        std::vector<std::string> list;
        db.ListKeys(list);
        for (const auto& k : list) {
            // Every key that ListKeys names must be found again.
            ASSERT_TRUE(db.LocateKey(k));
            try {
                std::string out;
                db.ReadItem(out);
                // A read that succeeds must return exactly the size the index records. An index
                // error on read is accepted; any other exception fails the test.
                EXPECT_EQ(static_cast<std::int64_t>(out.size()), db.CurrentItemSize());
            } catch (const qdb::EQDBIndexError&) {
            }
        }
    }
    // No round, however it ended, leaves a temporary file.
    EXPECT_TRUE(tempFiles().empty());
}

// Every way of writing the index, over key bytes that end exactly at a key block's end or
// straddle one: reopened, the file holds every key once, with its own content.
TEST_F(FormatTest, IndexesPastAKeyBlockKeepEveryKey) {
    constexpr std::size_t kBlock = qdb::KeyArena::kBlockSize;
    // Runs of keys: (length, count).
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
    };
    const std::vector<Case> cases = {
        {"a block filled exactly, then more", {{128, kBlock / 128}, {100, kBlock / 100 + 2}}},
        {"keys straddling a block end", {{100, kBlock / 100 + 2}}},
        // Loading reads the index in descending order: the 128-byte keys come first.
        {"a block filled exactly when loaded", {{100, kBlock / 100 + 2}, {128, kBlock / 128}}},
    };
    struct Path {
        const char* name;
        std::function<std::string(TQDB&, const std::string&)> write; // returns the file to read
    };
    // Each path writes the index a different way and returns the file to reopen. For close, the
    // write happens in the destructor at the end of the inner scope.
    const std::vector<Path> paths = {
        {"close", [](TQDB&, const std::string& name) { return name; }},
        {"save as",
         [this](TQDB& db, const std::string&) {
             db.SaveStoreAs(path("copy.qdb"));
             return path("copy.qdb");
         }},
        {"pack",
         [](TQDB& db, const std::string& name) {
             db.PackStore();
             return name;
         }},
        {"compress",
         [](TQDB& db, const std::string& name) {
             db.CompressAll();
             return name;
         }},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const auto& [length, count] : c.runs)
            for (std::size_t n = 0; n < count; ++n) {
                char number[16];
                // Keys start with their 8-digit position and are padded with 'k' to their length,
                // so key 3 of length 100 is 00000003 followed by 92 k. The ascending numbers keep
                // expected in sorted order.
                std::snprintf(number, sizeof number, "%08zu", expected.size());
                std::string key = number;
                key.resize(length, 'k');
                expected.push_back(std::move(key));
            }
        for (const auto& p : paths) {
            SCOPED_TRACE(std::string(c.name) + ", " + p.name);
            // Both files go, so each path starts from a new store and reads no copy left by an
            // earlier one.
            std::filesystem::remove(path("s.qdb"));
            std::filesystem::remove(path("copy.qdb"));
            std::string written;
            {
                TQDB db;
                db.SetFileName(path("s.qdb"));
                for (const std::string& key : expected)
                    db.AddItem(key.substr(0, 8), key);
                written = p.write(db, path("s.qdb"));
            }
            TQDB db;
            db.SetFileName(written);
            // No key was found twice in the reopened index.
            EXPECT_TRUE(db.DroppedDuplicateKeys().empty());
            // The keys must come back in the ascending order that expected already has, each
            // exactly once.
            ASSERT_EQ(keys(db), expected);
            for (const std::string& key : expected) {
                ASSERT_TRUE(db.LocateKey(key));
                ASSERT_EQ(read(db), key.substr(0, 8));
            }
        }
    }
}

} // namespace
