// Items, navigation, keys, options, errors and the work files of an open store.
#include "qdb_fixture.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace qdbtest;
using qdb::TQDB;

namespace {

// Fixture for operations on one open store. open assigns the file path(name), so tests that use
// the default name all work on s.qdb, and a later open of the same name reopens what the earlier
// session left. fill adds one item per key with the content "content of <key>", so a read can be
// checked against its key.
class OpsTest : public StoreTest {
protected:
    void open(TQDB& db, const std::string& name = "s.qdb") { db.SetFileName(path(name)); }
    // Each key is added in the order given, and each add makes that item current. "content of "
    // plus a one-letter key gives 12 bytes, which ReplacingAppendsAndLeavesTheOldBytesAsAGap
    // relies on.
    void fill(TQDB& db, std::initializer_list<const char*> ks) {
        for (const char* k : ks)
            db.AddItem(std::string("content of ") + k, k);
    }
};

// Content and keys go through a close and a reopen. The keys are added out of order, and the
// content holds an embedded NUL byte.
TEST_F(OpsTest, AddReadAndReopen) {
    {
        TQDB db;
        open(db);
        // The length of 9 keeps the NUL and the word "bytes". A plain string literal would end the
        // content at the NUL after "two".
        db.AddItem(std::string("two\0bytes", 9), "20240101120000");
        // The buffer form takes a pointer and a byte count: the 3 bytes of "xyz".
        db.AddItemFromBuffer("xyz", 3, "20231231235959");
        EXPECT_EQ(db.ItemCount(), 2);
        // The last add becomes current. Its key sorts before "20240101120000", so it sits at
        // position 0 of the ascending order.
        EXPECT_EQ(db.CurrentKey(), "20231231235959");
        EXPECT_EQ(db.CurrentPosition(), 0);
        EXPECT_TRUE(db.Modified());
        // ReadItem replaces the whole output, however long it was.
        std::string out(100, '#');
        // The output starts as 100 '#' characters. The result must be exactly "xyz", which shows
        // the old contents are replaced and not just overwritten at the front.
        db.ReadItem(out);
        EXPECT_EQ(out, "xyz");
    }
    TQDB db;
    open(db);
    // After reopening, keys come back in ascending order, whatever the order of the adds.
    EXPECT_EQ(keys(db), (std::vector<std::string>{"20231231235959", "20240101120000"}));
    ASSERT_TRUE(db.LocateKey("20240101120000"));
    EXPECT_EQ(read(db), std::string("two\0bytes", 9));
    // The size counts all 9 bytes, the embedded NUL included.
    EXPECT_EQ(db.CurrentItemSize(), 9);
}

// A key that differs from a held one only in case is rejected. The rejected add leaves no trace:
// no notification, no extra item, no extra data bytes, and no change of current item.
TEST_F(OpsTest, DuplicateKeyIgnoringCaseChangesNothing) {
    TQDB db;
    open(db);
    db.AddItem("1", "ABC");
    db.AddItem("2", "x");
    // The data length taken before the failing add shows that the rejected content was not
    // appended to the data.
    const auto length = db.DataLength();
    int added = 0;
    // Counting OnAdded shows that the notification fires only for adds that succeed.
    db.OnAdded = [&](TQDB&) { ++added; };
    try {
        db.AddItem("3", "abc");
        FAIL();
    } catch (const qdb::EQDBIndexError& e) {
        EXPECT_STREQ(e.what(), "Duplicate keys are not allowed");
    }
    EXPECT_EQ(added, 0);
    EXPECT_EQ(db.ItemCount(), 2);
    EXPECT_EQ(db.DataLength(), length);
    // The current item stays the last one added successfully, not the rejected key.
    EXPECT_EQ(db.CurrentKey(), "x");
    // A lookup in lower case finds the item, and CurrentKey reports the key as it was stored,
    // "ABC".
    ASSERT_TRUE(db.LocateKey("abc"));
    EXPECT_EQ(db.CurrentKey(), "ABC");
    EXPECT_EQ(read(db), "1");
}

// Case folding also covers letters outside ASCII, and the sort order of such keys is checked here.
TEST_F(OpsTest, NonAsciiKeysFoldCase) {
    TQDB db;
    open(db);
    db.AddItem("1", "Ärger");
    // "ärger" in UTF-8 folds to the same key as "Ärger" and is refused as a duplicate.
    EXPECT_THROW(db.AddItem("2", "ärger"), qdb::EQDBIndexError);
    // The same word in Windows-1252 bytes is the same key.
    EXPECT_THROW(db.AddItem("3", "\xe4rger"), qdb::EQDBIndexError);
    // An upper-case lookup finds the item and reports the stored spelling.
    EXPECT_TRUE(db.LocateKey("ÄRGER"));
    EXPECT_EQ(db.CurrentKey(), "Ärger");
    db.AddItem("4", "zebra");
    db.AddItem("5", "10");
    db.AddItem("6", "Apfel");
    // Digits come before letters, and "Apfel" comes before "zebra" regardless of case. "Ärger"
    // comes after "zebra", not next to "Apfel".
    EXPECT_EQ(keys(db), (std::vector<std::string>{"10", "Apfel", "zebra", "Ärger"}));
}

// Keys longer than 255 bytes are cut, and a cut never splits a multi-byte character.
TEST_F(OpsTest, LongKeysAreCutTo255AtACharacterBoundary) {
    TQDB db;
    open(db);
    // With 254 'a' bytes, the two bytes of é take bytes 255 and 256. Cutting at 255 would split é,
    // so the stored key is the 254 'a' bytes.
    const std::string k = std::string(254, 'a') + "é" + "tail"; // é straddles byte 255
    db.AddItem("x", k);
    EXPECT_EQ(db.CurrentKey(), std::string(254, 'a'));
    // A lookup with the full uncut key still finds the item, so lookups cut their key the same
    // way.
    EXPECT_TRUE(db.LocateKey(k));
    const std::string ascii(300, 'b');
    // Plain ASCII has no character to protect: 300 'b' bytes become exactly 255.
    db.AddItem("y", ascii);
    EXPECT_EQ(db.CurrentKey().size(), 255u);
    EXPECT_TRUE(db.LocateKey(ascii.substr(0, 255)));
}

TEST_F(OpsTest, ReplacingAppendsAndLeavesTheOldBytesAsAGap) {
    // The old bytes belong to the state the store file holds until the next save, so even a
    // shorter content never overwrites them.
    TQDB db;
    open(db);
    fill(db, {"a", "b", "c"});
    ASSERT_TRUE(db.LocateKey("b"));
    // Entry 1 is "b" in the sorted order a, b, c. It is kept here to compare the gap with its
    // original 12-byte size.
    const auto before = db.MainEntry(1);
    // Both a shorter and a longer content must be appended; neither may reuse the old bytes.
    for (const std::string content : {"short", "a much longer content than before"}) {
        const auto length = db.DataLength();
        db.ReplaceItem(content);
        // The new offset is at or past the old data end, so the content was appended.
        EXPECT_GE(db.MainEntry(1).Offset, length);
        EXPECT_EQ(db.MainEntry(1).Size, std::int32_t(content.size()));
        // The data length ends exactly at the new content, so nothing else was written after it.
        EXPECT_EQ(db.DataLength(), db.MainEntry(1).Offset + std::int64_t(content.size()));
        EXPECT_EQ(db.CurrentPosition(), 1);
        EXPECT_EQ(db.CurrentKey(), "b");
        EXPECT_EQ(keys(db), (std::vector<std::string>{"a", "b", "c"}));
        // With the cache size set to 0, the read that follows is checked without relying on a
        // cache.
        db.SetCacheSize(0);
        EXPECT_EQ(read(db), content);
    }
    // The original 12 bytes and the 5 bytes of "short" are both superseded. The gap must exceed
    // these 12 + 5 = 17 bytes.
    EXPECT_GT(db.GapBytes(), before.Size + 5);
    // Closing and reopening must give back the last replacement.
    db.SetFileName("");
    open(db);
    ASSERT_TRUE(db.LocateKey("b"));
    EXPECT_EQ(read(db), "a much longer content than before");
}

// Removal at the ends, down to the empty store, and how position and start/end flags follow.
TEST_F(OpsTest, RemoveFirstAndLast) {
    TQDB db;
    open(db);
    fill(db, {"a", "b", "c"});
    db.MoveFirst();
    db.RemoveItem();
    EXPECT_EQ(db.ItemCount(), 2);
    EXPECT_EQ(db.CurrentPosition(), 0);
    // After the first item is removed, the position stays at 0 but the current key reads empty,
    // even though a read at that position gives the next item.
    EXPECT_EQ(db.CurrentKey(), "");
    EXPECT_TRUE(db.AtStart());
    EXPECT_EQ(read(db), "content of b"); // position 0 is now the next item
    db.MoveLast();
    db.RemoveItem();
    // Removing the last item makes the item before it, "b", current. "b" is then alone, so it is
    // both start and end.
    EXPECT_EQ(db.CurrentKey(), "b");
    EXPECT_TRUE(db.AtStart());
    EXPECT_TRUE(db.AtEnd());
    db.RemoveItem();
    EXPECT_EQ(db.ItemCount(), 0);
    // On an empty store both AtStart and AtEnd are false.
    EXPECT_FALSE(db.AtStart());
    EXPECT_FALSE(db.AtEnd());
    // With no items left, a further removal throws EQDBNoData.
    EXPECT_THROW(db.RemoveItem(), qdb::EQDBNoData);
}

// Keys held (in any case) go, others are passed over; the removals are committed records that
// the next opening replays, also when they take more than one write.
TEST_F(OpsTest, RemoveKeysRemovesWhatTheStoreHolds) {
    // items is the number of keys k0..k(items-1) to create, and 0 selects the 40000-key batch.
    // removed is the expected return value. current is the key made current before the call, and
    // currentAfter is the key expected current afterwards.
    struct Case {
        const char* name;
        int items;
        std::vector<std::string> remove;
        int removed;
        std::string current, currentAfter;
    };
    // This is every even-numbered key of the batch: 20000 keys of about 77 bytes each, the
    // 17-character "key number 1xxxxx" plus 60 dashes.
    std::vector<std::string> many;
    for (int i = 0; i < 40000; i += 2)
        many.push_back("key number " + std::to_string(100000 + i) + std::string(60, '-'));
    // First case: k1, k3 (given as K3) and k4 go and zz is skipped, so 3 are removed. The current
    // k3 is gone, so k2, the item before it, becomes current. When k0 is current and removed,
    // there is no item before it, so k1 becomes current.
    const std::vector<Case> cases{
        {"some, one in other case, one absent", 6, {"k1", "K3", "zz", "k4"}, 3, "k3", "k2"},
        {"the current one stays current", 6, {"k0", "k5"}, 2, "k3", "k3"},
        {"the first item current and gone", 6, {"k0"}, 1, "k0", "k1"},
        {"nothing held", 6, {"a", "b"}, 0, "k2", "k2"},
        {"all", 3, {"k0", "k1", "k2"}, 3, "k1", ""},
        {"more than one batch", 0, many, int(many.size()), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own store file, named after the case.
        const std::string name = std::string(c.name) + ".qdb";
        std::vector<std::string> expected;
        int deletes = 0;
        {
            TQDB db;
            open(db, name);
            for (int i = 0; i < c.items; ++i)
                db.AddItem("content", "k" + std::to_string(i));
            // This loop runs only for the batch case: 40000 keys, of which the even half are
            // removed.
            for (int i = 0; c.items == 0 && i < 40000; ++i)
                db.AddItem("c", "key number " + std::to_string(100000 + i) + std::string(60, '-'));
            // The handler is set after the adds, so only RemoveKeys is counted. One call fires at
            // most one OnDeleted, however many keys it removes, and none when nothing matched.
            db.OnDeleted = [&](TQDB&) { ++deletes; };
            if (!c.current.empty())
                ASSERT_TRUE(db.LocateKey(c.current));
            const int before = db.ItemCount();
            EXPECT_EQ(db.RemoveKeys(c.remove), c.removed);
            EXPECT_EQ(db.ItemCount(), before - c.removed);
            EXPECT_EQ(deletes, c.removed > 0 ? 1 : 0);
            if (!c.current.empty())
                EXPECT_EQ(db.CurrentKey(), c.currentAfter);
            // The keys are taken while the store is still open, before any close could fold the
            // removals in.
            expected = keys(db);
            // Killed here: no fold, only the committed records.
            const std::string bytes = readFile(path(name));
            // Copying the file before db closes freezes the bytes a killed process would leave
            // behind. The close that follows then cannot affect what is checked.
            writeFile(path("copy.qdb"), bytes);
        }
        TQDB again;
        again.SetReadOnly(true);
        // The copy is opened read-only, and replaying its committed removal records must give the
        // same keys.
        open(again, "copy.qdb");
        EXPECT_EQ(keys(again), expected);
        // For the batch case this is 40000 − 20000 = 20000 items.
        EXPECT_EQ(again.ItemCount(), (c.items == 0 ? 40000 : c.items) - c.removed);
    }
}

// The keys are added in the order d, b, a, e, c. Testing AtStart or AtEnd before each move visits
// every item exactly once, in sorted order either way.
TEST_F(OpsTest, NavigationLoopsVisitEveryItemOnce) {
    TQDB db;
    open(db);
    fill(db, {"d", "b", "a", "e", "c"});
    std::vector<std::string> backward, forward;
    db.MoveLast();
    for (;;) {
        backward.push_back(db.CurrentKey());
        if (db.AtStart())
            break;
        db.MovePrior();
    }
    db.MoveFirst();
    for (;;) {
        forward.push_back(db.CurrentKey());
        if (db.AtEnd())
            break;
        db.MoveNext();
    }
    EXPECT_EQ(backward, (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(forward, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // At the ends the moves stay put.
    db.MoveNext();
    EXPECT_EQ(db.CurrentKey(), "e");
    EXPECT_TRUE(db.AtEnd());
    db.MoveFirst();
    db.MovePrior();
    EXPECT_EQ(db.CurrentKey(), "a");
    EXPECT_TRUE(db.AtStart());
}

// With one item, the last item is also the first, so both flags hold.
TEST_F(OpsTest, SingleItemIsBothStartAndEnd) {
    TQDB db;
    open(db);
    fill(db, {"only"});
    db.MoveLast();
    EXPECT_TRUE(db.AtStart());
    EXPECT_TRUE(db.AtEnd());
}

// On an empty store, MoveNext and MovePrior do nothing silently, and a failed lookup returns
// false. MoveFirst, MoveLast, size queries and replacement throw EQDBNoData.
TEST_F(OpsTest, EmptyStoreBehaviour) {
    TQDB db;
    open(db);
    db.MoveNext();
    db.MovePrior();
    EXPECT_FALSE(db.AtStart());
    EXPECT_FALSE(db.AtEnd());
    EXPECT_FALSE(db.LocateKey("x"));
    EXPECT_THROW(db.MoveFirst(), qdb::EQDBNoData);
    EXPECT_THROW(db.MoveLast(), qdb::EQDBNoData);
    EXPECT_THROW(db.CurrentItemSize(), qdb::EQDBNoData);
    EXPECT_THROW(db.ReplaceItem("x"), qdb::EQDBNoData);
    EXPECT_TRUE(keys(db).empty());
}

// Each case starts from a fresh object and a deleted file, runs prepare and then act, and compares
// the exact message text. Several messages include the file name.
TEST_F(OpsTest, ErrorMessages) {
    const std::string name = path("s.qdb");
    struct Case {
        const char* what;
        std::function<void(TQDB&)> prepare, act;
        std::string message;
    };
    const auto none = [](TQDB&) {};
    const auto opened = [&](TQDB& db) { db.SetFileName(name); };
    // An item is written before the switch to read-only, so there is a current item, and the
    // read-only check is what makes the later writes fail.
    const auto readOnly = [&](TQDB& db) {
        db.SetFileName(name);
        db.AddItem("x", "k");
        db.SetReadOnly(true);
    };
    const std::vector<Case> cases = {
        {"add without file", none, [](TQDB& db) { db.AddItem("x", "k"); },
         "Illegal operation - no file assigned"},
        {"read without file", none, [](TQDB& db) { read(db); },
         "Illegal operation - no file assigned"},
        {"flush without file", none, [](TQDB& db) { db.FlushIndex(); },
         "Illegal operation - no file assigned"},
        {"pack without file", none, [](TQDB& db) { db.PackStore(); },
         "Illegal operation - no file assigned"},
        {"empty read", opened, [](TQDB& db) { read(db); }, "File " + name + " is empty"},
        {"empty move", opened, [](TQDB& db) { db.MoveFirst(); }, "File " + name + " is empty"},
        {"add read-only", readOnly, [](TQDB& db) { db.AddItem("y", "k2"); },
         name + " is marked as read-only"},
        {"replace read-only", readOnly, [](TQDB& db) { db.ReplaceItem("y"); },
         name + " is marked as read-only"},
        {"remove read-only", readOnly, [](TQDB& db) { db.RemoveItem(); },
         name + " is marked as read-only"},
        {"pack read-only", readOnly, [](TQDB& db) { db.PackStore(); },
         name + " is marked as read-only"},
        {"compress read-only", readOnly, [](TQDB& db) { db.CompressAll(); },
         name + " is marked as read-only"},
        {"duplicate", opened,
         [](TQDB& db) {
             db.AddItem("x", "k");
             db.AddItem("y", "K");
         },
         "Duplicate keys are not allowed"},
        {"hidden key", opened,
         [](TQDB& db) {
             std::string s;
             db.ReadHiddenItem("nope", s);
         },
         "The key 'nope' does not exist"},
        {"entry out of bounds", opened, [](TQDB& db) { db.MainEntry(0); },
         "The list index is out of bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first means the "opened" cases create a new, empty store.
        std::filesystem::remove(name);
        TQDB db;
        c.prepare(db);
        try {
            c.act(db);
            ADD_FAILURE() << "no error";
        } catch (const qdb::EQDBError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// The exception type each failure throws, and how the types are related.
TEST_F(OpsTest, ErrorClasses) {
    TQDB db;
    EXPECT_THROW(db.AddItem("x", "k"), qdb::EQDBNoFile);
    open(db);
    EXPECT_THROW(read(db), qdb::EQDBNoData);
    std::string s;
    EXPECT_THROW(db.ReadHiddenItem("x", s), qdb::EQDBBadKey);
    db.AddItem("x", "k");
    db.SetReadOnly(true);
    EXPECT_THROW(db.AddItem("x", "j"), qdb::EQDBReadOnly);
    // The family shares one base; the index errors share theirs.
    static_assert(std::is_base_of_v<qdb::EQDBIndexError, qdb::EQDBNoFile>);
    static_assert(std::is_base_of_v<qdb::EQDBIndexError, qdb::EQDBOutOfBounds>);
    static_assert(std::is_base_of_v<qdb::EQDBIndexError, qdb::EQDBNoData>);
    static_assert(std::is_base_of_v<qdb::EQDBIndexError, qdb::EQDBReadOnly>);
    static_assert(std::is_base_of_v<qdb::EQDBError, qdb::EQDBListError>);
    static_assert(std::is_base_of_v<qdb::EQDBError, qdb::EQDBNoCompress>);
    // EQDBFileError does not derive from EQDBIndexError, so a handler for index errors does not
    // catch file errors.
    static_assert(!std::is_base_of_v<qdb::EQDBIndexError, qdb::EQDBFileError>);
}

// With warning handlers set, these conditions call the handlers instead of throwing.
TEST_F(OpsTest, WarningHandlersReplaceTheErrors) {
    TQDB db;
    open(db);
    int noData = 0, readOnly = 0;
    db.WarnNoData = [&](TQDB&) { ++noData; };
    db.WarnReadOnly = [&](TQDB&) { ++readOnly; };
    std::string out = "old";
    db.ReadItem(out);
    EXPECT_EQ(out, "");
    db.MoveFirst();
    EXPECT_EQ(db.CurrentItemSize(), 0);
    // Three warnings: the empty read, which also clears "old" to an empty string; MoveFirst; and
    // the size query, which returns 0.
    EXPECT_EQ(noData, 3);
    db.SetReadOnly(true);
    db.AddItem("x", "k");
    // The read-only add calls the handler once and adds nothing.
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(db.ItemCount(), 0);
}

TEST_F(OpsTest, NotificationsFireInOrder) {
    TQDB db;
    std::vector<std::string> events;
    const auto log = [&](const char* name) {
        // Each handler copies its own label and shares the events vector by reference, so events
        // are recorded in firing order.
        return [&events, name](TQDB&) { events.push_back(name); };
    };
    db.OnAdded = log("added");
    db.OnChanged = log("changed");
    db.OnDeleted = log("deleted");
    db.OnFound = log("found");
    db.OnNavigate = log("navigate");
    db.OnFileAssigned = log("assigned");
    db.BeforeDelete = log("before");
    db.AfterDelete = log("after");
    open(db);
    db.AddItem("1", "a");
    db.ReplaceItem("2");
    db.LocateKey("a");
    db.LocateKey("zz");
    db.MoveNext();
    db.RemoveItem();
    db.SetFileName("");
    // A store gets an "assigned" event both when it opens and when it closes. Only one of the two
    // lookups succeeds, so "found" appears once. The removal is bracketed by "before" and "after".
    EXPECT_EQ(events, (std::vector<std::string>{"assigned", "added", "navigate", "changed",
                                                "navigate", "found", "navigate", "before",
                                                "deleted", "after", "assigned"}));
}

// BeginUpdate calls nest. Navigation events are held back until the outermost EndUpdate, which
// fires a single navigate, however many moves came before.
TEST_F(OpsTest, UpdateBracketHoldsBackNavigation) {
    TQDB db;
    open(db);
    int navigated = 0;
    db.OnNavigate = [&](TQDB&) { ++navigated; };
    db.BeginUpdate();
    db.BeginUpdate();
    db.AddItem("1", "a");
    db.AddItem("2", "b");
    db.LocateKey("a");
    db.MoveLast();
    db.MoveFirst();
    db.EndUpdate();
    // Ending the inner bracket releases nothing, because one level is still open.
    EXPECT_EQ(navigated, 0);
    db.EndUpdate();
    EXPECT_EQ(navigated, 1);
    db.MoveNext();
    // After the bracket closes, each move fires its own event again.
    EXPECT_EQ(navigated, 2);
}

// The working directory is changed to dir_ so that a relative name lands there. It is restored
// before the final check.
TEST_F(OpsTest, RelativeNamesWithoutExpansion) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    {
        TQDB db;
        db.SetExpandedFileNames(false);
        db.SetFileName("rel");
        // With expansion off, the name stays relative and ".QDB" is appended because the name has
        // no extension.
        EXPECT_EQ(db.FileName(), "rel.QDB");
        db.AddItem("x", "k");
        db.SaveStore();
        db.SetExpandedFileNames(true);
        db.SetFileName("rel.QDB");
        // With expansion on, the same file is reported with its full path, resolved against the
        // current directory.
        EXPECT_EQ(db.FileName(), dir_ + "/rel.QDB");
        EXPECT_EQ(db.ItemCount(), 1);
    }
    std::filesystem::current_path(cwd);
    // Only the store file remains: no work files are left in the directory.
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"rel.QDB"});
}

// The store creates no work files, makes its file with mode 0600, and locks it against other
// writers.
TEST_F(OpsTest, NoWorkFilesAndOneWriterAtATime) {
    TQDB db;
    open(db);
    EXPECT_TRUE(tempFiles().empty());
    struct stat st {};
    ASSERT_EQ(::stat(path("s.qdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    db.AddItem("x", "k");
    db.FlushIndex();
    // The writer holds the store file locked: a second store reads it but cannot write it.
    const int fd = ::open(path("s.qdb").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock locks belong to each open file description, so this separate open conflicts with the
    // writer even within the same process.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    {
        TQDB other;
        open(other);
        ASSERT_TRUE(other.LocateKey("k"));
        EXPECT_EQ(read(other), "x");
        try {
            other.AddItem("y", "j");
            ADD_FAILURE() << "a second writer";
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(e.what(),
                      "The file " + path("s.qdb") + " seems to be in use by another program");
        }
        // The refused add leaves the second store's view unchanged.
        EXPECT_EQ(other.ItemCount(), 1);
    }
    // The first writer keeps writing after the second one was refused.
    db.AddItem("z", "i");
    db.SetFileName("");
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_TRUE(filesIn(dir_) == std::vector<std::string>{"s.qdb"});
    open(db);
    EXPECT_EQ(keys(db), (std::vector<std::string>{"i", "k"}));
}

// When no temporary name is free, packing and saving under another name fail with a clear error
// and leave the store usable.
TEST_F(OpsTest, NoTemporaryNameLeft) {
    TQDB db;
    open(db);
    db.AddItem("x", "k");
    // Every name the output of packing or of saving under another name could take is taken.
    for (unsigned n = 0; n < 0x10000; ++n) {
        char name[16];
        // %X gives upper-case hex with no padding, so the names run from QDD0.tmp to QDDFFFF.tmp,
        // 65536 in all.
        std::snprintf(name, sizeof name, "QDD%X.tmp", n);
        // O_EXCL leaves any existing file alone. Each new file is closed at once, so it is an
        // unlocked leftover.
        const int fd = ::open(path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    for (const auto& act : std::vector<std::function<void()>>{
             [&] { db.PackStore(); }, [&] { db.SaveStoreAs(path("other.qdb")); }}) {
        try {
            act();
            ADD_FAILURE() << "no error";
        } catch (const qdb::EQDBIndexError& e) {
            EXPECT_STREQ(e.what(), "Could not create a necessary temporary file");
        }
    }
    // After the failed SaveStoreAs, the store still names its original file.
    EXPECT_EQ(db.FileName(), path("s.qdb"));
    // Freeing the names by removing everything except the store lets the retry succeed.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename() != "s.qdb")
            std::filesystem::remove(e.path());
    db.PackStore();
    // After the pack, the current item still reads back.
    EXPECT_EQ(read(db), "x");
}

TEST_F(OpsTest, OpeningRemovesWhatKilledRunsLeftAndNothingInUse) {
    // Outputs of a killed rebuild beside the store, work files of an earlier version in the
    // temporary folder: gone at the next start, unless a live process holds them.
    const auto make = [](const std::string& file) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0) << file;
        return fd;
    };
    ::close(make(path("QDD1A2B.tmp")));
    // This file is held with an exclusive lock, like a live process's output, so it must survive.
    const int liveOutput = make(path("QDD3C4D.tmp"));
    ASSERT_EQ(::flock(liveOutput, LOCK_EX), 0);
    ::close(make(tmp_ + "/QDB00AB.tmp"));
    ::close(make(tmp_ + "/QIX00AB.tmp"));
    const int liveWork = make(tmp_ + "/QDB00CD.tmp");
    ASSERT_EQ(::flock(liveWork, LOCK_EX), 0);
    ::close(make(tmp_ + "/QIX00CD.tmp"));
    ::close(make(path("notes.tmp")));
    TQDB db;
    open(db);
    EXPECT_EQ(filesIn(dir_), (std::vector<std::string>{"QDD3C4D.tmp", "notes.tmp", "s.qdb"}));
    // QIX00CD.tmp has no lock of its own, but it stays beside the locked QDB00CD.tmp with the same
    // suffix.
    EXPECT_EQ(tempFiles(), (std::vector<std::string>{"QDB00CD.tmp", "QIX00CD.tmp"}));
    ::close(liveOutput);
    ::close(liveWork);
}

// SaveStore does nothing when there is no change. SaveStoreAs always writes, and from then on the
// store uses the new file.
TEST_F(OpsTest, SaveStoreOnlyWhenModifiedSaveStoreAsAlways) {
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem("x", "k");
    db.SaveStore();
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(name.c_str(), &a), 0);
    db.SaveStore();
    ASSERT_EQ(::stat(name.c_str(), &b), 0);
    // The inode and the nanosecond modification time are the same, so the second save wrote
    // nothing.
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
    EXPECT_FALSE(db.Modified());
    db.SaveStoreAs(path("copy"));
    // ".QDB" is appended because "copy" has no extension.
    EXPECT_EQ(db.FileName(), path("copy.QDB"));
    // The copy is byte for byte the saved store.
    EXPECT_EQ(readFile(path("copy.QDB")), readFile(name));
    db.AddItem("y", "j");
    db.SetFileName("");
    // From then on the store belongs to the new file.
    TQDB first, second;
    first.SetFileName(name);
    second.SetFileName(path("copy.QDB"));
    // The later add of "j" went only to the copy: one item in the original, two in the copy.
    EXPECT_EQ(first.ItemCount(), 1);
    EXPECT_EQ(second.ItemCount(), 2);
}

// With SaveOnClose off, the reopened store has the flushed "a" but not the later "b".
TEST_F(OpsTest, SaveOnCloseOffKeepsTheLastWrittenIndex) {
    {
        TQDB db;
        db.SetSaveOnClose(false);
        open(db);
        db.AddItem("1", "a");
        db.FlushIndex();
        db.AddItem("2", "b");
    }
    TQDB db;
    open(db);
    EXPECT_EQ(keys(db), std::vector<std::string>{"a"});
}

TEST_F(OpsTest, SaveOnCloseOffDropsWhatWasNeverCommitted) {
    // Closing without saving keeps what the last FlushIndex committed, nothing after it.
    {
        TQDB db;
        open(db);
        db.SetSaveOnClose(false);
        db.AddItem("the flushed content", "a");
        db.FlushIndex();
        ASSERT_TRUE(db.LocateKey("a"));
        db.ReplaceItem("short"); // never committed
        EXPECT_EQ(read(db), "short");
    }
    {
        TQDB db;
        open(db);
        ASSERT_TRUE(db.LocateKey("a"));
        EXPECT_EQ(read(db), "the flushed content");
        db.SetSaveOnClose(false);
        db.AddItem("more", "0");
        db.AddItem("less", "1");
        db.FlushIndex();
        // The current item is "1", the last one added, so this removes it.
        db.RemoveItem();
        db.PackStore(); // writes the store file as it stands, "1" removed
        db.AddItem("never committed", "2");
    }
    TQDB db;
    open(db);
    // "0" survives through the pack. "2" was added after the pack and never committed.
    EXPECT_EQ(keys(db), (std::vector<std::string>{"0", "a"}));
    ASSERT_TRUE(db.LocateKey("a"));
    EXPECT_EQ(read(db), "the flushed content");
}

// A file without write permission opens read-only. Every write is refused, flush and save become
// no-ops, and the file keeps its inode, time stamp and bytes.
TEST_F(OpsTest, ReadOnlyAttributeOpensReadOnlyAndNeverRebuilds) {
    const std::string name = path("s.qdb");
    {
        TQDB db;
        open(db);
        db.AddItem("content", "k");
    }
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    const std::string bytes = readFile(name);
    {
        TQDB db;
        open(db);
        EXPECT_TRUE(db.ReadOnly());
        ASSERT_TRUE(db.LocateKey("k"));
        EXPECT_EQ(read(db), "content");
        EXPECT_THROW(db.AddItem("x", "y"), qdb::EQDBReadOnly);
        EXPECT_THROW(db.ReplaceItem("x"), qdb::EQDBReadOnly);
        EXPECT_THROW(db.RemoveItem(), qdb::EQDBReadOnly);
        EXPECT_THROW(db.SaveStoreAs(path("other")), qdb::EQDBReadOnly);
        EXPECT_EQ(db.FileName(), name);
        db.FlushIndex();
        // Both calls are expected to return quietly on a read-only store; the checks after the
        // block show they wrote nothing.
        db.SaveStore();
    }
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(readFile(name), bytes);
    EXPECT_TRUE(tempFiles().empty());
    // The refused SaveStoreAs created no file.
    EXPECT_FALSE(std::filesystem::exists(path("other.QDB")));
}

// When the store file is deleted under an open store, closing asks the guard with ok set to false.
// The store is then written to "1.s.qdb" instead of recreating the old name.
TEST_F(OpsTest, OverwriteGuardStoreFileDeleted) {
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem("x", "k");
    std::filesystem::remove(name);
    int asked = 0;
    db.BeforeOverWrite = [&](TQDB&, bool& ok) {
        ++asked;
        EXPECT_FALSE(ok);
    };
    db.SetFileName("");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(name));
    TQDB check;
    // The diverted file holds the one item that was added.
    check.SetFileName(path("1.s.qdb"));
    EXPECT_EQ(check.ItemCount(), 1);
}

// The replacement keeps the size and time stamp, so only the file identity shows the change.
// "1.s.qdb" is already taken, so the store goes to "1.1.s.qdb", and both other files stay as they
// were.
TEST_F(OpsTest, OverwriteGuardStoreFileReplacedByRename) {
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem("mine", "k");
    db.SaveStore();
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Another program replaces the file by rename, with the same size and time stamp.
    const std::string theirs = readFile(name);
    writeFile(path("other.tmp"), theirs);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("other.tmp").c_str(), times, 0), 0);
    ASSERT_EQ(::rename(path("other.tmp").c_str(), name.c_str()), 0);
    writeFile(path("1.s.qdb"), "someone else's");
    db.ReplaceItem("MINE");
    db.SetFileName("");
    EXPECT_EQ(readFile(name), theirs);
    EXPECT_EQ(readFile(path("1.s.qdb")), "someone else's");
    TQDB check;
    check.SetFileName(path("1.1.s.qdb"));
    ASSERT_TRUE(check.LocateKey("k"));
    EXPECT_EQ(read(check), "MINE");
}

// A guard that sets ok to true lets closing write over the replaced file, which then holds the
// store's one item.
TEST_F(OpsTest, OverwriteGuardCanBeOverruled) {
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem("mine", "k");
    writeFile(path("other.tmp"), "changed by someone");
    ASSERT_EQ(::rename(path("other.tmp").c_str(), name.c_str()), 0);
    db.BeforeOverWrite = [](TQDB&, bool& ok) { ok = true; };
    db.SetFileName("");
    TQDB check;
    check.SetFileName(name);
    EXPECT_EQ(check.ItemCount(), 1);
}

TEST_F(OpsTest, AFileWrittenInPlaceByAnotherProgramIsNotWrittenInto) {
    // Appending after bytes we did not write would mix two programs' files: refused.
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem("mine", "k");
    db.FlushIndex();
    {
        // These bytes are appended after the last flush, as another program writing in place would
        // do.
        std::ofstream out(name, std::ios::binary | std::ios::app);
        out << "theirs";
    }
    const std::string theirs = readFile(name);
    // Both an add and a removal are refused with a file error, and neither changes a byte of the
    // file.
    for (const auto& write : std::vector<std::function<void()>>{[&] { db.AddItem("more", "j"); },
                                                                [&] { db.RemoveItem(); }}) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(e.what(), "The file " + name + " seems to be in use by another program");
        }
        EXPECT_EQ(readFile(name), theirs);
    }
    // Only "k" remains, because both writes were refused.
    EXPECT_EQ(db.ItemCount(), 1);
    // Saving goes where the overwrite guard says.
    db.SaveStore();
    // The save diverts to "1.s.qdb" and leaves the mixed file untouched.
    EXPECT_EQ(db.FileName(), path("1.s.qdb"));
    EXPECT_EQ(readFile(name), theirs);
    db.SetFileName("");
    open(db);
    EXPECT_EQ(db.ItemCount(), 1); // bytes after the last commit are no records of the store
    db.SetFileName(path("1.s.qdb"));
    ASSERT_TRUE(db.LocateKey("k"));
    EXPECT_EQ(read(db), "mine");
}

// Writing to a name the caller gave explicitly overwrites "t.qdb" without asking the guard, and
// creates no "1.t.qdb".
TEST_F(OpsTest, SaveStoreAsSkipsTheGuard) {
    TQDB db;
    open(db);
    db.AddItem("x", "k");
    writeFile(path("t.qdb"), "old");
    int asked = 0;
    db.BeforeOverWrite = [&](TQDB&, bool&) { ++asked; };
    db.SaveStoreAs(path("t.qdb"));
    EXPECT_EQ(asked, 0);
    db.SetFileName("");
    EXPECT_FALSE(std::filesystem::exists(path("1.t.qdb")));
}

// Writing past the given size fails as on a full disk, while the object lives.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored, so a write past the soft limit fails with EFBIG instead of ending the
    // process. Only the current limit is lowered, and the maximum stays as it was.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit and the old signal handler are both restored, so later tests write normally.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    // The limits in force before the constructor ran, restored by the destructor.
    struct rlimit old_ {};
    // The SIGXFSZ handler in place before the constructor, restored by the destructor.
    void (*handler_)(int) = nullptr;
};

// A save that runs out of space leaves the saved bytes intact and leaves no partial file. The
// store stays modified, so the same call can be retried.
TEST_F(OpsTest, FailedSaveKeepsTheSavedFileAndCanBeRetried) {
    const std::string name = path("s.qdb");
    TQDB db;
    open(db);
    db.AddItem(std::string(200000, 'x'), "big");
    db.SaveStore();
    const std::string saved = readFile(name);
    db.AddItem("y", "small");
    {
        // The file already holds about 200000 bytes, far more than the 100000 allowed, so any
        // further write fails.
        FileSizeLimit limit(100000);
        try {
            db.SaveStore();
            ADD_FAILURE() << "saved";
        } catch (const qdb::EQDBFileError& e) {
            EXPECT_EQ(e.what(), "The drive is full (" + name + ")");
        }
    }
    // What a reader of the layout sees is the saved store; the rest follows its index.
    EXPECT_EQ(readFile(name).substr(0, saved.size()), saved);
    EXPECT_EQ(filesIn(dir_), std::vector<std::string>{"s.qdb"}); // no partial output
    // The store is still modified, so the retry has something to save.
    EXPECT_TRUE(db.Modified());
    // A retry succeeds.
    db.SaveStore();
    TQDB check;
    check.SetFileName(name);
    EXPECT_TRUE(check.LocateKey("small"));
}

// A failed add or replace changes neither the index, the data length nor the file. The next write
// succeeds from the same point.
TEST_F(OpsTest, FailedAddLeavesIndexAndDataUnchanged) {
    TQDB db;
    open(db);
    db.AddItem("first", "a");
    const auto length = db.DataLength();
    const auto fileLength = readFile(path("s.qdb")).size();
    {
        // The file is already past 1000 bytes, so both 5000-byte writes fail.
        FileSizeLimit limit(1000);
        EXPECT_THROW(db.AddItem(std::string(5000, 'z'), "b"), qdb::EQDBFileError);
        ASSERT_TRUE(db.LocateKey("a"));
        EXPECT_THROW(db.ReplaceItem(std::string(5000, 'z')), qdb::EQDBFileError);
    }
    EXPECT_EQ(db.ItemCount(), 1);
    EXPECT_EQ(db.CurrentKey(), "a");
    EXPECT_EQ(db.DataLength(), length);
    EXPECT_EQ(readFile(path("s.qdb")).size(), fileLength);
    // The entry still records the 5 bytes of "first", not the failed replacement.
    EXPECT_EQ(db.MainEntry(0).Size, 5);
    db.SetCacheSize(0);
    EXPECT_EQ(read(db), "first");
    // Once the limit is lifted, the next add works as if the failures never happened.
    db.AddItem("second", "b");
    EXPECT_EQ(read(db), "second");
    db.SetFileName("");
    open(db);
    EXPECT_EQ(keys(db), (std::vector<std::string>{"a", "b"}));
}

// Deleting the whole directory makes the close fail. Setting ok to true stops the guard from
// diverting to another name, so the error reaches the caller and the store ends up closed anyway.
TEST_F(OpsTest, FailedCloseIsPassedOnAndLeavesTheStoreClosed) {
    TQDB db;
    open(db);
    db.AddItem("x", "k");
    std::filesystem::remove_all(dir_);
    db.BeforeOverWrite = [](TQDB&, bool& ok) { ok = true; };
    EXPECT_THROW(db.SetFileName(""), qdb::EQDBFileError);
    EXPECT_FALSE(db.FileAssigned());
    EXPECT_EQ(db.FileName(), "");
    EXPECT_TRUE(tempFiles().empty());
}

// Assigning the name that is already open does not reopen the file: there is no assigned event,
// and the unsaved state is kept.
TEST_F(OpsTest, ReassigningTheSameNameDoesNothing) {
    TQDB db;
    int assigned = 0;
    db.OnFileAssigned = [&](TQDB&) { ++assigned; };
    open(db);
    db.AddItem("x", "k");
    open(db);
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(db.ItemCount(), 1);
    EXPECT_TRUE(db.Modified());
}

TEST_F(OpsTest, HiddenItemsAreKeptReadableByKeyButNeverListed) {
    const std::string name = path("s.qdb");
    // The content "secretvisible" holds "secret" (6 bytes at offset 0) and "visible" (7 bytes at
    // offset 6). The fourth value is 1 for the entry Cfg, which is the hidden one in this test.
    writeFile(name, storeFile("secretvisible", indexSection({{"Cfg", 0, 6, 1}, {"v", 6, 7, 0}})));
    TQDB db;
    db.SetFileName(name);
    EXPECT_EQ(db.ItemCount(), 1);
    EXPECT_EQ(keys(db), std::vector<std::string>{"v"});
    EXPECT_EQ(db.HiddenKeys(), std::vector<std::string>{"Cfg"});
    // Normal lookup does not see hidden keys. ReadHiddenItem finds the key even when given in
    // lower case.
    EXPECT_FALSE(db.LocateKey("Cfg"));
    std::string out;
    db.ReadHiddenItem("cfg", out);
    EXPECT_EQ(out, "secret");
    // A main item may share a hidden item's key.
    db.AddItem("main", "Cfg");
    EXPECT_EQ(db.ItemCount(), 2);
}

// The hidden item QDBCaseSensitive makes keys case-sensitive only when its content is the single
// byte 1. The byte 0 and the two bytes "\1\1" both leave the store ignoring case.
TEST_F(OpsTest, CaseSensitiveStores) {
    struct Case {
        const char* what;
        std::string flagContent;
        bool sensitive;
    };
    const std::vector<Case> cases = {
        {"content 1", std::string(1, '\1'), true},
        {"content 0", std::string(1, '\0'), false},
        {"two bytes", std::string("\1\1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("cs.qdb");
        // The flag takes the first n bytes, so "lower" starts at n and "UPPER" at n + 5.
        const auto n = static_cast<std::int32_t>(c.flagContent.size());
        writeFile(name, storeFile(c.flagContent + "lowerUPPER",
                                  indexSection({{"QDBCaseSensitive", 0, n, 1},
                                                {"abc", n, 5, 0},
                                                {"ABC", n + 5, 5, 0}})));
        TQDB db;
        db.SetFileName(name);
        EXPECT_EQ(db.CaseSensitive(), c.sensitive);
        if (c.sensitive) {
            EXPECT_EQ(db.ItemCount(), 2);
            // In byte order "abc" is above "ABC", so the entries are already in descending order
            // for a case-sensitive store.
            EXPECT_FALSE(db.LoadedOutOfOrder());
            ASSERT_TRUE(db.LocateKey("abc"));
            EXPECT_EQ(read(db), "lower");
            ASSERT_TRUE(db.LocateKey("ABC"));
            EXPECT_EQ(read(db), "UPPER");
            EXPECT_FALSE(db.LocateKey("Abc"));
            db.AddItem("mixed", "Abc");
            // A case-sensitive store sorts by bytes: "ABC", then "Abc", then "abc".
            EXPECT_EQ(keys(db), (std::vector<std::string>{"ABC", "Abc", "abc"}));
        } else {
            // Equal keys ignoring case: the first in the file stays.
            EXPECT_EQ(db.ItemCount(), 1);
            // Ignoring case, the two keys are equal, which counts as out of order. The first one
            // in the file, "abc" with "lower", is kept under its stored spelling.
            EXPECT_TRUE(db.LoadedOutOfOrder());
            ASSERT_TRUE(db.LocateKey("ABC"));
            EXPECT_EQ(read(db), "lower");
        }
        db.SetFileName("");
        std::filesystem::remove(name);
    }
}

// The content "112233dup" gives "11" to a, "22" to b and "33" to c. "dup" belongs to A, a
// duplicate of a ignoring case, which is dropped.
TEST_F(OpsTest, MainEntriesOutOfOrderAreStillFound) {
    const std::string name = path("s.qdb");
    // Ascending instead of descending, with a duplicate: the first one stays.
    writeFile(
        name,
        storeFile("112233dup",
                  indexSection({{"a", 0, 2, 0}, {"c", 4, 2, 0}, {"b", 2, 2, 0}, {"A", 6, 3, 0}})));
    {
        TQDB db;
        db.SetFileName(name);
        EXPECT_TRUE(db.LoadedOutOfOrder());
        EXPECT_EQ(keys(db), (std::vector<std::string>{"a", "b", "c"}));
        for (const auto& [k, v] :
             std::map<std::string, std::string>{{"a", "11"}, {"b", "22"}, {"c", "33"}}) {
            ASSERT_TRUE(db.LocateKey(k)) << k;
            EXPECT_EQ(read(db), v);
        }
        // The add makes the store change, so the index is written back on close, this time in
        // order.
        db.AddItem("x", "bb");
    }
    // Written back in the right order.
    TQDB db;
    db.SetFileName(name);
    // After reopening, the index is no longer out of order and holds the new key.
    EXPECT_FALSE(db.LoadedOutOfOrder());
    EXPECT_EQ(keys(db), (std::vector<std::string>{"a", "b", "bb", "c"}));
}

// Two entries share the range [0,6), so a replace must not write into it.
TEST_F(OpsTest, SharedRangesAreNeverOverwrittenInPlace) {
    const std::string name = path("s.qdb");
    writeFile(name, storeFile("shared", indexSection({{"b", 0, 6, 0}, {"a", 0, 6, 0}})));
    TQDB db;
    db.SetFileName(name);
    // Every byte is covered by some entry, so there is no gap.
    EXPECT_EQ(db.GapBytes(), 0);
    ASSERT_TRUE(db.LocateKey("a"));
    db.ReplaceItem("mine");
    ASSERT_TRUE(db.LocateKey("b"));
    // "b" still reads the shared bytes after "a" was replaced.
    EXPECT_EQ(read(db), "shared");
    ASSERT_TRUE(db.LocateKey("a"));
    EXPECT_EQ(read(db), "mine");
    EXPECT_EQ(db.DataLength(), db.MainEntry(0).Offset + 4);
    // The shared range is still covered by "b", so it is not gap. Only the bytes between the 6 and
    // the appended 4 count.
    EXPECT_EQ(db.GapBytes(), db.DataLength() - 6 - 4);
}

TEST_F(OpsTest, GapBytesCountsOverlapsOnce) {
    const std::string name = path("s.qdb");
    // [0,4) and [2,6) overlap, [8,10) apart: covered 8 of 12 bytes.
    writeFile(name, storeFile("0123456789AB",
                              indexSection({{"c", 8, 2, 0}, {"b", 2, 4, 0}, {"a", 0, 4, 0}})));
    TQDB db;
    db.SetFileName(name);
    // The data length is the 12 bytes of the content.
    EXPECT_EQ(db.DataLength(), 12);
    // The 4 uncovered bytes are [6,8) and [10,12).
    EXPECT_EQ(db.GapBytes(), 4);
}

} // namespace
