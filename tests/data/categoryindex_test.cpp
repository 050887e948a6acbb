// The category index beside Details: after each kind of change of the store it lists what a
// fresh pass over the detail records finds, category by category, in the store's order.

#include "categoryindexcheck.h"
#include "data/datastores.h"
#include "model/detailrecord.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace scrapwell;
using scrapwell::test::freshPass;
using scrapwell::test::indexed;

namespace {

// Three category keys; kOld is used only by changes that bring in a category no History record
// has, and it holds a non-ASCII letter.
const QString kWork = QStringLiteral("000002000000Work");
const QString kHome = QStringLiteral("000003000000Home");
const QString kOld = QStringLiteral("000004000000Caf\u00e9");

// Serializes one Text detail record filed under category, as the byte string a store item holds;
// name lets a replacement differ from the record it replaces while keeping the category.
std::string recordIn(const QString& category, const char* name = "clip") {
    DetailRecord r;
    r.category = category;
    r.name = QString::fromLatin1(name);
    r.type = QStringLiteral("Text");
    return serializeDetailRecord(r).toStdString();
}

// Five clips in two categories, the index built unless asked not to.
struct History {
    // Opens the stores in a fresh temporary folder and adds five records with ascending keys, so
    // key order equals insertion order: Work holds the first, third and fifth, Home the second and
    // fourth. With build false the index stays unbuilt, for the tests that drive a pass step by
    // step.
    explicit History(bool build = true) {
        EXPECT_TRUE(stores.open(tmp.path()).ok);
        qdb::TQDB& d = stores.Details;
        d.AddItem(recordIn(kWork), "20260101100000100");
        d.AddItem(recordIn(kHome), "20260101110000100");
        d.AddItem(recordIn(kWork), "20260101120000100");
        d.AddItem(recordIn(kHome), "20260101130000100");
        d.AddItem(recordIn(kWork), "20260101140000100");
        if (build)
            stores.categoryIndex.build();
    }
    void locate(const char* key) { ASSERT_TRUE(stores.Details.LocateKey(key)); }

    QTemporaryDir tmp;
    DataStores stores;
};

// History as a fixture, with the index built, for the TEST_F cases.
class CategoryIndexTest : public ::testing::Test, protected History {};

// One named change of a History's Details store; run gets the History too, so it can make a record
// current through locate before replacing or removing it.
struct Change {
    const char* name;
    std::function<void(History&, qdb::TQDB&)> run;
};

// Built once and shared by both change tests, which give every change a fresh History.
const std::vector<Change>& detailChanges() {
    static const std::vector<Change> changes{
        {"a new clip",
         [](auto&, qdb::TQDB& d) { d.AddItem(recordIn(kHome), "20260102090000100"); }},
        {"a clip older than the others, in a new category",
         [](auto&, qdb::TQDB& d) { d.AddItem(recordIn(kOld), "20251231090000100"); }},
        {"a key that sorts between others",
         [](auto&, qdb::TQDB& d) { d.AddItem(recordIn(kWork), "20260101123000100"); }},
        {"a new name, same category",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101120000100");
             d.ReplaceItem(recordIn(kWork, "renamed"));
         }},
        {"moved to another category",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101120000100");
             d.ReplaceItem(recordIn(kHome));
         }},
        {"moved to the Trash",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101100000100");
             // The Trash key is filed like any other category: the index must move this key from
             // Work's list to the Trash key's list.
             d.ReplaceItem(recordIn(kTrashCategoryKey));
         }},
        {"a category's last clips moved out",
         [](auto& h, qdb::TQDB& d) {
             // Both Home records become Work, so Home has no clips left; freshPass then has no
             // Home entry, and the index must drop the category rather than list it with no keys.
             for (const char* key : {"20260101110000100", "20260101130000100"}) {
                 h.locate(key);
                 d.ReplaceItem(recordIn(kWork));
             }
         }},
        {"a category field of another code page",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101140000100");
             std::string record = recordIn(kWork);
             // Overwrites the record's first 16 bytes, as many as kWork has, with kOld's letters
             // where é is the single byte 0xE9 instead of its two UTF-8 bytes; the index must file
             // the record under whatever categoryOf returns, as freshPass does.
             record.replace(0, 16, "000004000000Caf\xe9");
             d.ReplaceItem(record);
         }},
        {"a record shorter than its Category field",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101140000100");
             // A six-byte record, shorter than the 16 bytes of a category key; the index must
             // still agree with freshPass on where it is filed.
             d.ReplaceItem("000002");
         }},
        {"one removed",
         [](auto& h, qdb::TQDB& d) {
             h.locate("20260101120000100");
             d.RemoveItem();
         }},
        {"a batch removed, with a key the store lacks",
         [](auto&, qdb::TQDB& d) {
             // The middle key is not in the store; the other two must still be removed, one from
             // Home and one from Work.
             d.RemoveKeys({"20260101110000100", "20990101000000100", "20260101140000100"});
         }},
        {"every clip removed",
         [](auto&, qdb::TQDB& d) {
             // Removing from the end until the store is empty must leave the index with no
             // categories, matching freshPass's empty map.
             d.MoveLast();
             while (d.ItemCount() > 0)
                 d.RemoveItem();
         }},
    };
    return changes;
}

