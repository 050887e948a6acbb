// Runs the qdb command-line tool as a user or a script would and checks what it prints, what it
// writes and how it exits.
#include "store/indexlist.h"
#include "store/qdb.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Filled in by QdbTool::run: exitCode stays -1 when the tool was ended by a signal rather than
// exiting, and out and err hold the exact bytes the tool wrote to stdout and stderr.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads in binary mode so that NUL bytes and "\r\n" come back unchanged, which the cat and verify
// comparisons depend on.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian, low byte first: 258 becomes the bytes 02 01 00 00; a negative value is written as
// its two's-complement bit pattern.
void appendInt(std::string& s, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}

// stored is the exact bytes placed in the data section; flags is copied into the index entry as
// given, and the cases here use 1 on the hidden entry and 2 on the compressed one.
struct RawEntry {
    std::string key;
    std::string stored;
    std::int32_t flags = 0;
};

// A store file laid out by hand: data section in the given order, index entries in the given
// order (a correct writer puts hidden entries first, each group descending).
std::string buildStoreFile(const std::vector<RawEntry>& entries) {
    std::string data, index;
    // The index opens with the entry count, then each entry is its key, a NUL, and then offset,
    // size and flags. For {"b","2"},{"a","1"} the data is "21", b sits at offset 0 and a at offset
    // 1, each with size 1.
    appendInt(index, static_cast<std::int32_t>(entries.size()));
    for (const RawEntry& e : entries) {
        index += e.key;
        index.push_back('\0');
        // The offset is taken before this entry's bytes are appended, so it counts from the start
        // of the data section, not from the start of the file.
        appendInt(index, static_cast<std::int32_t>(data.size()));
        appendInt(index, static_cast<std::int32_t>(e.stored.size()));
        appendInt(index, e.flags);
        data += e.stored;
    }
    // Each section is a 4-byte tag, a 4-byte length, then the section's bytes, so cutting or
    // editing the file by hand can use fixed distances from a tag.
    std::string file("QDB\0", 4);
    appendInt(file, static_cast<std::int32_t>(data.size()));
    file += data;
    file += std::string("QIX\0", 4);
    appendInt(file, static_cast<std::int32_t>(index.size()));
    file += index;
    return file;
}

// Each test gets its own fresh temporary directory with the store, the captured streams and a tmp
// folder for the tool's work files, all of which are removed afterwards.
class QdbTool : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/qdbtool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "tmp");
        store_ = (dir_ / "store.qdb").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the tool as a child process, with input fed from a file and its output captured into
    // files; with files rather than pipes, the parent can wait for the child first and read both
    // outputs afterwards. env is applied on top of the child's environment.
    Result run(const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        writeFile(in, input);
        const pid_t pid = fork();
        if (pid == 0) {
            // Only the child opens and redirects these files, so the test process keeps its own
            // standard streams.
            const int fdIn = open(in.c_str(), O_RDONLY);
            const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fdIn, 0);
            dup2(fdOut, 1);
            dup2(fdErr, 2);
            // TMPDIR is set in the child only, and it points into the test directory so the
            // round-trip test can check that no work files are left over.
            setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(QDB_TOOL)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(QDB_TOOL, argv.data());
            // Reached only when execv fails; _exit leaves the copied test process without running
            // its exit handlers, and 127 shows up as the exit code.
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Result r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    fs::path dir_;
    std::string store_;
};

