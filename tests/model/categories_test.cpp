#include "model/categories.h"
#include "model/storecache.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace scrapwell {
namespace {

class RecordingListener : public CategoryRecordListener {
public:
    int exists = 0;
    int missing = 0;
    void categoryAlreadyExists() override { ++exists; }
    void categoryStoreMissing() override { ++missing; }
};

// A Categories store in a private folder, its work files there too.
class CategoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
        categories.SetFileName(QFile::encodeName(dir.filePath("categories.qdb")).toStdString());
    }
    void TearDown() override {
        categories.SetFileName("");
        if (oldTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
    }
    void addRaw(const QString& recordKey) {
        categories.AddItem(std::string(4, '\0'), recordKey.toUtf8().toStdString());
    }
    AddCategoryResult add(const QString& ownId, const QString& parentId, const QString& name,
                          bool report = true, const QString& purge = "N00000") {
        return AddCategoryRecord(categories, settings, ownId, parentId, name, purge, report,
                                 &listener);
    }

    QTemporaryDir dir;
    QByteArray oldTmp;
    qdb::TQDB categories;
    MemorySettingsBackend settings;
    RecordingListener listener;
};

TEST_F(CategoriesTest, FirstAllocationAndTheTrashLeaveMaxSeqRight) {
    const AddCategoryResult trash = add("999999", "000000", "Trash", false);
    EXPECT_EQ(trash.categoryKey, "999999000000Trash");
    EXPECT_FALSE(settings.contains("MaxSeq"));

    const AddCategoryResult first = add("000000", "000000", "Scrapwell", false);
    EXPECT_TRUE(first.stored);
    EXPECT_EQ(first.categoryKey, "000001000000Scrapwell");
    EXPECT_EQ(settings.readString("MaxSeq"), "000001");
    EXPECT_EQ(categoryRecordKeys(categories),
              (QStringList{"N00000000001000000Scrapwell", "N00000999999000000Trash"}));
    std::string content;
    ASSERT_TRUE(categories.LocateKey("N00000000001000000Scrapwell"));
    categories.ReadItem(content);
    EXPECT_EQ(content.size(), 4u);
}

TEST_F(CategoriesTest, GivenOwnIdLeavesMaxSeqAndTheNextAllocationFollowsIt) {
    settings.writeString("MaxSeq", "000010");
    EXPECT_EQ(add("000002", "000000", "Renamed").categoryKey, "000002000000Renamed");
    EXPECT_EQ(settings.readString("MaxSeq"), "000010");
    EXPECT_EQ(add("0", "000002", "New").categoryKey, "000011000002New");
    EXPECT_EQ(settings.readString("MaxSeq"), "000011");
    // An upgrade leaves a plain number.
    settings.writeString("MaxSeq", "20");
    EXPECT_EQ(add("", "000000", "Next").categoryKey, "000021000000Next");
}

TEST_F(CategoriesTest, AllocationNeverReusesAnIdInUse) {
    // "MaxSeq" lost or garbled while the records remain.
    addRaw("N00000000007000000Seven");
    addRaw("N00000999999000000Trash");
    for (const char* maxSeq : {"", "junk", "000003"}) {
        SCOPED_TRACE(maxSeq);
        settings.writeString("MaxSeq", maxSeq);
        const QString key = add("000000", "000000", QString("N") + maxSeq).categoryKey;
        EXPECT_TRUE(key.startsWith("000008")) << key.toStdString();
        categories.LocateKey(("N00000" + key).toStdString());
        categories.RemoveItem();
    }
}

TEST_F(CategoriesTest, NoIdLeftIsAnErrorAndStoresNothing) {
    addRaw("N00000999998000000Last");
    EXPECT_THROW(add("000000", "000000", "More"), CategoryIdsExhausted);
    EXPECT_EQ(categories.ItemCount(), 1);
    settings.writeString("MaxSeq", "999998");
    categories.LocateKey("N00000999998000000Last");
    categories.RemoveItem();
    EXPECT_THROW(add("000000", "000000", "More"), CategoryIdsExhausted);
}

TEST_F(CategoriesTest, DuplicateGetsANumberAndIsReportedOnce) {
    addRaw("N00000000005000000Work");
    const AddCategoryResult second = add("000005", "000000", "Work");
    EXPECT_EQ(second.categoryKey, "000005000000Work2");
    EXPECT_TRUE(second.stored);
    EXPECT_EQ(listener.exists, 1);

    // "Work" and "Work2" taken, "Work1" free: "Work2" is taken too, so the rule applies to it.
    const AddCategoryResult third = add("000005", "000000", "Work");
    EXPECT_EQ(third.categoryKey, "000005000000Work22");
    EXPECT_EQ(listener.exists, 2);

    // Case does not make a different key; without report nothing is shown.
    const AddCategoryResult lower = add("000005", "000000", "work", false);
    EXPECT_EQ(lower.categoryKey, "000005000000work222");
    EXPECT_EQ(listener.exists, 2);
    EXPECT_EQ(categories.ItemCount(), 4);
}

TEST_F(CategoriesTest, DuplicateSearchSkipsTakenNumbersUnderOtherPurgeCodes) {
    addRaw("N00000000005000000Work");
    addRaw("D00030000005000000Work1"); // "Work1" exists with another purge code
    EXPECT_EQ(add("000005", "000000", "Work").categoryKey, "000005000000Work3");
}

