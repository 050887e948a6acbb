/*
 * Tests the start-up conversion of old-era data folders by `UpgradeDataFiles`. The fixture writes
 * three old stores: categories keyed by bare names, detail records whose category is a bare name,
 * and rules whose target category sits at a fixed offset. It runs the upgrade and checks the
 * converted keys, the rewritten categories and dates, the `.bak` copies and the `MaxSeq` setting.
 * A second run must change nothing. Other tests give current, empty, missing or damaged category
 * stores and expect no file or setting to change; a damaged store either throws or is named in
 * `damaged`. `writeCurrentDataFolder` builds the current form through `DataStores` and the
 * category functions rather than by hand.
 */
#include "data/storemaintenance.h"
#include "datatestutil.h"
#include "model/categories.h"
#include "model/detailrecord.h"
#include "model/textfield.h"
#include "settings/settingsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

// Only category and name vary; size, date, window, type and url are fixed so the conversion test
// can check that they survive unchanged.
std::string detail(const QString& category, const QString& name) {
    DetailRecord r{category, name, "12", "01/02/2003 04:05:06", "Editor", "Text", "http://x"};
    return serializeDetailRecord(r).toStdString();
}

// A 566-byte rule record of the old era with its target category at 515.
std::string oldRule(const QString& name, const QString& target) {
    // The name fills bytes 0–514, the target 515–564 and the trailing `N` byte 565, which gives
    // the 566 bytes that the conversion test expects `rule1` to keep.
    QByteArray r = fixedWidthField(name, 515) + fixedWidthField(target, 50) + "N";
    return r.toStdString();
}

// Each store lives in its own block, so its `TQDB` is gone before `SetUp` captures the file bytes
// for the `.bak` comparisons.
class UpgradeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        {
            qdb::TQDB cats;
            cats.SetFileName(local(path("categories.qdb")));
            for (const char* k : {"Trash", "Work", "Home"})
                cats.AddItem(std::string(4, '\0'), k);
        }
        {
            qdb::TQDB details;
            details.SetFileName(local(path("scrapwell.qdb")));
            details.AddItem(detail("Work", "report"), "20240101120000100");
            details.AddItem(detail("Home", "recipe"), "20240101120000200");
            details.AddItem(detail("Work", "memo"), "20240102120000300");
            details.AddItem(detail("Trash", "old"), "20240103120000400");
            // `Lost` has no category record, so the upgrade leaves this record's category and date
            // as they were.
            details.AddItem(detail("Lost", "orphan"), "20240104120000500");
        }
        {
            qdb::TQDB rules;
            rules.SetFileName(local(path("rules.qdb")));
            rules.AddItem(oldRule("to work", "Work"), "rule1");
            rules.AddItem(oldRule("ignore", ""), "rule2");
            // The extra tail checks that a rule wider than 566 bytes keeps its bytes after the
            // target field.
            rules.AddItem(oldRule("to home", "Home") + "tail of a wider record", "rule3");
        }
        oldCategories = fileBytes(path("categories.qdb"));
        oldDetails = fileBytes(path("scrapwell.qdb"));
        oldRules = fileBytes(path("rules.qdb"));
    }
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }

    QTemporaryDir tmp;
    QString dir;
    QByteArray oldCategories, oldDetails, oldRules;
    MemorySettingsBackend settings;
};

DetailRecord recordOf(const Items& items, const std::string& key) {
    const auto it = items.find(key);
    if (it == items.end())
        return {};
    return parseDetailRecord(QByteArray::fromStdString(it->second));
}

