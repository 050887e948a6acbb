/*
 * Checks how DataStores opens, creates, reports on and closes the six store files of a data
 * directory. Most tests start from a fixture directory where each store already holds two items,
 * open it again and read the files back through helpers that read without writing. Opening goes
 * store by store in kStoreFiles order and stops at the first failure, so the failing-store test
 * damages one file at a time in a copy of the fixture and checks which stores opened and which
 * files changed. The last test removes the folder under open stores and expects StoreMaintenance
 * to report the failed close as one error message.
 */
#include "data/datastores.h"
#include "data/storemaintenance.h"
#include "datatestutil.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

// A data directory whose six stores each hold two items of their own.
class DataDirFixture : public ::testing::Test {
protected:
    // Writes two items into each store and closes, so every file exists with known content before
    // a test opens the directory again.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        DataStores stores;
        ASSERT_TRUE(stores.open(dir).ok);
        for (const StoreFile& f : kStoreFiles) {
            const std::string name = f.fileName;
            stores.store(f.id).AddItem("first of " + name, "key1");
            stores.store(f.id).AddItem("second of " + name, "key2");
        }
        ASSERT_TRUE(stores.closeAll().empty());
    }
    QString path(const char* name) const { return dir + QLatin1Char('/') + name; }

    QTemporaryDir tmp;
    QString dir;
};

