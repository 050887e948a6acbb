// The store file at every instant: cut anywhere by a crash, or with a record damaged, it opens
// as the last committed store, and a reader of the plain layout (header, data, index) reads it
// as the last saved one.

#include "qdb_fixture.h"
#include "store/storeio.h"

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/wait.h>

namespace {

using namespace qdbtest;
using qdb::TQDB;
using Items = std::map<std::string, std::string>;

class JournalTest : public StoreTest {};

std::int32_t le32At(const std::string& bytes, std::size_t at) {
    return qdb::io::getLE32(bytes.data() + at);
}

// What a reader that knows only the layout finds in the file: it fails the test when the file
// breaks the layout (an entry outside the data section, a missing marker).
Items readByLayout(const std::string& bytes) {
    Items items;
    EXPECT_GE(bytes.size(), 20u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("QDB\0", 4));
    const std::int64_t d = le32At(bytes, 4);
    EXPECT_LE(8 + d + 8, std::int64_t(bytes.size()));
    if (8 + d + 8 > std::int64_t(bytes.size()))
        return items;
    EXPECT_EQ(bytes.substr(std::size_t(8 + d), 4), std::string("QIX\0", 4));
    const std::int64_t i = le32At(bytes, std::size_t(8 + d + 4));
    const std::size_t index = std::size_t(8 + d + 8);
    EXPECT_LE(std::int64_t(index) + i, std::int64_t(bytes.size()));
    const std::int32_t n = le32At(bytes, index);
    std::size_t p = index + 4;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t zero = bytes.find('\0', p);
        const std::string key = bytes.substr(p, zero - p);
        const std::int32_t offset = le32At(bytes, zero + 1), size = le32At(bytes, zero + 5);
        EXPECT_LE(std::int64_t(offset) + size, d) << key;
        items[key] = bytes.substr(std::size_t(8 + offset), std::size_t(size));
        p = zero + 13;
    }
    return items;
}

Items readStore(TQDB& db) {
    Items items;
    for (const std::string& key : keys(db)) {
        EXPECT_TRUE(db.LocateKey(key));
        items[key] = read(db);
    }
    return items;
}

Items openAndRead(const std::string& file, bool readOnly) {
    TQDB db;
    db.SetReadOnly(readOnly);
    db.SetFileName(file);
    return readStore(db);
}

