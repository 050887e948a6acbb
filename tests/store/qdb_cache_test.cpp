// Content cache, progress reports, packing and compression.
#include "qdb_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace qdbtest;
using qdb::TQDB;

namespace {

class CacheTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Each test starts with an open store on s.qdb in the fixture's directory, so a test only
        // adds items and reads them back.
        db.SetFileName(path("s.qdb"));
    }
    void TearDown() override {
        // Closing with an empty name writes the store and releases the file before the base
        // fixture's teardown runs.
        db.SetFileName("");
        StoreTest::TearDown();
    }
    // A pass over every item one way, each read with ScanItem and ScanView; after the n-th,
    // after(n) may write.
    void scanAll(const std::map<std::string, std::string>& contents, bool backward,
                 const std::function<void(int)>& after = {}) {
        // Runs ItemCount steps from one end. ItemCount is read again on each step, so an item that
        // after() adds makes the pass one step longer.
        std::string out;
        backward ? db.MoveLast() : db.MoveFirst();
        for (int n = 0; n < db.ItemCount(); ++n) {
            db.ScanItem(out);
            // contents.at throws for a key the map lacks, so an unexpected key fails the test
            // instead of comparing with an empty string. Both reads must give the same bytes.
            ASSERT_EQ(out, contents.at(db.CurrentKey())) << db.CurrentKey();
            ASSERT_EQ(db.ScanView(), contents.at(db.CurrentKey())) << db.CurrentKey();
            // after(n) runs while item n is still current and before the move, so a write it makes
            // is at the pass's position. An ASSERT inside it ends only this helper.
            if (after)
                after(n);
            backward ? db.MovePrior() : db.MoveNext();
        }
    }
    // Opened in SetUp and closed in TearDown. Tests that reopen it must leave it open on s.qdb.
    TQDB db;
};

TEST_F(CacheTest, ContentAtOrAboveTheLimitIsNeverCached) {
    // Default limit is 65536 bytes. A content of exactly that size is refused like the 70000-byte
    // one, so only contents strictly below the limit are cached.
    EXPECT_EQ(db.CacheSize(), 65536);
    db.AddItem(std::string(70000, 'x'), "big");
    db.AddItem(std::string(65536, 'y'), "limit");
    // Content too large to cache is not even counted as a request, so the frequency stays 0 rather
    // than dropping.
    EXPECT_EQ(db.CacheCount(), 0u);
    EXPECT_EQ(db.CacheRequests(), 0u);
    ASSERT_TRUE(db.LocateKey("big"));
    EXPECT_EQ(read(db).size(), 70000u);
    EXPECT_EQ(read(db).size(), 70000u);
    EXPECT_EQ(db.CacheHits(), 0u);
    EXPECT_EQ(db.CacheFrequency(), 0);
}

TEST_F(CacheTest, HitsRequestsAndFrequency) {
    // The item just added is current and its content is offered to the cache. Each offer counts as
    // one request.
    db.AddItem("one", "1"); // offered: 1 request
    EXPECT_EQ(db.CacheRequests(), 1u);
    EXPECT_EQ(read(db), "one"); // hit
    EXPECT_EQ(db.CacheHits(), 1u);
    EXPECT_EQ(db.CacheRequests(), 2u);
    // 1 hit of 2 requests gives 50.
    EXPECT_EQ(db.CacheFrequency(), 50);
    // Resets only the statistics. The next read is then 1 hit of 1 request, which gives 100.
    db.SetCacheFrequency(0);
    EXPECT_EQ(db.CacheFrequency(), 0);
    EXPECT_EQ(db.CacheCount(), 1u); // entries stay
    EXPECT_EQ(read(db), "one");
    EXPECT_EQ(db.CacheFrequency(), 100);
}

TEST_F(CacheTest, FrequencyRoundsHalvesToEven) {
    struct Case {
        int items, hits, expected;
    };
    // 1 of 8 = 12.5 -> 12; 3 of 8 = 37.5 -> 38; 1 of 3 = 33.3 -> 33; 2 of 3 = 66.7 -> 67.
    for (const Case c : {Case{7, 1, 12}, Case{5, 3, 38}, Case{2, 1, 33}, Case{1, 2, 67}}) {
        SCOPED_TRACE(c.expected);
        // Close, reset the cache and its counters, delete the file and reopen, so each case counts
        // from zero.
        db.SetFileName("");
        db.SetCacheSize(65536);
        std::filesystem::remove(path("s.qdb"));
        db.SetFileName(path("s.qdb"));
        for (int i = 0; i < c.items; ++i)
            db.AddItem("x", std::to_string(i));
        for (int i = 0; i < c.hits; ++i)
            read(db);
        EXPECT_EQ(db.CacheFrequency(), c.expected);
    }
}

TEST_F(CacheTest, LeastRecentlyUsedIsEvicted) {
    // Two 40-byte entries fit in 100. A third would make 120, so one entry has to go.
    db.SetCacheSize(100);
    db.AddItem(std::string(40, 'a'), "a");
    db.AddItem(std::string(40, 'b'), "b");
    ASSERT_TRUE(db.LocateKey("a"));
    // Reading a makes it the most recently used, so adding c evicts b and leaves a + c = 80 bytes.
    read(db); // a is now newer than b
    db.AddItem(std::string(40, 'c'), "c");
    EXPECT_EQ(db.CacheEvictions(), 1u);
    EXPECT_EQ(db.CacheTotal(), 80);
    const auto hits = db.CacheHits();
    ASSERT_TRUE(db.LocateKey("a"));
    read(db);
    EXPECT_EQ(db.CacheHits(), hits + 1);
    ASSERT_TRUE(db.LocateKey("b"));
    // b was evicted, so this read is a miss. The content read from the file is offered again, and
    // 40 more bytes push out c, the least recently used after a was read.
    EXPECT_EQ(read(db), std::string(40, 'b')); // miss, read from the file
    EXPECT_EQ(db.CacheHits(), hits + 1);
    EXPECT_EQ(db.CacheEvictions(), 2u); // offering b pushed out c
}