TEST_F(UpgradeFixture, ConvertsCategoriesClipsAndRulesOfTheOldFormat) {
    const UpgradeResult result = UpgradeDataFiles(dir, settings);
    EXPECT_TRUE(result.converted);
    // The returned sequence number and the `MaxSeq` setting must agree.
    EXPECT_EQ(result.maxSeq, 4);
    EXPECT_EQ(settings.readString("MaxSeq"), "4");

    const Items cats = readStoreFile(path("categories.qdb"));
    // Key layout, as the damage cases below use it: char 0 is a purge code, chars 6–11 are the own
    // id, 12–17 the parent id, and the name follows from 18.
    Items expectedCats{{"N00000000001000000Home", std::string(4, '\0')},
                       {"N00000000003000000Work", std::string(4, '\0')},
                       {"N00000999999000000Trash", std::string(4, '\0')}};
    EXPECT_EQ(cats, expectedCats);

    const Items details = readStoreFile(path("scrapwell.qdb"));
    ASSERT_EQ(details.size(), 5u);
    struct Case {
        std::string key;
        QString category;
        QString name;
        bool redated;
    };
    // A converted detail category is its category key without the first six characters; for
    // example, `N00000000003000000Work` becomes `000003000000Work`.
    for (const Case& c : {Case{"20240101120000100", "000003000000Work", "report", true},
                          Case{"20240102120000300", "000003000000Work", "memo", true},
                          Case{"20240101120000200", "000001000000Home", "recipe", true},
                          Case{"20240103120000400", "999999000000Trash", "old", true},
                          Case{"20240104120000500", "Lost", "orphan", false}}) {
        SCOPED_TRACE(c.key);
        const DetailRecord r = recordOf(details, c.key);
        EXPECT_EQ(r.category, c.category);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.size, "12");
        EXPECT_EQ(r.window, "Editor");
        EXPECT_EQ(r.type, "Text");
        EXPECT_EQ(r.url, "http://x");
        // Converted records get a new date that must still parse; the unconverted `Lost` record
        // keeps its old date.
        EXPECT_EQ(r.date != "01/02/2003 04:05:06", c.redated);
        EXPECT_TRUE(parseDetailDate(r.date).has_value());
    }

    const Items rules = readStoreFile(path("rules.qdb"));
    const auto target = [&](const std::string& key) {
        // Reads the 50-byte target field at offset 515, the same place `oldRule` wrote it.
        return readFixedWidthField(QByteArray::fromStdString(rules.at(key)), 515, 50);
    };
    EXPECT_EQ(target("rule1"), "000003000000Work");
    EXPECT_EQ(target("rule2"), "");
    EXPECT_EQ(target("rule3"), "000001000000Home");
    EXPECT_EQ(rules.at("rule1").size(), 566u);
    EXPECT_TRUE(QByteArray::fromStdString(rules.at("rule3")).endsWith("tail of a wider record"));

    EXPECT_EQ(fileBytes(path("categories.bak")), oldCategories);
    EXPECT_EQ(fileBytes(path("scrapwell.bak")), oldDetails);
    EXPECT_EQ(fileBytes(path("rules.bak")), oldRules);
    // The old stores are only read: no stale copy of them is written beside the new files.
    EXPECT_EQ(QDir(dir).entryList({"1.*"}), QStringList{});

    // The converted data is in the current form: a second start leaves it alone.
    const QByteArray converted = fileBytes(path("categories.qdb"));
    const QByteArray convertedDetails = fileBytes(path("scrapwell.qdb"));
    // Clears the write log so that only the second run's setting writes are checked.
    settings.clearWrites();
    // The second run sees the converted data as current and neither rewrites a file nor writes a
    // setting.
    EXPECT_FALSE(UpgradeDataFiles(dir, settings).converted);
    EXPECT_EQ(fileBytes(path("categories.qdb")), converted);
    EXPECT_EQ(fileBytes(path("scrapwell.qdb")), convertedDetails);
    EXPECT_TRUE(settings.writes().isEmpty());
}

// Data that is not of the old form is left alone: no copies, no new files, no "MaxSeq".
TEST(UpgradeTest, DataNotOfTheOldFormIsLeftAlone) {
    struct Case {
        const char* label;
        std::optional<std::vector<const char*>> categoryKeys; // nothing: no categories.qdb
    };
    const std::vector<Case> cases = {
        {"no category store", std::nullopt},
        {"current form",
         std::vector<const char*>{"N00000999999000000Trash", "N00000000001000000Home"}},
        {"empty category store", std::vector<const char*>{}},
        {"current form without the Trash",
         std::vector<const char*>{"N00000000001000000Scrapwell", "D00030000002000001Work"}},
    };
    // Every case writes a details store in current form, plus the listed category keys when there
    // are any, then requires an identical file list, identical bytes and no setting writes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        MemorySettingsBackend settings;
        const QString dir = tmp.path();
        {
            qdb::TQDB details;
            details.SetFileName(local(dir + "/scrapwell.qdb"));
            details.AddItem(detail("000001000000Home", "kept"), "20240101120000100");
        }
        if (c.categoryKeys) {
            qdb::TQDB cats;
            cats.SetFileName(local(dir + "/categories.qdb"));
            for (const char* k : *c.categoryKeys)
                cats.AddItem(std::string(4, '\0'), k);
        }
        const QStringList before = QDir(dir).entryList(QDir::Files);
        const QByteArray categories = fileBytes(dir + "/categories.qdb");
        const QByteArray details = fileBytes(dir + "/scrapwell.qdb");
        EXPECT_FALSE(UpgradeDataFiles(dir, settings).converted);
        EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);
        EXPECT_EQ(fileBytes(dir + "/categories.qdb"), categories);
        EXPECT_EQ(fileBytes(dir + "/scrapwell.qdb"), details);
        EXPECT_TRUE(settings.writes().isEmpty());
    }
}