TEST_F(CategoriesTest, NamesAreKeptWithinTheLimitAlsoWithANumber) {
    const QString long40(40, QLatin1Char('x'));
    const AddCategoryResult first = add("000001", "000000", long40);
    EXPECT_EQ(first.categoryKey, "000001000000" + QString(38, QLatin1Char('x')));
    const AddCategoryResult dup = add("000001", "000000", long40);
    EXPECT_EQ(dup.categoryKey, "000001000000" + QString(37, QLatin1Char('x')) + "2");
    const QString umlauts(30, QChar(0x00FC)); // 60 bytes
    const AddCategoryResult wide = add("000002", "000000", umlauts);
    EXPECT_EQ(wide.categoryKey, "000002000000" + QString(19, QChar(0x00FC)));
    EXPECT_TRUE(CategoryExists(categories, wide.categoryKey));
}

TEST_F(CategoriesTest, MissingStoreFileIsReportedAndNothingStored) {
    categories.SetFileName("");
    settings.writeString("MaxSeq", "000004");
    const AddCategoryResult result = add("000000", "000000", "Lost");
    EXPECT_EQ(result.categoryKey, "000005000000Lost");
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(listener.missing, 1);
    EXPECT_EQ(listener.exists, 0);
}

TEST_F(CategoriesTest, EmptyNameStoresNothing) {
    const AddCategoryResult result = add("000003", "000000", "");
    EXPECT_EQ(result.categoryKey, "000003000000");
    EXPECT_FALSE(result.stored);
    EXPECT_EQ(categories.ItemCount(), 0);
}

TEST_F(CategoriesTest, OtherStoreErrorsArePassedOn) {
    categories.SetReadOnly(true);
    EXPECT_THROW(add("000003", "000000", "Work"), qdb::EQDBReadOnly);
    EXPECT_EQ(listener.missing, 0);
}

TEST_F(CategoriesTest, PurgeCodeOfAndCategoryExists) {
    addRaw("N00000000001000000Home");
    addRaw("D00030000002000001Mail");
    addRaw("L00010000002000001Mail"); // a stray second record: the first one counts
    addRaw(QString::fromUtf8("N00000000003000000Grüße"));
    struct Case {
        QString key;
        QString purge;
        bool exists;
    };
    const std::vector<Case> cases{
        {"000001000000Home", "N00000", true},
        {"000002000001Mail", "D00030", true},
        {QString::fromUtf8("000003000000Grüße"), "N00000", true},
        {"000001000000home", "N00000", false}, // exact comparison
        {"000009000000None", "N00000", false},
        {"000000000000Scrapwell", "N00000", false},
        {"", "N00000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(PurgeCodeOf(categories, c.key), c.purge);
        EXPECT_EQ(CategoryExists(categories, c.key), c.exists);
    }
}

TEST_F(CategoriesTest, RebuildOnAFreshStoreCreatesTrashAndTheDefaultCategory) {
    const BuiltCategoryTree built = rebuildCategoryTree(categories, settings, "", &listener);
    EXPECT_EQ(categoryRecordKeys(categories),
              (QStringList{"N00000000001000000Scrapwell", "N00000999999000000Trash"}));
    EXPECT_EQ(settings.readString("MaxSeq"), "000001");
    EXPECT_EQ(settings.readString("DefCat"), "000001000000Scrapwell");
    EXPECT_EQ(built.defaultCategoryKey, "000001000000Scrapwell");
    ASSERT_EQ(built.tree.items.size(), 1u);
    const CategoryNode& root = built.tree.items.front();
    EXPECT_EQ(root.key(), kRootCategoryKey);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].key(), "000001000000Scrapwell");
    EXPECT_EQ(root.children[0].icon, kIconDefaultCategory);
    EXPECT_EQ(root.children[1].key(), kTrashCategoryKey);
    EXPECT_EQ(root.children[1].icon, kIconTrash);

    // Again with the default known: nothing is added or written.
    settings.clearWrites();
    const BuiltCategoryTree again =
        rebuildCategoryTree(categories, settings, "000001000000Scrapwell", &listener);
    EXPECT_EQ(categories.ItemCount(), 2);
    EXPECT_TRUE(settings.writes().isEmpty());
    EXPECT_EQ(again.tree, built.tree);
}

TEST_F(CategoriesTest, RebuildKeepsAnExistingTrashUnderAnotherPurgeCode) {
    addRaw("D00005999999000000Trash");
    addRaw("N00000000004000000Work");
    rebuildCategoryTree(categories, settings, "000004000000Work", &listener);
    EXPECT_EQ(categoryRecordKeys(categories),
              (QStringList{"D00005999999000000Trash", "N00000000004000000Work"}));
}

TEST_F(CategoriesTest, CacheTuningAdapterMovesTheStoreCache) {
    categories.SetCacheSize(65536);
    TQDBCache cache(categories);
    CacheTunable* stores[] = {&cache};
    tuneStoreCaches(100, stores); // no requests yet: frequency 0 < 100
    EXPECT_EQ(categories.CacheSize(), 66560);
    tuneStoreCaches(0, stores);
    EXPECT_EQ(categories.CacheSize(), 65536);
}

TEST_F(CategoriesTest, CacheTuningKeepsTheCachedContentsAndTheirHitRate) {
    categories.SetCacheSize(65536);
    addRaw("N00000000004000000Work"); // offered: one request
    std::string content;
    categories.ReadItem(content); // a hit
    ASSERT_EQ(categories.CacheFrequency(), 50);
    TQDBCache cache(categories);
    CacheTunable* stores[] = {&cache};
    for (int tick = 0; tick < 3; ++tick)
        tuneStoreCaches(100, stores);
    EXPECT_EQ(categories.CacheSize(), 65536 + 3 * 1024);
    EXPECT_EQ(categories.CacheCount(), 1u);
    EXPECT_EQ(categories.CacheFrequency(), 50);
    categories.ReadItem(content);
    EXPECT_EQ(categories.CacheHits(), 2u);
}

} // namespace
} // namespace scrapwell