TEST_F(CacheTest, ReplaceAndRemoveDropTheCachedCopy) {
    db.AddItem("first", "k");
    // Total 6 is the length of "second" alone, so replacing dropped the 5-byte "first" and cached
    // the new content.
    db.ReplaceItem("second");
    EXPECT_EQ(db.CacheTotal(), 6);
    EXPECT_EQ(read(db), "second");
    db.RemoveItem();
    EXPECT_EQ(db.CacheTotal(), 0);
    EXPECT_EQ(db.CacheCount(), 0u);
}

TEST_F(CacheTest, AssigningCacheSizeEmptiesEverything) {
    db.AddItem("x", "k");
    read(db);
    // Assigning a size, unlike ResizeCache, drops every entry and zeroes every counter.
    db.SetCacheSize(1000);
    EXPECT_EQ(db.CacheSize(), 1000);
    EXPECT_EQ(db.CacheCount(), 0u);
    EXPECT_EQ(db.CacheTotal(), 0);
    EXPECT_EQ(db.CacheHits(), 0u);
    EXPECT_EQ(db.CacheRequests(), 0u);
    // A limit tuned below zero caches nothing.
    db.SetCacheSize(-1024);
    read(db);
    EXPECT_EQ(db.CacheCount(), 0u);
    EXPECT_EQ(read(db), "x");
}

TEST_F(CacheTest, ResizingKeepsWhatFitsAndTheStatistics) {
    db.AddItem(std::string(40, 'a'), "a");
    db.AddItem(std::string(40, 'b'), "b");
    // Two offers plus this hit on b give 3 requests and 1 hit.
    read(db); // b is the newest
    db.ResizeCache(2048);
    EXPECT_EQ(db.CacheSize(), 2048);
    EXPECT_EQ(db.CacheCount(), 2u);
    EXPECT_EQ(db.CacheHits(), 1u);
    EXPECT_EQ(db.CacheRequests(), 3u);
    // Below what is held: the least recently used goes.
    db.ResizeCache(60);
    EXPECT_EQ(db.CacheCount(), 1u);
    EXPECT_EQ(db.CacheTotal(), 40);
    EXPECT_EQ(read(db), std::string(40, 'b'));
    EXPECT_EQ(db.CacheHits(), 2u);
    // A zero limit empties the cache but keeps the hit count.
    db.ResizeCache(0);
    EXPECT_EQ(db.CacheCount(), 0u);
    EXPECT_EQ(db.CacheHits(), 2u);
}

// A pass over many items reads the stored contents, replaced and compressed ones included,
// and leaves the cache and its statistics as they were.
TEST_F(CacheTest, ScanningReadsContentsWithoutTouchingTheCache) {
    // Limit 100 keeps the two short contents cached while the 300-byte one is never cached.
    db.SetCacheSize(100);
    db.AddItem("cached", "a");
    db.AddItem("first", "b");
    db.ReplaceItem("second");
    db.SetCompression(true);
    db.AddItem(std::string(300, 'z'), "c"); // above the limit: never cached
    const auto count = db.CacheCount();
    const auto requests = db.CacheRequests();
    const auto total = db.CacheTotal();
    const std::map<std::string, std::string> expected{
        {"a", "cached"}, {"b", "second"}, {"c", std::string(300, 'z')}};
    // Starts non-empty, so the test fails if ScanItem appends to out instead of replacing it.
    std::string out = "left over";
    for (const auto& [key, content] : expected) {
        ASSERT_TRUE(db.LocateKey(key));
        db.ScanItem(out);
        EXPECT_EQ(out, content) << key;
        EXPECT_EQ(db.ScanView(), content) << key;
    }
    EXPECT_EQ(db.CacheCount(), count);
    EXPECT_EQ(db.CacheRequests(), requests);
    EXPECT_EQ(db.CacheTotal(), total);
    // Not one scan counted as a hit or caused an eviction.
    EXPECT_EQ(db.CacheHits(), 0u);
    EXPECT_EQ(db.CacheEvictions(), 0u);
}