TEST(UpgradeTest, ADamagedCategoryFileIsAnError) {
    QTemporaryDir tmp;
    MemorySettingsBackend settings;
    writeFileBytes(tmp.path() + "/categories.qdb", "not a store");
    // A category file that is not a store throws instead of being reported in `damaged`.
    EXPECT_THROW(UpgradeDataFiles(tmp.path(), settings), qdb::EQDBError);
}

// A data folder as Scrapwell writes it: the default category and the Trash, a category of the
// user's, clips in each, a rule filing into the user's category.
void writeCurrentDataFolder(const QString& dir) {
    MemorySettingsBackend settings;
    DataStores stores;
    ASSERT_TRUE(stores.open(dir).ok);
    // The tree rebuild supplies the default category's key, and `AddCategoryRecord` files `Work`
    // under the root; together they give the clips and rule real current-form categories.
    const BuiltCategoryTree tree =
        rebuildCategoryTree(stores.Categories, settings, QString(), nullptr);
    const AddCategoryResult work = AddCategoryRecord(
        stores.Categories, settings, kRootOwnId, kRootOwnId, "Work", kNoPurgeCode, false, nullptr);
    ASSERT_TRUE(work.stored);
    const struct {
        const char* key;
        QString category;
        const char* name;
    } clips[] = {{"20240101120000100", tree.defaultCategoryKey, "welcome"},
                 {"20240101120000200", work.categoryKey, "report"},
                 {"20240101120000300", kTrashCategoryKey, "thrown away"}};
    for (const auto& c : clips) {
        stores.Details.AddItem(detail(c.category, c.name), c.key);
        stores.ClipData.AddItem(std::string("content of ") + c.name, c.key);
    }
    stores.Rules.AddItem(oldRule("to work", work.categoryKey), "rule1");
    // `closeAll` returns an empty list when every store was written.
    EXPECT_TRUE(stores.closeAll().empty());
}

// Hidden files are included so that any stray work file left by the upgrade shows up as a
// difference.
std::map<QString, QByteArray> folderBytes(const QString& dir) {
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        files[name] = fileBytes(dir + "/" + name);
    return files;
}

// One changed byte in the Trash record's key makes the categories neither current nor old:
// they are reported, and nothing in the folder changes whatever the byte.
TEST(UpgradeTest, ADamagedTrashKeyIsReportedAndChangesNothing) {
    // Offset 8 lies in the own id `999999`, offset 15 in the parent id `000000`, offset 0 is the
    // purge code and offset 22 is the last letter of `Trash`.
    const struct {
        const char* what;
        qsizetype at; // in "N00000999999000000Trash"
        char byte;
        bool reported; // false: the key still reads as a current one
    } cases[] = {
        {"own id", 8, 'x', true},
        {"parent id", 15, '#', true},
        // Still the Trash's key, with a purge code nobody knows.
        {"purge code", 0, 'Z', false},
        {"name", 22, 'x', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString dir = tmp.path();
        writeCurrentDataFolder(dir);
        QByteArray categories = fileBytes(dir + "/categories.qdb");
        // Patches the stored key in place; `damagedKey` repeats the same change so the report can
        // be checked for the exact key it names.
        const qsizetype key = categories.lastIndexOf(kTrashRecordKey.toLatin1());
        ASSERT_GE(key, 0);
        categories[key + c.at] = c.byte;
        writeFileBytes(dir + "/categories.qdb", categories);
        QByteArray damagedKey = kTrashRecordKey.toLatin1();
        damagedKey[c.at] = c.byte;
        const auto before = folderBytes(dir);

        MemorySettingsBackend settings;
        const UpgradeResult result = UpgradeDataFiles(dir, settings);
        EXPECT_FALSE(result.converted);
        // `damaged` is non-empty exactly in the reported cases.
        EXPECT_EQ(result.damaged.isEmpty(), !c.reported);
        if (c.reported) {
            EXPECT_TRUE(result.damaged.contains(dir + "/categories.qdb"))
                << result.damaged.toStdString();
            EXPECT_TRUE(result.damaged.contains(QString::fromLatin1(damagedKey)))
                << result.damaged.toStdString();
        }
        // Reported or not, every file in the folder keeps its bytes.
        EXPECT_EQ(folderBytes(dir), before);
        EXPECT_TRUE(settings.writes().isEmpty());
    }
}

} // namespace