// A session whose process is killed: it never closes the store. Returns the file length after
// each commit. With SaveOnClose every change commits itself; without it FlushIndex and
// SyncStore commit, and the last change is never committed.
std::vector<std::size_t> killedSession(const std::string& name, bool saveOnClose) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        auto* db = new TQDB;
        const auto committed = [&] {
            const std::size_t n = readFile(name).size();
            if (::write(fds[1], &n, sizeof n) != sizeof n)
                ::_exit(2);
        };
        const auto changed = [&] {
            if (saveOnClose)
                committed();
        };
        const auto flushed = [&] {
            if (!saveOnClose)
                committed();
        };
        try {
            db->SetSaveOnClose(saveOnClose);
            db->SetFileName(name);
            db->AddItem("first", "a");
            changed();
            db->AddItem(std::string(3000, 'x'), "b");
            changed();
            db->FlushIndex();
            flushed();
            db->LocateKey("a");
            db->ReplaceItem("1st");
            changed();
            db->SyncStore();
            flushed();
            db->LocateKey("b");
            db->RemoveItem();
            changed();
            db->AddItem("third", "C");
            changed();
            db->FlushIndex();
            flushed();
            db->AddItem("last", "d");
            changed();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::vector<std::size_t> lengths;
    std::size_t n = 0;
    while (::read(fds[0], &n, sizeof n) == sizeof n)
        lengths.push_back(n);
    ::close(fds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return lengths;
}

// The store after each commit of killedSession, the empty store first.
const std::vector<Items>& sessionStates(bool saveOnClose) {
    const std::string x(3000, 'x');
    static const std::vector<Items> onFlush = {
        {},
        {{"a", "first"}, {"b", x}},
        {{"a", "1st"}, {"b", x}},
        {{"a", "1st"}, {"C", "third"}},
    };
    static const std::vector<Items> onEveryChange = {
        {},
        {{"a", "first"}},
        {{"a", "first"}, {"b", x}},
        {{"a", "1st"}, {"b", x}},
        {{"a", "1st"}},
        {{"a", "1st"}, {"C", "third"}},
        {{"a", "1st"}, {"C", "third"}, {"d", "last"}},
    };
    return saveOnClose ? onEveryChange : onFlush;
}

TEST_F(JournalTest, EveryCutOfAKilledSessionOpensAsItsLastCommit) {
    for (const bool saveOnClose : {false, true}) {
        SCOPED_TRACE(saveOnClose ? "every change commits" : "FlushIndex commits");
        const std::string name = path(saveOnClose ? "on.qdb" : "off.qdb");
        const std::vector<std::size_t> commits = killedSession(name, saveOnClose);
        const std::vector<Items>& states = sessionStates(saveOnClose);
        ASSERT_EQ(commits.size() + 1, states.size());
        const std::string whole = readFile(name);
        ASSERT_GE(whole.size(), commits.back());
        const std::string cut = path("cut.qdb");
        for (std::size_t length = 21; length <= whole.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            std::size_t state = 0;
            while (state < commits.size() && commits[state] <= length)
                ++state;
            const std::size_t committedLength = state ? commits[state - 1] : 21u;
            writeFile(cut, whole.substr(0, length));
            // A reader of the layout sees the store as it was last saved: empty.
            EXPECT_TRUE(readByLayout(readFile(cut)).empty());
            ASSERT_EQ(openAndRead(cut, true), states[state]);
            // The next writer takes away what follows the last commit, and nothing else.
            {
                TQDB db;
                db.SetFileName(cut);
                EXPECT_EQ(db.TornLength(), std::int64_t(length - committedLength));
                EXPECT_EQ(readFile(cut).size(), committedLength);
                EXPECT_EQ(readStore(db), states[state]);
            }
            // Closed, the store file holds it for any reader.
            EXPECT_EQ(readByLayout(readFile(cut)), states[state]);
            ASSERT_EQ(openAndRead(cut, true), states[state]);
            std::remove(cut.c_str());
        }
    }
}

TEST_F(JournalTest, ADamagedRecordEndsTheJournalAtTheCommitBeforeIt) {
    const std::string name = path("s.qdb");
    const std::vector<std::size_t> commits = killedSession(name, false);
    ASSERT_EQ(commits.size(), 3u);
    const std::string whole = readFile(name);
    const struct {
        const char* what;
        std::size_t at;
        std::size_t state;
    } cases[] = {
        {"first record's magic", 21, 0},
        {"inside the 3000 bytes of the second record", 21 + 20 + 1 + 5 + 20 + 1 + 1500, 0},
        {"the commit's type", commits[0] - 20 + 4, 0},
        {"in the replacing record", commits[0] + 25, 1},
        {"in the last commit's checksum", commits[2] - 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = whole;
        damaged[c.at] = char(damaged[c.at] ^ 0x5A);
        writeFile(path("d.qdb"), damaged);
        EXPECT_EQ(openAndRead(path("d.qdb"), true), sessionStates(false)[c.state]);
        EXPECT_TRUE(readByLayout(damaged).empty());
    }
}

TEST_F(JournalTest, ASaveCutBeforeItsHeaderSwitchReadsAsBefore) {
    // Saving appends the new index after the journal and then switches the data length in the
    // header. A crash between the two leaves the old header: the saved state for a reader of
    // the layout, every commit for the store.
    const std::string name = path("s.qdb");
    TQDB db;
    db.SetFileName(name);
    db.AddItem("old", "a");
    db.SaveStore();
    const std::string before = readFile(name);
    db.AddItem("new", "b");
    db.LocateKey("a");
    db.ReplaceItem("changed");
    db.FlushIndex();
    db.SaveStore();
    const std::string after = readFile(name);
    // The save only appended, and switched the data length.
    ASSERT_EQ(after.compare(8, before.size() - 8, before, 8, before.size() - 8), 0);
    const Items saved{{"a", "old"}}, now{{"a", "changed"}, {"b", "new"}};
    EXPECT_EQ(readByLayout(before), saved);
    EXPECT_EQ(readByLayout(after), now);
    std::string crashed = after;
    crashed.replace(4, 4, before.substr(4, 4));
    writeFile(path("crashed.qdb"), crashed);
    EXPECT_EQ(readByLayout(crashed), saved);
    EXPECT_EQ(openAndRead(path("crashed.qdb"), true), now);
    // The index that never took effect is cut off by the next writer.
    {
        TQDB next;
        next.SetFileName(path("crashed.qdb"));
        EXPECT_GT(next.TornLength(), 0);
    }
    EXPECT_EQ(readByLayout(readFile(path("crashed.qdb"))), now);
}

} // namespace