// Scanning reads neighbouring items a block at a time, both ways; what is written meanwhile
// (in place, appended, packed) is read as it now is.
TEST_F(CacheTest, ScanningSeesEveryWriteInBetween) {
    std::map<std::string, std::string> contents;
    // 40 items of about 3000 bytes, keys k100 to k139, enough for scans to span several read-ahead
    // blocks.
    for (int i = 0; i < 40; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%d", 100 + i);
        contents[key] = std::string(std::size_t(3000 + i), char('a' + i % 26));
        db.AddItem(contents[key], key);
    }
    scanAll(contents, true);
    scanAll(contents, false);
    std::string out;
    ASSERT_TRUE(db.LocateKey("k120"));
    db.ScanItem(out);
    ASSERT_TRUE(db.LocateKey("k121"));
    // k120 and k121 were scanned just now, so k122's old bytes may be in the read-ahead block when
    // it is replaced.
    db.ScanItem(out); // its neighbours are read ahead now
    ASSERT_TRUE(db.LocateKey("k122"));
    contents["k122"] = std::string(100, 'Q'); // shorter: written in place
    db.ReplaceItem(contents["k122"]);
    // Must give the new 100 bytes, not the stale read-ahead copy.
    db.ScanItem(out);
    EXPECT_EQ(out, contents["k122"]);
    ASSERT_TRUE(db.LocateKey("k119"));
    // 5000 bytes no longer fit k119's old place, so the content goes to the file's end.
    contents["k119"] = std::string(5000, 'R'); // longer: appended
    db.ReplaceItem(contents["k119"]);
    scanAll(contents, false);
    scanAll(contents, true);
    // Packing moves every content, so the scans after it and after reopening check the new
    // offsets.
    db.PackStore();
    scanAll(contents, true);
    db.SetFileName("");
    db.SetFileName(path("s.qdb"));
    scanAll(contents, false);
}

// Read system calls this process made so far.
long readCalls() {
    // Linux-only. The syscr line of /proc/self/io counts read system calls. -1 means that line was
    // not found.
    std::ifstream io("/proc/self/io");
    std::string name;
    long value = 0;
    while (io >> name >> value)
        if (name == "syscr:")
            return value;
    return -1;
}

// Contents appended as journal records lie a record header and key apart, and after deletes
// the removed contents lie between them; a scan either way still reads them a block at a time
// (or maps them): a pass over many makes a read or two, not one a content.
TEST_F(CacheTest, ScanningReadsJournalRecordsAheadToo) {
    std::map<std::string, std::string> contents;
    // 120 items of 1000 bytes, keys k100 to k219.
    for (int i = 0; i < 120; ++i) {
        const std::string key = "k" + std::to_string(100 + i);
        contents[key] = std::string(1000, char('A' + i % 26));
        db.AddItem(contents[key], key);
    }
    // Requires the counter, so the read-count bound below is never checked against -1.
    ASSERT_GE(readCalls(), 0);
    const auto scanAll = [&](const char* what) {
        std::string out;
        for (const bool backward : {true, false}) {
            backward ? db.MoveLast() : db.MoveFirst();
            // The first item is read before the count is taken, so loading the first block is not
            // charged to the pass.
            db.ScanItem(out);
            const long before = readCalls();
            for (int n = 1; n < db.ItemCount(); ++n) {
                backward ? db.MovePrior() : db.MoveNext();
                db.ScanItem(out);
                EXPECT_EQ(out, contents[db.CurrentKey()]);
            }
            // The other 119 items, about 119000 bytes of content, may cost at most two read calls
            // in each direction.
            EXPECT_LE(readCalls() - before, 2) << what << (backward ? " backward" : " forward");
        }
    };
    scanAll("appended");
    // Removes the even-numbered keys, so the 60 left have removed contents between them.
    for (int i = 0; i < 120; i += 2) {
        ASSERT_TRUE(db.LocateKey("k" + std::to_string(100 + i)));
        db.RemoveItem();
    }
    ASSERT_EQ(db.ItemCount(), 60);
    scanAll("every other one deleted");
}

// Passes over far more than a block read every content either way, also when items are added
// and replaced in the middle of one. A file cut short behind the store's back gives an error
// for what it lost, and what it kept still reads.
TEST_F(CacheTest, LongScansReadEveryContentAndFailOnlyWhereTheFileLostIt) {
    std::map<std::string, std::string> contents;
    // Even i up to 2998 gives 1500 items of 700 to 1299 bytes. Each content ends with its key, so
    // a read from a wrong offset shows.
    const auto add = [&](int i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%05d", i);
        contents[key] = std::string(std::size_t(700 + i % 600), char('a' + i % 26)) + key;
        db.AddItem(contents[key], key);
    };
    for (int i = 0; i < 3000; i += 2)
        add(i);
    // In the middle of a pass, the current item replaced and another added.
    const auto changeAt = [&](int at) {
        // At step at, replaces the current item and adds one with an odd key of at least 3001.
        // That key clashes with no even key or with the other call's key. LocateKey then returns
        // to the replaced item so the pass goes on from it.
        return [&contents, &add, this, at](int n) {
            if (n != at)
                return;
            const std::string current = db.CurrentKey();
            contents[current] = "replaced " + current;
            db.ReplaceItem(contents[current]);
            add(3001 + 2 * n);
            ASSERT_TRUE(db.LocateKey(current));
        };
    };
    scanAll(contents, true, changeAt(700));
    scanAll(contents, false, changeAt(900));
    scanAll(contents, true);
    // Reopening drops anything held from before, so the reads below go to the cut file.
    db.SetFileName("");
    db.SetFileName(path("s.qdb"));
    const auto size = std::filesystem::file_size(path("s.qdb"));
    // Cuts the file to half its size without the store knowing.
    ASSERT_EQ(::truncate(path("s.qdb").c_str(), off_t(size / 2)), 0);
    std::string out;
    db.MoveLast();
    // The last item's content lies in the lost half.
    EXPECT_THROW(db.ScanItem(out), qdb::EQDBIndexError);
    int read = 0;
    db.MoveLast();
    for (int n = 0; n < db.ItemCount(); ++n, db.MovePrior()) {
        const qdb::TQDBEntry e = db.CurrentEntry();
        // A content's bytes run from file position 8 + Offset for Size bytes. When they end past
        // the cut, only an error is allowed.
        if (8 + std::uint64_t(e.Offset) + std::uint64_t(e.Size) > size / 2) {
            EXPECT_THROW(db.ScanView(), qdb::EQDBIndexError) << db.CurrentKey();
            continue;
        }
        ASSERT_EQ(db.ScanView(), contents[db.CurrentKey()]) << db.CurrentKey();
        ++read;
    }
    // Over 500 of the roughly 1500 items still lie wholly before the cut.
    EXPECT_GT(read, 500);
    // Closing rewrites the store from what it holds: it cannot, and says so.
    EXPECT_THROW(db.SetFileName(""), qdb::EQDBIndexError);
}

