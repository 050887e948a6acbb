// Moving the data directory: everything arrives in the new folder, including what the stores
// hold only in their work files, and a failure anywhere leaves the old folder in use with
// nothing lost.

#include "data/datastores.h"
#include "settings/datamove.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

QString nameOf(StoreId id) {
    return QString::fromLatin1(storeFile(id).fileName);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class DataMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldDir = profile.dataHome() + "/old";
        newDir = profile.dataHome() + "/new";
        ASSERT_TRUE(QDir().mkpath(oldDir));
        ASSERT_TRUE(stores.open(oldDir).ok);
        // Saved into the store files, and more held only in the work files.
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).AddItem(std::string("saved ") + f.fileName, "k1");
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).SaveStore();
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).AddItem(std::string("unsaved ") + f.fileName, "k2");
        writeFile(oldDir + "/ruleseq.dat", "rule order\n");
        writeFile(oldDir + "/cats.dat", "tree\n");
    }
    // Every store holds both items, read from its file once the stores are closed.
    void expectAllDataIn(const QString& dir) {
        EXPECT_TRUE(stores.closeAll().empty());
        for (const StoreFile& f : kStoreFiles) {
            const auto items = test::storeItems(dir + "/" + f.fileName);
            ASSERT_EQ(items.size(), 2u) << f.fileName;
            EXPECT_EQ(items[0].second, std::string("saved ") + f.fileName);
            EXPECT_EQ(items[1].second, std::string("unsaved ") + f.fileName);
        }
        EXPECT_EQ(test::fileBytes(dir + "/ruleseq.dat"), "rule order\n");
        EXPECT_EQ(test::fileBytes(dir + "/cats.dat"), "tree\n");
    }

    test::TestProfile profile;
    QString oldDir;
    QString newDir;
    DataStores stores;
};

TEST_F(DataMoveTest, EveryFileMovesAndTheOldFolderHoldsNoStoreAnyMore) {
    const DataMoveResult result = moveDataDirectory(stores, newDir);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.moved);
    EXPECT_EQ(stores.dataDir(), newDir);
    for (const StoreFile& f : kStoreFiles) {
        EXPECT_EQ(QString::fromStdString(stores.store(f.id).FileName()), newDir + "/" + f.fileName);
        EXPECT_FALSE(QFile::exists(oldDir + "/" + f.fileName)) << f.fileName;
    }
    EXPECT_FALSE(QFile::exists(oldDir + "/ruleseq.dat"));
    EXPECT_FALSE(QFile::exists(oldDir + "/cats.dat"));
    // The new folder is private like the data it holds.
    EXPECT_EQ(QFile::permissions(newDir) & 0x0077, 0);
    // The stores go on in the new folder.
    stores.Details.AddItem("after the move", "k3");
    EXPECT_TRUE(stores.closeAll().empty());
    EXPECT_EQ(test::storeItems(newDir + "/scrapwell.qdb").size(), 3u);
}

TEST_F(DataMoveTest, MovedFilesHoldEverything) {
    ASSERT_TRUE(moveDataDirectory(stores, newDir).ok);
    expectAllDataIn(newDir);
}

TEST_F(DataMoveTest, SameFolderMovesNothing) {
    const DataMoveResult result = moveDataDirectory(stores, oldDir + "/./");
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.moved);
    expectAllDataIn(oldDir);
}

TEST_F(DataMoveTest, AnyFailureLeavesTheOldFolderInUseWithNothingLost) {
    const struct {
        const char* what;
        std::function<QString(const QString& base)> prepare; // gives the target
        bool leavesTargetAlone;
    } cases[] = {
        // The last store of the save order cannot be written: five were written already.
        {"store file name taken by a folder",
         [](const QString& base) {
             QDir().mkpath(base + "/taken/hotkeys.qdb");
             return base + "/taken";
         },
         false},
        {"path through a regular file",
         [](const QString& base) {
             writeFile(base + "/plain", "x");
             return base + "/plain/data";
         },
         true},
        // Another data set is never written over.
        {"folder with stores of its own",
         [](const QString& base) {
             QDir().mkpath(base + "/other");
             writeFile(base + "/other/notes.qdb", "someone else's notes");
             return base + "/other";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stores.closeAll();
        QDir(profile.dataHome()).removeRecursively();
        SetUp();
        const QString target = c.prepare(profile.dataHome());
        const DataMoveResult result = moveDataDirectory(stores, target);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(oldDir)) << result.error.toStdString();
        EXPECT_EQ(stores.dataDir(), oldDir);
        for (const StoreFile& f : kStoreFiles)
            EXPECT_EQ(QString::fromStdString(stores.store(f.id).FileName()),
                      oldDir + "/" + f.fileName);
        // Nothing of it stays behind in the target.
        if (QFileInfo(target).isDir()) {
            for (const StoreFile& f : kStoreFiles)
                if (!(c.leavesTargetAlone && QString(f.fileName) == "notes.qdb"))
                    EXPECT_FALSE(QFileInfo(target + "/" + f.fileName).isFile()) << f.fileName;
            EXPECT_FALSE(QFile::exists(target + "/ruleseq.dat"));
            EXPECT_FALSE(QFile::exists(target + "/cats.dat"));
        }
        if (QString(c.what) == "folder with stores of its own")
            EXPECT_EQ(test::fileBytes(target + "/notes.qdb"), "someone else's notes");
        expectAllDataIn(oldDir);
    }
}

} // namespace
} // namespace scrapwell