TEST_F(QdbTool, PutListCatRemoveRoundTrip) {
    // The length is given so that the embedded NUL stays in the string, so cat must return raw
    // bytes, NUL and "\r\n" included.
    const std::string binary("line one\r\n\0\x01\xff tail", 18);
    ASSERT_EQ(run({"put", store_, "20260131235959123"}, binary).exitCode, 0);
    ASSERT_EQ(run({"put", store_, "20250101000000"}, "older").exitCode, 0);
    ASSERT_EQ(run({"put", store_, "Notes"}, "n").exitCode, 0);

    Result ls = run({"ls", store_});
    EXPECT_EQ(ls.exitCode, 0);
    EXPECT_EQ(ls.out, "20250101000000\n20260131235959123\nNotes\n");

    Result cat = run({"cat", store_, "20260131235959123"});
    EXPECT_EQ(cat.exitCode, 0);
    EXPECT_EQ(cat.out, binary);

    // Keys ignore case; put on an existing key replaces its content.
    ASSERT_EQ(run({"put", store_, "NOTES"}, "replaced").exitCode, 0);
    EXPECT_EQ(run({"cat", store_, "notes"}).out, "replaced");
    // The replace keeps the key's first spelling, "Notes", in the listing.
    EXPECT_EQ(run({"ls", store_}).out, "20250101000000\n20260131235959123\nNotes\n");

    ASSERT_EQ(run({"rm", store_, "20250101000000"}).exitCode, 0);
    EXPECT_EQ(run({"ls", store_}).out, "20260131235959123\nNotes\n");

    // The tool cleans up its work files.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// Exit code 1 means a missing key, 2 a missing file and 64 bad usage; an empty err in a case means
// stderr is not checked.
TEST_F(QdbTool, MissingKeysFilesAndBadUsage) {
    ASSERT_EQ(run({"put", store_, "a"}, "x").exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    const std::string missing = (dir_ / "absent.qdb").string();
    const std::vector<Case> cases = {
        {{"cat", store_, "nothere"}, 1, "The key 'nothere' does not exist\n"},
        {{"rm", store_, "nothere"}, 1, "The key 'nothere' does not exist\n"},
        {{"cat", missing, "a"}, 2, "Could not find the file " + missing + "\n"},
        {{"info", missing}, 2, "Could not find the file " + missing + "\n"},
        {{"frobnicate", store_}, 64, ""},
        {{"cat", store_}, 64, ""},
        {{"ls", "--compress", store_}, 64, ""},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << c.args[0];
        }
    }
    EXPECT_FALSE(fs::exists(missing)) << "reading commands must not create stores";
}

TEST_F(QdbTool, CompressedPutAndPackReclaimGaps) {
    const std::string text(5000, 'a');
    // 5000 identical bytes are chosen because they compress well; the test only checks the
    // compressed count and that cat gives them back.
    ASSERT_EQ(run({"put", "--compress", store_, "k1"}, text).exitCode, 0);
    ASSERT_EQ(run({"put", store_, "k2"}, "short").exitCode, 0);
    ASSERT_EQ(run({"put", store_, "k2"}, "a much longer content moves to the end").exitCode, 0);

    Result info = run({"info", store_});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("items: 2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("compressed items: 1\n"), std::string::npos) << info.out;
    // The replaced content, and what saving left behind (old index, record headers).
    EXPECT_EQ(info.out.find("bytes in gaps: 0\n"), std::string::npos) << info.out;
    EXPECT_EQ(run({"cat", store_, "k1"}).out, text);

    // Pack rewrites the store with no gaps; the later pack --compress also compresses k2, so both
    // items count as compressed.
    ASSERT_EQ(run({"pack", store_}).exitCode, 0);
    EXPECT_NE(run({"info", store_}).out.find("bytes in gaps: 0\n"), std::string::npos);

    ASSERT_EQ(run({"pack", "--compress", store_}).exitCode, 0);
    info = run({"info", store_});
    EXPECT_NE(info.out.find("compressed items: 2\n"), std::string::npos) << info.out;
    EXPECT_EQ(run({"cat", store_, "k2"}).out, "a much longer content moves to the end");
    EXPECT_EQ(run({"verify", store_}).exitCode, 0);
}

TEST_F(QdbTool, HiddenItemsAndCaseSensitivity) {
    // Entries are laid out as a correct writer would: hidden first, then the visible ones in
    // descending order. Plain ls shows only the visible keys, ascending.
    writeFile(store_,
              buildStoreFile({{"QDBCaseSensitive", "\x01", 1}, {"b", "B", 0}, {"a", "A", 0}}));
    EXPECT_EQ(run({"ls", store_}).out, "a\nb\n");
    EXPECT_EQ(run({"ls", "--hidden", store_}).out, "a\nb\nQDBCaseSensitive\n");
    Result info = run({"info", store_});
    EXPECT_NE(info.out.find("hidden items: 1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("case-sensitive keys: yes\n"), std::string::npos) << info.out;
}

TEST_F(QdbTool, VerifyReportsWhatIsWrong) {
    struct Case {
        const char* name;
        std::string file;
        int exitCode;
        std::string expected;
    };
    // Used for the truncated file and for the file that is not a store at all.
    const std::string corrupt =
        "The file " + store_ + " is corrupt. Disable automatic backups and restore.";
    // N lowered: the last entry ("a", written first in the data section) is not listed.
    std::string lostItem = buildStoreFile({{"b", "22", 0}, {"a", "11", 0}});
    // The tag is followed by the 4-byte index length, so +8 lands on the low byte of the entry
    // count, which drops from 2 to 1.
    lostItem[lostItem.rfind(std::string("QIX\0", 4)) + 8] = 1;
    const std::vector<Case> cases = {
        {"sound", buildStoreFile({{"b", "2", 0}, {"a", "1", 0}}), 0, "OK: 2 items, 0 hidden"},
        {"ascending in the file", buildStoreFile({{"a", "1", 0}, {"b", "2", 0}}), 2,
         "keys are not in descending order"},
        // A compressed block whose copy item reaches before the start of the output.
        {"damaged compressed item",
         buildStoreFile({{"a", std::string("\x05\x00\x40\x80\x00\x00\x13", 7), 2}}), 2,
         "item 'a': compressed content is damaged"},
        {"a key twice, differing in case", buildStoreFile({{"b", "2", 0}, {"B", "1", 0}}), 2,
         "item 'B': its key is listed twice"},
        {"an item the index lost", lostItem, 2, "2 bytes of the data section are listed by no"},
        {"truncated", buildStoreFile({{"a", "1", 0}}).substr(0, 10), 2, corrupt},
        {"not a store", "hello world, this is not a store", 2, corrupt},
    };
    for (const Case& c : cases) {
        writeFile(store_, c.file);
        Result r = run({"verify", store_});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.out << r.err;
        // The expected text is matched anywhere in stdout, so a case may give only the start of a
        // longer message.
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.name << ": " << r.out << r.err;
        // Verify must only read the file, so its bytes must be identical after each case.
        EXPECT_EQ(readFile(store_), c.file) << c.name << ": verify must not rewrite the file";
    }
}

// A store whose keys fill a key block exactly and go on past it: verify finds it sound after
// the save that wrote its index, and after pack and pack --compress rewrote it.
TEST_F(QdbTool, VerifyAgreesPastAKeyBlock) {
    // count numbers every key, and 100000 + count keeps the keys distinct. Each is then padded
    // with 'k' to the run's length: first kBlockSize/128 keys of 128 bytes, then kBlockSize/100 +
    // 2 keys of 100 bytes.
    std::size_t count = 0;
    {
        // This block ends before the tool runs, so the store object is destroyed before any other
        // process opens the file.
        qdb::TQDB store;
        store.SetFileName(store_);
        const std::pair<std::size_t, std::size_t> runs[] = {
            {128, qdb::KeyArena::kBlockSize / 128}, {100, qdb::KeyArena::kBlockSize / 100 + 2}};
        for (const auto& [length, n] : runs)
            for (std::size_t i = 0; i < n; ++i, ++count) {
                std::string key = std::to_string(100000 + count);
                key.resize(length, 'k');
                store.AddItem(key, key);
            }
    }
    const std::string sound = "OK: " + std::to_string(count) + " items, 0 hidden";
    for (const std::vector<std::string>& rewrite :
         {std::vector<std::string>{}, {"pack", store_}, {"pack", "--compress", store_}}) {
        if (!rewrite.empty()) {
            ASSERT_EQ(run(rewrite).exitCode, 0) << rewrite[0];
        }
        const Result r = run({"verify", store_});
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // rfind with start position 0 matches only at the beginning, so this checks that the
        // output starts with the sound summary.
        EXPECT_EQ(r.out.rfind(sound, 0), 0u) << r.out;
    }
}

// A file system that cannot lock (NFS without its lock service) refuses the write with a
// message that says so, and the store stays as it was.
TEST_F(QdbTool, AFileSystemWithoutLockingIsNamedAndNotWritten) {
    // The shim is preloaded into the tool and made to fail flock as the environment variable asks.
    // ASan's check that its runtime comes first is turned off because the shim is loaded ahead of
    // it.
    ASSERT_EQ(run({"put", store_, "kept"}, "content").exitCode, 0);
    const std::string before = readFile(store_);
    for (const std::string err : {"", ":95"}) { // ENOLCK, EOPNOTSUPP
        SCOPED_TRACE(err);
        const Result put = run({"put", store_, "new"}, "more",
                               {{"LD_PRELOAD", NOLOCK_SHIM},
                                {"SCRAPWELL_TEST_FAIL", "flock" + err},
                                {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        EXPECT_EQ(put.exitCode, 2);
        EXPECT_NE(put.err.find("does not support file locking"), std::string::npos) << put.err;
        EXPECT_NE(put.err.find(store_), std::string::npos) << put.err;
        EXPECT_EQ(put.err.find("Unidentified problem"), std::string::npos) << put.err;
        // The store must stay byte-for-byte as it was after each refused write.
        EXPECT_EQ(readFile(store_), before);
    }
    EXPECT_EQ(run({"cat", store_, "kept"}).out, "content");
}

// Cutting off a record torn by a killed writer fails: the message names that step, the store
// and the drive error, not another program.
TEST_F(QdbTool, AFailedCutAtOpeningReportsItsRealCause) {
    ASSERT_EQ(run({"put", store_, "kept"}, "content").exitCode, 0);
    {
        std::ofstream out(store_, std::ios::binary | std::ios::app);
        // Appends bytes after the last record, so the next writer to open the store finds a torn
        // end that it has to cut off.
        out << "QJR torn by a kill";
    }
    const std::string before = readFile(store_);
    const Result put = run({"put", store_, "new"}, "more",
                           {{"LD_PRELOAD", NOLOCK_SHIM},
                            {"SCRAPWELL_TEST_FAIL", "ftruncate"},
                            {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    EXPECT_EQ(put.exitCode, 2);
    // The whole of stderr is compared, so the message has to name the drive error, the step and
    // the store, and say nothing more.
    EXPECT_EQ(put.err, "The drive you are trying to access is not ready (cutting off the torn end "
                       "of " +
                           store_ + ")\n");
    EXPECT_EQ(readFile(store_), before);
    // Without the fault the next writer cuts the torn record off and writes.
    ASSERT_EQ(run({"put", store_, "new"}, "more").exitCode, 0);
    EXPECT_EQ(run({"cat", store_, "new"}).out, "more");
    EXPECT_EQ(run({"verify", store_}).exitCode, 0);
}

} // namespace