// A pass that cannot read ahead where the file was cut short reads nothing from the block it
// read ahead before: items there give their own bytes, items past the cut an error.
TEST_F(CacheTest, ReadAheadThatFailsLeavesNoBlockBehind) {
    const auto key = [](int i) { return "k" + std::to_string(1000 + i); };
    const auto content = [](int i) { return std::string(std::size_t(500 + i), char('a' + i % 26)); };
    // 4000 items, keys k1000 to k4999, content i is 500 + i bytes.
    for (int i = 0; i < 4000; ++i)
        db.AddItem(content(i), key(i));
    // Removing odd keys from k4001 upward leaves gaps near the end of the file.
    for (int i = 3001; i < 4000; i += 2) {
        ASSERT_TRUE(db.LocateKey(key(i)));
        db.RemoveItem();
    }
    std::string out;
    ASSERT_TRUE(db.LocateKey(key(10)));
    // k1010 and then k1009 are scanned, which loads the block holding the first items.
    db.ScanItem(out);
    db.MovePrior();
    db.ScanItem(out); // the first items' block
    ASSERT_EQ(out, content(9));
    ASSERT_TRUE(db.LocateKey(key(2000)));
    const qdb::TQDBEntry cut = db.CurrentEntry();
    // key(2000) is k3000. The file is cut where its content begins, so it and everything stored
    // after it are lost.
    ASSERT_EQ(::truncate(path("s.qdb").c_str(), off_t(8 + cut.Offset)), 0);
    ASSERT_TRUE(db.LocateKey(key(3998)));
    // Reading ahead around k4998 fails. The block read ahead before must not be reused for it.
    EXPECT_THROW(db.ScanItem(out), qdb::EQDBIndexError);
    db.MovePrior();
    EXPECT_THROW(db.ScanItem(out), qdb::EQDBIndexError);
    // Items 5 and 8 were in the old block and 1999 lies just before the cut. Each must give its
    // own bytes, read again.
    for (const int i : {5, 8, 1999}) {
        ASSERT_TRUE(db.LocateKey(key(i)));
        EXPECT_EQ(db.ScanView(), content(i));
    }
    EXPECT_THROW(db.SetFileName(""), qdb::EQDBIndexError);
}

TEST_F(CacheTest, ClosingEmptiesTheCache) {
    db.AddItem("x", "k");
    // Closing empties the cache even though the item was cached.
    db.SetFileName("");
    EXPECT_EQ(db.CacheCount(), 0u);
    EXPECT_EQ(db.CacheTotal(), 0);
}

using Reports = std::vector<std::pair<int, qdb::TProgressOrigin>>;

class ProgressTest : public StoreTest {};

// Each report adds 10 per step of items, not a share of the total. With 5 items the step is one
// item, so the list ends at 50 before the closing 0.
TEST_F(ProgressTest, FiveItems) {
    Reports reports;
    TQDB db;
    db.ProgressUpdate = [&](TQDB&, int percent, qdb::TProgressOrigin kind) {
        reports.emplace_back(percent, kind);
    };
    db.SetFileName(path("s.qdb"));
    for (int i = 1; i <= 5; ++i)
        db.AddItem("x", std::to_string(i));
    reports.clear();
    // keys is a fixture helper. The item listing it triggers reports prKeyList for each step and a
    // final 0.
    keys(db);
    EXPECT_EQ(reports, (Reports{{10, qdb::prKeyList},
                                {20, qdb::prKeyList},
                                {30, qdb::prKeyList},
                                {40, qdb::prKeyList},
                                {50, qdb::prKeyList},
                                {0, qdb::prKeyList}}));
    reports.clear();
    // Committing writes no index: only the end is reported.
    db.FlushIndex();
    EXPECT_EQ(reports, (Reports{{0, qdb::prSave}}));
    reports.clear();
    // The add and remove leave the store changed, so the following SaveStore has an index to
    // write. Their own reports are cleared.
    db.AddItem("x", "6");
    db.RemoveItem();
    reports.clear();
    // Saving writes the index.
    db.SaveStore();
    // Saving and closing count items from 0, so they report 0 first and stop at 40 for 5 items.
    EXPECT_EQ(reports, (Reports{{0, qdb::prSave},
                                {10, qdb::prSave},
                                {20, qdb::prSave},
                                {30, qdb::prSave},
                                {40, qdb::prSave},
                                {0, qdb::prSave}}));
    reports.clear();
    db.SetFileName("");
    EXPECT_EQ(reports, (Reports{{0, qdb::prFinish},
                                {10, qdb::prFinish},
                                {20, qdb::prFinish},
                                {30, qdb::prFinish},
                                {40, qdb::prFinish},
                                {0, qdb::prFinish}}));
    reports.clear();
    db.SetFileName(path("s.qdb"));
    // Opening counts from the first step, like the key listing.
    EXPECT_EQ(reports, (Reports{{10, qdb::prStart},
                                {20, qdb::prStart},
                                {30, qdb::prStart},
                                {40, qdb::prStart},
                                {50, qdb::prStart},
                                {0, qdb::prStart}}));
    reports.clear();
    db.PackStore();
    EXPECT_EQ(reports.size(), 6u);
    // Packing these 5 items gives 6 reports, from 10 to the closing 0.
    EXPECT_EQ(reports.front(), std::make_pair(10, qdb::prPack));
    EXPECT_EQ(reports.back(), std::make_pair(0, qdb::prPack));
}

