// Opening, the writer's lock and the file stamp against what other processes do to a store
// file: a second writer, a replacement by rename, a creation cut short, damaged indexes.
#include "qdb_fixture.h"
#include "store/codec.h"

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>

using namespace qdbtest;
using qdb::TQDB;

namespace {

class OpenTest : public StoreTest {
protected:
    // Runs body in a child process and waits for it; the child ends without closing anything
    // it opened, as a killed process does. True when body ran through.
    static bool inChild(const std::function<void()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static std::string itemOf(const std::string& file, const std::string& key) {
        TQDB db;
        db.SetReadOnly(true);
        db.SetFileName(file);
        return db.LocateKey(key) ? read(db) : std::string("<missing>");
    }
};

// Another writer appends within the time stamp's tick (1 s on ext3, 2 s on FAT, SMB): the
// file keeps its time, so only the size tells. Its records must never be cut off.
TEST_F(OpenTest, ASecondWriterWithinOneTickIsNeverCutOff) {
    for (const bool theyClose : {true, false}) {
        SCOPED_TRACE(theyClose ? "the other writer closed" : "the other writer was killed");
        const std::string name = path(theyClose ? "closed.qdb" : "killed.qdb");
        {
            TQDB db;
            db.SetFileName(name);
            db.AddItem("first", "a");
        }
        TQDB mine;
        mine.SetFileName(name);
        struct stat before {};
        ASSERT_EQ(::stat(name.c_str(), &before), 0);
        ASSERT_TRUE(inChild([&] {
            auto* theirs = new TQDB; // a killed process closes nothing
            theirs->SetFileName(name);
            theirs->AddItem("theirs", "b");
            if (theyClose)
                theirs->SetFileName("");
        }));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
        const std::string grown = readFile(name);
        try {
            mine.AddItem("mine", "c");
            ADD_FAILURE() << "written";
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(e.what(), "The file " + name + " seems to be in use by another program");
        }
        EXPECT_EQ(readFile(name), grown);
        mine.SetFileName("");
        EXPECT_EQ(readFile(name), grown);
        EXPECT_EQ(itemOf(name, "a"), "first");
        EXPECT_EQ(itemOf(name, "b"), "theirs");
    }
}

// A sync client, a restore or a pack in another process replaces the file by rename. The
// records of the next commit must not go to the deleted file, where a crash loses them.
TEST_F(OpenTest, RecordsFollowAStoreFileReplacedByRename) {
    for (const bool saveOnClose : {true, false}) {
        SCOPED_TRACE(saveOnClose ? "every record commits" : "FlushIndex commits");
        const std::string name = path(saveOnClose ? "each.qdb" : "flush.qdb");
        {
            TQDB db;
            db.SetFileName(name);
            db.AddItem("kept", "a");
            db.AddItem("gone", "b");
            db.LocateKey("b");
            db.RemoveItem();
        }
        ASSERT_TRUE(inChild([&] {
            auto* db = new TQDB;
            db->SetSaveOnClose(saveOnClose);
            db->SetFileName(name);
            // Another process packs the store: a new file renamed into place.
            if (!inChild([&] {
                    TQDB packer;
                    packer.SetFileName(name);
                    packer.PackStore();
                }))
                throw 1;
            db->AddItem("after the pack", "c");
            db->FlushIndex();
            // Killed: nothing closes.
        }));
        std::string found = itemOf(name, "c");
        const std::string moved = dir_ + "/1." + name.substr(dir_.size() + 1);
        if (found == "<missing>" && std::filesystem::exists(moved))
            found = itemOf(moved, "c");
        EXPECT_EQ(found, "after the pack");
        EXPECT_EQ(itemOf(name, "a"), "kept");
    }
}

// A creation killed before the file was written left a file shorter than the empty store:
// it opens as the empty store it was meant to be. Other short files stay refused.
TEST_F(OpenTest, ACreationCutShortOpensAsTheEmptyStore) {
    const std::string empty("QDB\0\0\0\0\0QIX\0\5\0\0\0\0\0\0\0\0", 21);
    for (const std::size_t length : {0, 1, 4, 8, 12, 20}) {
        SCOPED_TRACE(length);
        const std::string name = path("cut" + std::to_string(length) + ".qdb");
        writeFile(name, empty.substr(0, length));
        {
            TQDB reader;
            reader.SetReadOnly(true);
            reader.SetFileName(name);
            EXPECT_EQ(reader.ItemCount(), 0);
        }
        EXPECT_EQ(readFile(name), empty.substr(0, length));
        {
            TQDB db;
            db.SetFileName(name);
            EXPECT_EQ(db.ItemCount(), 0);
            db.AddItem("saved", "k");
        }
        EXPECT_EQ(itemOf(name, "k"), "saved");
    }
    // Not the start of the empty store, or held by a writer: refused and left alone.
    const std::string other("QDB\0\1\0\0\0", 8);
    writeFile(path("other.qdb"), other);
    writeFile(path("held.qdb"), "");
    const int held = ::open(path("held.qdb").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const std::string name : {"other.qdb", "held.qdb"}) {
        TQDB db;
        EXPECT_THROW(db.SetFileName(path(name)), qdb::EQDBFileError) << name;
    }
    ::close(held);
    EXPECT_EQ(readFile(path("other.qdb")), other);
    EXPECT_EQ(readFile(path("held.qdb")), "");
}

// A new store file appears complete or not at all; nothing else is left beside it.
TEST_F(OpenTest, ANewStoreFileAppearsComplete) {
    const std::string name = path("new.qdb");
    ASSERT_TRUE(inChild([&] {
        auto* db = new TQDB;
        db->SetFileName(name);
    }));
    EXPECT_EQ(readFile(name).size(), 21u);
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"new.qdb"});
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A compressed item that decodes to gigabytes is a damaged item: the read fails at once,
// with the store's corrupt message, instead of filling the memory.
TEST_F(OpenTest, AnItemThatDecodesToGigabytesIsDamaged) {
    // Blocks of eight runs of 4096 bytes: 37 stored bytes for 32768 decoded.
    std::string block("\x23\x00\x40\xFF\x00", 5);
    for (int i = 0; i < 8; ++i)
        block += std::string("\x00\x0F\xF0\x61", 4);
    std::string bomb;
    for (std::size_t i = 0; i <= qdb::kMaxContentSize / qdb::kChunkSize; ++i)
        bomb += block;
    std::string decoded;
    EXPECT_FALSE(qdb::decompressContent(bomb, decoded));
    EXPECT_LE(decoded.size(), qdb::kMaxContentSize);
    EXPECT_TRUE(qdb::decompressContent(block + block, decoded));
    EXPECT_EQ(decoded, std::string(65536, 'a'));

    const std::string name = path("bomb.qdb");
    writeFile(name,
              storeFile(bomb + "plain", indexSection({{"plain", std::int32_t(bomb.size()), 5, 0},
                                                      {"bomb", 0, std::int32_t(bomb.size()), 2}})));
    TQDB db;
    db.SetFileName(name);
    ASSERT_TRUE(db.LocateKey("bomb"));
    EXPECT_THROW(read(db), qdb::EQDBIndexError);
    ASSERT_TRUE(db.LocateKey("plain"));
    EXPECT_EQ(read(db), "plain");
}

// ---- Bytes that the index does not list -------------------------------------------------

// A history of sessions: adds, replaces and removes, folded in by saves and closes, one pack.
// Every gap it leaves is an old index or a record, which account for themselves.
TEST_F(OpenTest, GapsThatSavesLeftAreAllAccountedFor) {
    const std::string name = path("history.qdb");
    TQDB db;
    db.SetFileName(name);
    EXPECT_EQ(db.UnaccountedBytes(), 0);
    for (int session = 0; session < 4; ++session) {
        for (int i = 0; i < 5; ++i)
            db.AddItem(std::string(100 + i, char('a' + session)),
                       "s" + std::to_string(session) + "k" + std::to_string(i));
        db.SetCompression(session == 2);
        db.LocateKey("s" + std::to_string(session) + "k1");
        db.ReplaceItem("replaced in session " + std::to_string(session));
        db.LocateKey("s" + std::to_string(session) + "k2");
        db.RemoveItem();
        if (session > 0) {
            db.LocateKey("s" + std::to_string(session - 1) + "k3");
            db.RemoveItem();
        }
        if (session == 1)
            db.SaveStore();
        if (session == 2)
            db.PackStore();
        EXPECT_EQ(db.UnaccountedBytes(), 0) << session;
        db.SetFileName("");
        db.SetFileName(name);
        EXPECT_EQ(db.UnaccountedBytes(), 0) << session;
        EXPECT_TRUE(db.DroppedDuplicateKeys().empty());
    }
}

// Damaged copies of a saved store: the index lost entries whose contents are still in the
// file. Those bytes are unaccounted for; keys listed twice are named.
TEST_F(OpenTest, BytesThatADamagedIndexLostAreFound) {
    // As every close leaves it: packed.
    const std::string name = path("real.qdb");
    {
        TQDB db;
        db.SetFileName(name);
        for (const char* key : {"one", "two", "three"})
            db.AddItem(std::string("content of ") + key, key);
        db.PackStore();
    }
    const std::string good = readFile(name);
    {
        TQDB db;
        db.SetFileName(name);
        EXPECT_EQ(db.UnaccountedBytes(), 0);
    }
    // The index section is the last bytes: N, then the entries two, three, one (descending).
    const std::size_t indexAt = good.rfind(std::string("QIX\0", 4)) + 8;
    const std::size_t offsetOfFirst = good.find('\0', indexAt + 4) + 1;
    std::string lowered = good, moved = good;
    lowered[indexAt] = char(good[indexAt] - 1);
    moved[offsetOfFirst] = char(moved[offsetOfFirst] - 3);
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"N lowered", lowered}, Case{"offset moved", moved}}) {
        SCOPED_TRACE(c.what);
        writeFile(name, c.bytes);
        TQDB db;
        db.SetFileName(name);
        EXPECT_GT(db.UnaccountedBytes(), 0);
    }

    // Two keys equal but for case, in descending order as a writer of the layout puts them.
    writeFile(name, storeFile("upperlower", indexSection({{"abc", 5, 5, 0}, {"ABC", 0, 5, 0}})));
    TQDB db;
    db.SetFileName(name);
    EXPECT_EQ(db.ItemCount(), 1);
    EXPECT_EQ(db.DroppedDuplicateKeys().size(), 1u);
    EXPECT_EQ(db.UnaccountedBytes(), 0); // the file's index lists both
}

} // namespace