// Each change on a built index must keep it built and equal to a fresh pass, without a rebuild.
TEST(CategoryIndex, FollowsEveryChangeOfDetails) {
    for (const Change& change : detailChanges()) {
        SCOPED_TRACE(change.name);
        History h;
        ASSERT_EQ(indexed(h.stores.categoryIndex), freshPass(h.stores.Details));
        change.run(h, h.stores.Details);
        EXPECT_TRUE(h.stores.categoryIndex.built());
        EXPECT_EQ(indexed(h.stores.categoryIndex), freshPass(h.stores.Details));
    }
}

// A pass in steps: every change made between two steps, before or after the place the pass
// has reached, is in the index the pass ends with.
TEST(CategoryIndex, APassInStepsEndsWithEveryChangeMadeOnTheWay) {
    for (const Change& change : detailChanges()) {
        // History holds five records, so reading 0 to 4 of them never finishes a pass and the
        // change always lands mid-pass; 0 covers a pass started but nothing read yet.
        for (const std::size_t readFirst : {0, 1, 2, 4}) {
            SCOPED_TRACE(std::string(change.name) +
                         ", records read first: " + std::to_string(readFirst));
            History h(false);
            ClipCategoryIndex& index = h.stores.categoryIndex;
            ASSERT_FALSE(index.buildSome(readFirst));
            ASSERT_TRUE(index.passing());
            change.run(h, h.stores.Details);
            int steps = 0;
            // buildSome returns true once the pass is done; at one record per step, the five
            // records plus the one a change may add finish well inside ten steps.
            while (!index.buildSome(1))
                ASSERT_LT(++steps, 10);
            EXPECT_FALSE(index.passing());
            EXPECT_EQ(indexed(index), freshPass(h.stores.Details));
        }
    }
}

TEST(CategoryIndex, APassReadsTheNewestClipsFirst) {
    History h(false);
    ClipCategoryIndex& index = h.stores.categoryIndex;
    // Three records read from the newest key backwards: ...140000100 (Work), ...130000100 (Home),
    // ...120000100 (Work); passedTo names the last key read, and each list still keeps its keys
    // oldest first.
    ASSERT_FALSE(index.buildSome(3));
    EXPECT_FALSE(index.built());
    EXPECT_EQ(index.passedTo(), "20260101120000100");
    EXPECT_EQ(index.clipsOf(kWork.toStdString()).keys(),
              (std::vector<std::string>{"20260101120000100", "20260101140000100"}));
    EXPECT_EQ(index.clipsOf(kHome.toStdString()).keys(),
              (std::vector<std::string>{"20260101130000100"}));
    // The rest in one go.
    index.build();
    EXPECT_TRUE(index.built());
    EXPECT_EQ(indexed(index), freshPass(h.stores.Details));
}

// The built index follows AddItem: Work's three keys plus the new one, the oldest at 0 and the
// new, largest key at 3; an unknown category gives an empty list.
TEST_F(CategoryIndexTest, ListsTheNewestClipLast) {
    stores.Details.AddItem(recordIn(kWork), "20260102090000100");
    const ClipKeyList& work = stores.categoryIndex.clipsOf(kWork.toStdString());
    ASSERT_EQ(work.size(), 4u);
    EXPECT_EQ(work.at(3), "20260102090000100");
    EXPECT_EQ(work.at(0), "20260101100000100");
    EXPECT_TRUE(stores.categoryIndex.clipsOf("000009000000None").empty());
}

// After the stores were reopened the index is not built, and only build makes it list the record
// another DataStores added while they were closed.
TEST_F(CategoryIndexTest, AnotherFileAssignedIsReadAgain) {
    stores.closeAll();
    {
        // The file changed while no store held it.
        DataStores other;
        ASSERT_TRUE(other.open(tmp.path()).ok);
        other.Details.AddItem(recordIn(kOld), "20260105100000100");
        other.closeAll();
    }
    ASSERT_TRUE(stores.open(tmp.path()).ok);
    EXPECT_FALSE(stores.categoryIndex.built());
    stores.categoryIndex.build();
    EXPECT_EQ(indexed(stores.categoryIndex), freshPass(stores.Details));
    // Looked up by kOld's UTF-8 bytes.
    EXPECT_EQ(stores.categoryIndex.clipsOf(kOld.toUtf8().toStdString()).size(), 1u);
}

// Removing most of a category repacks its keys; what is left stays in order.
TEST(ClipKeyListTest, KeepsTheOrderThroughManyRemovals) {
    ClipKeyList list;
    std::vector<std::string> expected;
    // Keys 20260101101000 to 20260101101199; every seventh, i = 0, 7, …, 196, is kept, 29 keys in
    // all.
    for (int i = 0; i < 200; ++i) {
        const std::string key = "2026010110" + std::to_string(1000 + i);
        list.insert(key);
        if (i % 7 == 0)
            expected.push_back(key);
    }
    // Inserting a key already present must not list it twice; expected holds it once.
    list.insert("2026010110" + std::to_string(1000)); // already there
    for (int i = 0; i < 200; ++i)
        if (i % 7 != 0)
            EXPECT_TRUE(list.erase("2026010110" + std::to_string(1000 + i)));
    // This is the key of i = 1, erased above, so a second erase reports false.
    EXPECT_FALSE(list.erase("20260101101001"));
    EXPECT_EQ(list.keys(), expected);
    // Keys compare as the store compares them: ignoring case.
    list.insert("ABC");
    // Inserted in upper case, found in lower case.
    EXPECT_TRUE(list.contains("abc"));
}

} // namespace