TEST_F(ProgressTest, CompressAllReportsCompressingThenPacking) {
    Reports reports;
    TQDB db;
    db.SetFileName(path("s.qdb"));
    for (int i = 1; i <= 5; ++i)
        db.AddItem("some content", std::to_string(i));
    // The handler is set after the adds, so only CompressAll's two phases are recorded.
    db.ProgressUpdate = [&](TQDB&, int percent, qdb::TProgressOrigin kind) {
        reports.emplace_back(percent, kind);
    };
    db.CompressAll();
    Reports expected;
    for (const auto kind : {qdb::prCompress, qdb::prPack}) {
        for (int p = 10; p <= 50; p += 10)
            expected.emplace_back(p, kind);
        expected.emplace_back(0, kind);
    }
    EXPECT_EQ(reports, expected);
}

TEST_F(ProgressTest, StepArithmetic) {
    // 25 items: step 3; steps 3, 6, ... 24 give 10 ... 80.
    std::vector<int> percents;
    // With 25 items and a step of 3, the listing reports at items 3, 6, ... 24, giving 10 to 80,
    // then 0.
    TQDB db;
    db.SetFileName(path("s.qdb"));
    for (int i = 0; i < 25; ++i)
        db.AddItem("x", std::to_string(100 + i));
    db.ProgressUpdate = [&](TQDB&, int percent, qdb::TProgressOrigin) {
        percents.push_back(percent);
    };
    keys(db);
    EXPECT_EQ(percents, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 0}));
    percents.clear();
    db.SetFileName("");
    // Close counts from 0: 0, 3, ... 24.
    EXPECT_EQ(percents, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 0}));
}

using Items = std::map<std::string, std::string>;

// keys and read are fixture helpers. The listing itself sends prKeyList reports, so a handler
// still set on db also runs here.
Items itemsOf(TQDB& db) {
    Items items;
    for (const std::string& key : keys(db)) {
        db.LocateKey(key);
        items[key] = read(db);
    }
    return items;
}

// The application lets pending events run from its progress handler, so a capture can change a
// store from inside that store's report. At the start and at the end of a save or close the
// change is made and the operation takes it in; in the middle of an operation it is refused
// with a clear error. Either way the file opens afterwards and holds what the store said.
TEST_F(ProgressTest, AChangeFromInsideAReportIsKeptOrRefusedNeverHalfMade) {
    // closes marks the operation that leaves the store closed, whose result can only be checked by
    // reopening the file.
    struct Operation {
        const char* name;
        std::function<void(TQDB&)> run;
        bool closes = false;
    };
    const std::string other = path("other.qdb");
    const std::vector<Operation> operations = {
        {"SaveStore", [](TQDB& db) { db.SaveStore(); }},
        {"SaveStoreAs another file", [&](TQDB& db) { db.SaveStoreAs(other); }},
        {"PackStore", [](TQDB& db) { db.PackStore(); }},
        {"CompressAll", [](TQDB& db) { db.CompressAll(); }},
        {"ListKeys", [](TQDB& db) { keys(db); }},
        {"close", [](TQDB& db) { db.SetFileName(""); }, true},
    };
    struct Change {
        const char* name;
        std::function<void(TQDB&)> make;
        std::function<void(Items&)> expect;
    };
    const std::vector<Change> changes = {
        {"add", [](TQDB& db) { db.AddItem("late", "late"); }, [](Items& s) { s["late"] = "late"; }},
        {"replace",
         [](TQDB& db) {
             ASSERT_TRUE(db.LocateKey("k03"));
             db.ReplaceItem("replaced");
         },
         [](Items& s) { s["k03"] = "replaced"; }},
        {"remove",
         [](TQDB& db) {
             ASSERT_TRUE(db.LocateKey("k07"));
             db.RemoveItem();
         },
         [](Items& s) { s.erase("k07"); }},
    };
    // 25 items k00 to k24, item i being 40 + i bytes of one letter.
    Items base;
    for (int i = 0; i < 25; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%02d", i);
        base[key] = std::string(40 + i, char('a' + i));
    }
    int run = 0;
    for (const Operation& op : operations) {
        for (const Change& change : changes) {
            // Report k of the operation makes the change; first count the reports.
            for (int k = 0, reports = 1; k <= reports; ++k) {
                SCOPED_TRACE(std::string(op.name) + ", " + change.name + " at report " +
                             std::to_string(k));
                // A new file for each run, and `other` removed, so SaveStoreAs never finds an
                // older file.
                const std::string file = path("s" + std::to_string(++run) + ".qdb");
                std::filesystem::remove(other);
                TQDB db;
                db.SetFileName(file);
                for (const auto& [key, content] : base)
                    db.AddItem(content, key);
                int seen = 0, percentage = -1;
                bool made = false;
                std::string refused;
                // Only the k-th report tries the change. A refusal arrives as an EQDBError inside
                // the handler and is kept as its message.
                db.ProgressUpdate = [&](TQDB& store, int percent, qdb::TProgressOrigin) {
                    if (++seen != k)
                        return;
                    percentage = percent;
                    try {
                        change.make(store);
                        made = true;
                    } catch (const qdb::EQDBError& e) {
                        refused = e.what();
                    }
                };
                // The operation itself must not throw, whether the change was made or refused.
                ASSERT_NO_THROW(op.run(db));
                if (k == 0) {
                    reports = seen;
                    ASSERT_GT(reports, 2);
                }
                Items expected = base;
                if (made)
                    change.expect(expected);
                // From k = 1 onward the change was either made or refused, and never silently
                // skipped.
                EXPECT_EQ(made || !refused.empty(), k > 0);
                if (!refused.empty())
                    EXPECT_NE(refused.find("cannot be changed from its own progress report"),
                              std::string::npos)
                        << refused;
                // The application lets captures run at 0: the start of a save or close, and
                // the end of every operation.
                if (percentage == 0)
                    EXPECT_TRUE(made) << refused;
                // For a closing operation the store is already gone, so only the file it wrote is
                // checked.
                std::string written = file;
                if (!op.closes) {
                    EXPECT_EQ(itemsOf(db), expected);
                    // Read after the operation, so it follows a file switch made by SaveStoreAs.
                    written = db.FileName();
                    db.ProgressUpdate = nullptr;
                    ASSERT_NO_THROW(db.SetFileName(""));
                }
                TQDB reader;
                // A read-only second object opens what was written. It must hold exactly the
                // expected items.
                reader.SetReadOnly(true);
                ASSERT_NO_THROW(reader.SetFileName(written));
                EXPECT_EQ(itemsOf(reader), expected);
            }
        }
    }
}