TEST_F(DataDirFixture, OpensEveryStoreWithTheDesignSettingsAndItsOwnFile) {
    DataStores stores;
    // The trailing slash must be dropped: dataDir has to equal the path without it, and each
    // store's file name is built from that.
    const auto result = stores.open(dir + QStringLiteral("/"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(stores.dataDir(), dir);
    for (const StoreFile& f : kStoreFiles) {
        qdb::TQDB& s = stores.store(f.id);
        EXPECT_TRUE(stores.isOpen(f.id));
        EXPECT_EQ(s.FileName(), local(path(f.fileName)));
        // Every store gets the same settings: a 65536 cache, no compression, writable, saved on
        // close.
        EXPECT_EQ(s.CacheSize(), 65536);
        EXPECT_FALSE(s.Compression());
        EXPECT_FALSE(s.ReadOnly());
        EXPECT_TRUE(s.SaveOnClose());
        EXPECT_TRUE(s.ExpandedFileNames());
        ASSERT_TRUE(s.LocateKey("key1"));
        std::string content;
        s.ReadItem(content);
        EXPECT_EQ(content, std::string("first of ") + f.fileName);
    }
    // store(id) must return the named member itself, compared by address.
    EXPECT_EQ(&stores.store(StoreId::HotKeys), &stores.HotKeys);
    EXPECT_EQ(&stores.store(StoreId::Rules), &stores.Rules);
}

// With nothing to read, opening creates the six files, and closing leaves them empty and readable
// and writable by the owner only (mode 0600).
TEST(DataStoresTest, AnEmptyDirectoryGetsSixEmptyOwnerOnlyStores) {
    QTemporaryDir tmp;
    DataStores stores;
    ASSERT_TRUE(stores.open(tmp.path()).ok);
    ASSERT_TRUE(stores.closeAll().empty());
    for (const StoreFile& f : kStoreFiles) {
        struct stat st {};
        ASSERT_EQ(::stat(local(tmp.path() + "/" + f.fileName).c_str(), &st), 0) << f.fileName;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.fileName;
        EXPECT_TRUE(readStoreFile(tmp.path() + "/" + f.fileName).empty());
    }
}

// Each way a store can fail to open stops the opening at that store: the ones before it are
// open and close with their content unchanged, the ones after it are not touched.
TEST_F(DataDirFixture, AFailingStoreStopsTheOpeningThere) {
    // damage turns the intact copy of the failing store's file into one that cannot be opened.
    struct Case {
        const char* label;
        StoreId failing;
        std::function<void(const QString&)> damage;
    };
    const std::vector<Case> cases = {
        {"damaged clip data", StoreId::ClipData,
         [](const QString& p) { writeFileBytes(p, QByteArray("QDB\0garbage", 11)); }},
        {"clip data cut short", StoreId::ClipData,
         [](const QString& p) { writeFileBytes(p, fileBytes(p).left(30)); }},
        {"notes file is a folder", StoreId::NoteData,
         [](const QString& p) {
             QFile::remove(p);
             QDir().mkdir(p);
         }},
        {"categories not a store", StoreId::Categories,
         [](const QString& p) { writeFileBytes(p, "plain text"); }},
        {"rules with a password", StoreId::Rules,
         [](const QString& p) {
             writeFileBytes(p, QByteArray("QDB\0QPW\0", 8) + QByteArray(40, '\0'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir caseTmp;
        // Each case works on its own copy of the fixture files, so the damage of one case never
        // reaches the next.
        for (const StoreFile& f : kStoreFiles)
            ASSERT_TRUE(QFile::copy(path(f.fileName), caseTmp.path() + "/" + f.fileName));
        const QString caseDir = caseTmp.path();
        const QString failingPath = caseDir + "/" + storeFile(c.failing).fileName;
        c.damage(failingPath);

        // before keeps every file's bytes; contents keeps items only for the stores other than the
        // failing one, since the damaged file cannot be read as a store.
        std::map<StoreId, QByteArray> before;
        std::map<StoreId, Items> contents;
        for (const StoreFile& f : kStoreFiles) {
            before[f.id] = fileBytes(caseDir + "/" + f.fileName);
            if (f.id != c.failing)
                contents[f.id] = readStoreFile(caseDir + "/" + f.fileName);
        }

        DataStores stores;
        const auto result = stores.open(caseDir);
        EXPECT_FALSE(result.ok);
        ASSERT_TRUE(result.failedStore.has_value());
        EXPECT_EQ(*result.failedStore, c.failing);
        EXPECT_FALSE(result.error.isEmpty());
        // Stores listed before the failing one in kStoreFiles must be open; the failing one and
        // all after it must not.
        bool beforeFailing = true;
        for (const StoreFile& f : kStoreFiles) {
            if (f.id == c.failing)
                beforeFailing = false;
            EXPECT_EQ(stores.isOpen(f.id), beforeFailing) << f.fileName;
        }

        // Closing the stores that did open must still succeed after a failed open.
        ASSERT_TRUE(stores.closeAll().empty());
        beforeFailing = true;
        for (const StoreFile& f : kStoreFiles) {
            const QString p = caseDir + "/" + f.fileName;
            if (f.id == c.failing)
                beforeFailing = false;
            // Opened stores are compared by items, since they write their file on close; the
            // failing store and those after it must keep every byte.
            if (beforeFailing)
                EXPECT_EQ(readStoreFile(p), contents[f.id]) << f.fileName;
            else
                EXPECT_EQ(fileBytes(p), before[f.id]) << f.fileName << " was touched";
        }
        // No file named "1." plus the failing store's file name may be left beside it.
        EXPECT_FALSE(QFileInfo::exists(caseDir + "/1." + storeFile(c.failing).fileName));
    }
}

// With no directory, Categories must be reported as the failing store, no store is open, and the
// directory is not created.
TEST(DataStoresTest, AMissingDirectoryFailsAtTheFirstStore) {
    QTemporaryDir tmp;
    DataStores stores;
    const auto result = stores.open(tmp.path() + "/missing");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedStore, StoreId::Categories);
    for (const StoreFile& f : kStoreFiles)
        EXPECT_FALSE(stores.isOpen(f.id));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/missing"));
}

TEST(DataStoresTest, EachStoreReportsProgressUnderItsOwnName) {
    QTemporaryDir tmp;
    DataStores stores;
    std::vector<std::pair<QString, int>> seen;
    // The handler receives a store's progress name and a percentage; the save of fifty items must
    // report at least once for each store.
    stores.setProgressHandler([&](const QString& name, int pct) { seen.emplace_back(name, pct); });
    ASSERT_TRUE(stores.open(tmp.path()).ok);
    for (const StoreFile& f : kStoreFiles) {
        seen.clear();
        for (int i = 0; i < 50; ++i)
            stores.store(f.id).AddItem("x", "k" + std::to_string(i));
        stores.store(f.id).SaveStore();
        ASSERT_FALSE(seen.empty()) << f.fileName;
        for (const auto& [name, pct] : seen) {
            EXPECT_EQ(name, QString::fromLatin1(f.progressName));
            EXPECT_GE(pct, 0);
            EXPECT_LE(pct, 100);
        }
        EXPECT_EQ(seen.back().second, 0) << "the end of an operation is reported as 0";
    }
}

// A store that cannot write its file at the end of the run is reported, not silently lost.
TEST(DataStoresTest, CloseFailuresAreReportedOnce) {
    QTemporaryDir tmp;
    // A subfolder rather than the QTemporaryDir itself, so removing it under the open stores
    // leaves the temporary directory in place.
    const QString dir = tmp.path() + "/data";
    ASSERT_TRUE(QDir().mkdir(dir));
    DataStores stores;
    ASSERT_TRUE(stores.open(dir).ok);
    stores.Details.AddItem("record", "clip");
    // The folder goes away while Details holds an unsaved item, so at least that store cannot
    // write its file at close.
    ASSERT_TRUE(QDir(dir).removeRecursively());

    ScriptedUserMessages messages;
    MemorySettingsBackend settings;
    StoreMaintenance maintenance(stores, messages, settings);
    // closeStores must return false and show exactly one Error message that starts with
    // kCloseProblemMessage and names the file it could not write; the stores still end up closed.
    EXPECT_FALSE(maintenance.closeStores());
    ASSERT_EQ(messages.messages().size(), 1);
    const QString text = messages.messages().front();
    EXPECT_TRUE(text.startsWith(kCloseProblemMessage));
    EXPECT_TRUE(text.contains(dir + "/scrapwell.qdb"));
    EXPECT_EQ(messages.shown().front().icon, MessageIcon::Error);
    for (const StoreFile& f : kStoreFiles)
        EXPECT_FALSE(stores.isOpen(f.id));
}

} // namespace