// Closing or switching files from a report would pull the store from under the operation.
TEST_F(ProgressTest, AStoreIsNotClosedFromItsOwnReport) {
    // Every report tries to switch the store to t.qdb.
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.AddItem("x", "k");
    std::vector<std::string> refusals;
    db.ProgressUpdate = [&](TQDB& store, int, qdb::TProgressOrigin) {
        try {
            store.SetFileName(path("t.qdb"));
        } catch (const qdb::EQDBError& e) {
            refusals.emplace_back(e.what());
        }
    };
    db.SaveStore();
    EXPECT_EQ(db.FileName(), path("s.qdb"));
    // The save of this one-item store reports twice, and both switches are refused, even at 0
    // where other changes are taken in.
    EXPECT_EQ(refusals.size(), 2u);
    db.ProgressUpdate = nullptr;
    db.SetFileName("");
    TQDB reader;
    reader.SetFileName(path("s.qdb"));
    EXPECT_EQ(itemsOf(reader), (Items{{"k", "x"}}));
}

class PackTest : public StoreTest {};

TEST_F(PackTest, PackingRemovesGapsAndKeepsContents) {
    const std::string name = path("s.qdb");
    // A file with one hidden item "h", read back later through ReadHiddenItem. indexSection takes
    // key, offset, size and flags.
    writeFile(name, storeFile("hid", indexSection({{"h", 0, 3, 1}})));
    TQDB db;
    db.SetFileName(name);
    std::map<std::string, std::string> expected;
    for (const char* k : {"d", "a", "c", "b"}) {
        db.AddItem(std::string("v") + k, k);
        expected[k] = std::string("v") + k;
    }
    ASSERT_TRUE(db.LocateKey("b"));
    // The longer content no longer fits b's place. The old bytes and c's removed ones leave gaps.
    db.ReplaceItem("much longer content of b");
    expected["b"] = "much longer content of b";
    ASSERT_TRUE(db.LocateKey("c"));
    db.RemoveItem();
    expected.erase("c");
    db.FlushIndex();
    EXPECT_GT(db.GapBytes(), 0);
    ASSERT_TRUE(db.LocateKey("b"));
    // Packing must leave the same item current.
    const int position = db.CurrentPosition();
    db.PackStore();
    EXPECT_EQ(db.CurrentPosition(), position);
    EXPECT_EQ(db.GapBytes(), 0);
    // Hidden 3 bytes, then va (2), b's 24 and vd (2), 31 in all. c's bytes are gone.
    EXPECT_EQ(db.DataLength(), 3 + 2 + 24 + 2);
    // The packed store is the store file now.
    EXPECT_FALSE(db.Modified());
    // Hidden first, then the main items in key order, back to back.
    EXPECT_EQ(readFile(name),
              storeFile("hidvamuch longer content of bvd",
                        indexSection(
                            {{"h", 0, 3, 1}, {"d", 29, 2, 0}, {"b", 5, 24, 0}, {"a", 3, 2, 0}})));
    // The packed file must be readable and writable by its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file and no backup is left beside the store.
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"s.qdb"});
    // Packing a packed store writes nothing.
    db.PackStore();
    struct stat again {};
    ASSERT_EQ(::stat(name.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, st.st_ino);
    EXPECT_EQ(again.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    db.SetFileName("");
    db.SetFileName(name);
    for (const auto& [k, v] : expected) {
        ASSERT_TRUE(db.LocateKey(k));
        EXPECT_EQ(read(db), v);
    }
    std::string h;
    db.ReadHiddenItem("h", h);
    EXPECT_EQ(h, "hid");
}

TEST_F(PackTest, EmptyStorePacksToEmptyData) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.AddItem("x", "k");
    db.RemoveItem();
    db.PackStore();
    EXPECT_EQ(db.DataLength(), 0);
    // Nothing held: an empty data section and an index without entries.
    EXPECT_EQ(readFile(path("s.qdb")), storeFile("", indexSection({})));
}

TEST_F(PackTest, UnreadableItemFailsAndKeepsTheStoreFile) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    // The content is also cached here, yet packing must take it from the file.
    db.AddItem("abcdef", "k");
    // The store file lost the end of the content behind the store's back.
    const std::string before = readFile(path("s.qdb"));
    ASSERT_EQ(::truncate(path("s.qdb").c_str(), off_t(before.size() - 3)), 0);
    try {
        db.PackStore();
        FAIL();
    } catch (const qdb::EQDBIndexError& e) {
        // The store cannot be packed and reports corruption with this exact message.
        EXPECT_EQ(e.what(), "The file " + path("s.qdb") +
                                " is corrupt. Disable automatic backups and restore.");
    }
    EXPECT_EQ(db.FileName(), path("s.qdb"));
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"s.qdb"});
    // The failed pack left the cut file as it was and created no other file.
    EXPECT_EQ(readFile(path("s.qdb")), before.substr(0, before.size() - 3));
    // Reading it from the file fails the same way.
    db.SetCacheSize(0);
    EXPECT_THROW(read(db), qdb::EQDBIndexError);
}

class CompressTest : public StoreTest {};

// The current item's entry comes from the index: its stored size and flags, also when the
// file lost the item's bytes, which only reading it finds.
TEST_F(CompressTest, CurrentEntryGivesTheStoredSizeWithoutReading) {
    TQDB db;
    // No current item, both before opening and on an empty store.
    EXPECT_THROW(db.CurrentEntry(), qdb::EQDBOutOfBounds);
    db.SetFileName(path("s.qdb"));
    EXPECT_THROW(db.CurrentEntry(), qdb::EQDBOutOfBounds);
    db.AddItem("plain", "a");
    db.SetCompression(true);
    db.AddItem(std::string(20, 'c'), "b");
    for (int position : {0, 1}) {
        db.MoveFirst();
        if (position == 1)
            db.MoveNext();
        // CurrentEntry leaves the key empty and copies offset, size and flags from the main index
        // at that position.
        const qdb::TQDBEntry entry = db.CurrentEntry(), indexed = db.MainEntry(position);
        EXPECT_TRUE(entry.key.empty());
        EXPECT_EQ(entry.Offset, indexed.Offset);
        EXPECT_EQ(entry.Size, indexed.Size);
        EXPECT_EQ(entry.Flags, indexed.Flags);
    }
    // 20 bytes of 'c' are stored as 9 compressed bytes with flag 2.
    EXPECT_EQ(db.CurrentEntry().Size, 9);
    EXPECT_EQ(db.CurrentEntry().Flags, 2);
    const std::string before = readFile(path("s.qdb"));
    ASSERT_EQ(::truncate(path("s.qdb").c_str(), off_t(before.size() - 3)), 0);
    db.SetCacheSize(0);
    ASSERT_TRUE(db.LocateKey("b"));
    // Still answered from the index after the cut. Only reading the content finds the loss.
    EXPECT_EQ(db.CurrentEntry().Size, 9);
    EXPECT_THROW(db.ScanView(), qdb::EQDBIndexError);
}

TEST_F(CompressTest, CompressedItemsAreStoredInBlocks) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.SetCompression(true);
    db.AddItem(std::string(20, 'a'), "a");
    db.AddItem("", "empty");
    db.AddItem("abc", "short");
    // Flag 2 marks the compressed item, and its 20 bytes are stored in 9.
    EXPECT_EQ(db.MainEntry(0).Size, 9);
    EXPECT_EQ(db.MainEntry(0).Flags, 2);
    std::string stored;
    // ReadStored gives the bytes as stored, without decoding.
    db.ReadStored(db.MainEntry(0), stored);
    EXPECT_EQ(stored, std::string("\x07\x00\x40\x80\x00\x00\x00\x04\x61", 9));
    // Empty content takes no stored bytes, even with compression on.
    EXPECT_EQ(db.MainEntry(1).Size, 0);
    db.ReadStored(db.MainEntry(2), stored);
    EXPECT_EQ(stored, std::string("\x04\x00\x80"
                                  "abc",
                                  6));
    // The sizes and contents below come from decoding the file, not from cached copies.
    db.SetCacheSize(0); // sizes and contents come from the file
    ASSERT_TRUE(db.LocateKey("a"));
    EXPECT_EQ(db.CurrentItemSize(), 20);
    EXPECT_EQ(read(db), std::string(20, 'a'));
    ASSERT_TRUE(db.LocateKey("empty"));
    EXPECT_EQ(db.CurrentItemSize(), 0);
    EXPECT_EQ(read(db), "");
}

// The item just added is cached, so its size comes from there without counting a request or a hit.
TEST_F(CompressTest, CurrentItemSizeUsesTheCacheWithoutCountingIt) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.SetCompression(true);
    db.AddItem(std::string(1000, 'z'), "k");
    const auto requests = db.CacheRequests();
    EXPECT_EQ(db.CurrentItemSize(), 1000);
    EXPECT_EQ(db.CacheRequests(), requests);
    EXPECT_EQ(db.CacheHits(), 0u);
}

TEST_F(CompressTest, CompressAllTwice) {
    const std::string name = path("s.qdb");
    // A hidden 6-byte item with flag 1 that CompressAll must leave alone.
    writeFile(name, storeFile("hidden", indexSection({{"h", 0, 6, 1}})));
    TQDB db;
    db.SetFileName(name);
    std::map<std::string, std::string> expected;
    for (int i = 0; i < 30; ++i) {
        const std::string k = "k" + std::to_string(i);
        expected[k] = std::string(100 + i, static_cast<char>('a' + i % 26)) + k;
        db.AddItem(expected[k], k);
    }
    int changed = 0, navigated = 0;
    db.OnChanged = [&](TQDB&) { ++changed; };
    db.OnNavigate = [&](TQDB&) { ++navigated; };
    db.CompressAll();
    EXPECT_TRUE(db.Compression());
    // One change notice for each of the 30 main items. The hidden one is not counted.
    EXPECT_EQ(changed, 30);
    EXPECT_EQ(navigated, 1); // once, when the bracket closes
    EXPECT_EQ(db.CompressedCount(), 30);
    EXPECT_EQ(db.HiddenEntry(0).Flags, 1); // hidden items are not touched
    // CompressAll ends by packing, so no gaps remain.
    EXPECT_EQ(db.GapBytes(), 0);
    EXPECT_EQ(db.CurrentPosition(), 29);
    const auto length = db.DataLength();
    // 30 contents of 100 to 129 bytes plus keys shrink below 3000.
    EXPECT_LT(length, 30 * 100);
    changed = 0;
    db.CompressAll();
    // Every item is already compressed, so a second pass changes nothing and leaves the length as
    // it was.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(db.DataLength(), length);
    db.SetFileName("");
    TQDB again;
    again.SetFileName(name);
    // Compression is a setting of the object and is off in a new object.
    EXPECT_FALSE(again.Compression()); // an option of the object, not of the file
    for (const auto& [k, v] : expected) {
        ASSERT_TRUE(again.LocateKey(k));
        EXPECT_EQ(read(again), v);
    }
    std::string h;
    again.ReadHiddenItem("h", h);
    EXPECT_EQ(h, "hidden");
}

TEST_F(CompressTest, CompressAllOnEmptyStoreOnlySwitchesAndPacks) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.AddItem("x", "k");
    db.RemoveItem();
    // No items, so CompressAll only turns compression on and packs.
    db.CompressAll();
    EXPECT_TRUE(db.Compression());
    EXPECT_EQ(db.DataLength(), 0);
}

TEST_F(CompressTest, ReplacingMixesPlainAndCompressed) {
    TQDB db;
    db.SetFileName(path("s.qdb"));
    db.AddItem(std::string(500, 'p'), "plain");
    db.SetCompression(true);
    db.AddItem(std::string(500, 'c'), "packed");
    ASSERT_TRUE(db.LocateKey("plain"));
    // Keys sort "packed" before "plain", so index 1 is the plain item. Turning compression on left
    // its flags at 0.
    EXPECT_EQ(db.MainEntry(1).Flags, 0);
    db.SetCompression(false);
    ASSERT_TRUE(db.LocateKey("packed"));
    // With compression off, the replacement is stored plain even though the old content was
    // compressed.
    db.ReplaceItem("now plain");
    EXPECT_EQ(db.MainEntry(0).Flags, 0);
    EXPECT_EQ(read(db), "now plain");
}

TEST_F(CompressTest, DamagedCompressedItemsAreCorruptNotACrash) {
    struct Case {
        const char* what;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"length past the end", std::string("\x10\x00\x80"
                                            "ab",
                                            5)},
        {"unknown flag", std::string("\x03\x00\x20xy", 5)},
        {"copy before the start", std::string("\x05\x00\x40\x80\x00\xff\xf0", 7)},
        {"truncated length", std::string("\x01", 1)},
    };
    // Each case writes a file holding a single item with flag 2 whose stored bytes are damaged as
    // its name says.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("z.qdb");
        const auto n = static_cast<std::int32_t>(c.stored.size());
        writeFile(name, storeFile(c.stored, indexSection({{"k", 0, n, 2}})));
        TQDB db;
        db.SetFileName(name);
        ASSERT_TRUE(db.LocateKey("k"));
        try {
            // Decoding must end in the corruption error, not a crash or wrong content.
            read(db);
            ADD_FAILURE() << "decoded";
        } catch (const qdb::EQDBIndexError& e) {
            EXPECT_EQ(e.what(),
                      "The file " + name + " is corrupt. Disable automatic backups and restore.");
        }
        // The size needs decoding too, so it fails the same way.
        EXPECT_THROW(db.CurrentItemSize(), qdb::EQDBIndexError);
        std::string stored, out;
        // The raw bytes still read back as written. The static DecodeStored reports failure by
        // returning false instead of throwing.
        db.ReadStored(db.MainEntry(0), stored);
        EXPECT_EQ(stored, c.stored);
        EXPECT_FALSE(TQDB::DecodeStored(stored, 2, out));
        // Each case reuses the name z.qdb, so the store is closed and the file removed first.
        db.SetFileName("");
        std::filesystem::remove(name);
    }
}

} // namespace
