// Moving the data directory: everything arrives in the new folder, including what the stores
// hold only in their work files, and a failure anywhere leaves the old folder in use with
// nothing lost.

#include "data/datastores.h"
#include "settings/datamove.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/statvfs.h>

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

// A tmpfs of a given size, mounted for one test: where running out of room matters.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& dir, qint64 bytes) : dir_(dir) {
        QDir().mkpath(dir);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) == 0)
            mounted_ = true;
        else
            error_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const QString& error() const { return error_; }
    const QString& path() const { return dir_; }
    qint64 freeBytes() const {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(dir_).constData(), &st) != 0)
            return -1;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

private:
    QString dir_;
    bool mounted_ = false;
    QString error_;
};

// Settings in memory whose flush can fail, and which can look at the folders when it runs.
class WatchedSettings : public MemorySettingsBackend {
public:
    std::function<bool()> onFlush;
    bool flush() override { return onFlush ? onFlush() : true; }
};

class DataMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        newDir = profile.dataHome() + "/new";
        fillStoresIn(profile.dataHome() + "/old");
    }
    void fillStoresIn(const QString& dir) {
        oldDir = dir;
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

    // A new data set in the old folder, for the next case of a table.
    void startAgain() {
        stores.closeAll();
        QDir(profile.dataHome()).removeRecursively();
        SetUp();
    }
    void expectStoresInOldFolder() {
        EXPECT_EQ(stores.dataDir(), oldDir);
        for (const StoreFile& f : kStoreFiles)
            EXPECT_EQ(QString::fromStdString(stores.store(f.id).FileName()),
                      oldDir + "/" + f.fileName);
    }

    // The move, with a clip captured while it runs once the clip contents use their new file:
    // the window's progress display lets such events through when another store ends a step.
    DataMoveResult moveCapturingAClip(const QString& target) {
        bool captured = false;
        stores.setProgressHandler([&](const QString& name, int percentage) {
            if (captured || percentage != 0 || name == "Clip Data" ||
                !QString::fromStdString(stores.ClipData.FileName()).startsWith(target + "/"))
                return;
            captured = true;
            stores.ClipData.AddItem("captured during the move", "k3");
        });
        const DataMoveResult result = moveDataDirectory(stores, target, settings);
        stores.setProgressHandler(nullptr);
        EXPECT_TRUE(captured);
        EXPECT_FALSE(result.ok);
        return result;
    }

    test::TestProfile profile;
    QString oldDir;
    QString newDir;
    MemorySettingsBackend settings;
    DataStores stores;
};

TEST_F(DataMoveTest, EveryFileMovesAndTheOldFolderHoldsNoStoreAnyMore) {
    const DataMoveResult result = moveDataDirectory(stores, newDir, settings);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.moved);
    EXPECT_EQ(stores.dataDir(), newDir);
    EXPECT_EQ(settings.readString("DataDir"), newDir);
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
    ASSERT_TRUE(moveDataDirectory(stores, newDir, settings).ok);
    expectAllDataIn(newDir);
}

TEST_F(DataMoveTest, SameFolderMovesNothing) {
    const DataMoveResult result = moveDataDirectory(stores, oldDir + "/./", settings);
    EXPECT_TRUE(result.ok);
    EXPECT_FALSE(result.moved);
    EXPECT_FALSE(settings.contains("DataDir"));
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
        startAgain();
        const QString target = c.prepare(profile.dataHome());
        const DataMoveResult result = moveDataDirectory(stores, target, settings);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(settings.contains("DataDir"));
        EXPECT_TRUE(result.error.contains(oldDir)) << result.error.toStdString();
        expectStoresInOldFolder();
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

// The old folder on a nearly full file system, the new one too small for the notes: the
// categories and clip contents are written to the new folder before the notes fail, and the
// old folder has no room to write the clip contents again.
class FullDiskMoveTest : public DataMoveTest {
protected:
    void SetUp() override {
        full = std::make_unique<SmallFileSystem>(profile.dataHome() + "/full", 2 << 20);
        small = std::make_unique<SmallFileSystem>(profile.dataHome() + "/small", 1 << 20);
        if (!full->mounted() || !small->mounted())
            GTEST_SKIP() << "No small file system can be mounted here (mount tmpfs: "
                         << (full->mounted() ? small->error() : full->error()).toStdString()
                         << "); this test needs root to mount one.";
        fillStoresIn(full->path() + "/data");
        stores.ClipData.AddItem(clip, "big");
        stores.NoteData.AddItem(note, "big");
        // Room for a few more clips, not for a second copy of the clip contents.
        writeFile(full->path() + "/filler", QByteArray(full->freeBytes() - (128 << 10), 'f'));
        ASSERT_LT(full->freeBytes(), qint64(clip.size()));
        target = small->path() + "/data";
    }
    // The stores let go of their files before the file systems go.
    void TearDown() override { stores.closeAll(); }

    const std::string clip = std::string(600 << 10, 'c');
    const std::string note = std::string(500 << 10, 'n');
    std::unique_ptr<SmallFileSystem> full, small;
    QString target;
};

TEST_F(FullDiskMoveTest, EveryStoreGoesBackToItsUnchangedOldFile) {
    std::map<QString, QByteArray> before;
    for (const StoreFile& f : kStoreFiles)
        before[f.fileName] = test::fileBytes(oldDir + "/" + f.fileName);

    const DataMoveResult result = moveDataDirectory(stores, target, settings);
    ASSERT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(oldDir)) << result.error.toStdString();
    EXPECT_FALSE(settings.contains("DataDir"));
    expectStoresInOldFolder();
    EXPECT_FALSE(QFileInfo::exists(target));
    for (const StoreFile& f : kStoreFiles)
        EXPECT_EQ(test::fileBytes(oldDir + "/" + f.fileName), before[f.fileName]) << f.fileName;

    // Later clips go into the files of the old folder, and the close keeps everything.
    stores.ClipData.AddItem("after the failed move", "k3");
    EXPECT_TRUE(stores.closeAll().empty());
    const auto clips = test::storeItems(oldDir + "/clipdata.qdb");
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[0].second, clip);
    EXPECT_EQ(clips[1].second, "saved clipdata.qdb");
    EXPECT_EQ(clips[2].second, "unsaved clipdata.qdb");
    EXPECT_EQ(clips[3].second, "after the failed move");
    const auto notes = test::storeItems(oldDir + "/notes.qdb");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].second, note);
}

// A clip captured into the moved clip contents has no room in the old folder: that store keeps
// its new file, which is not deleted, and the message names it.
TEST_F(FullDiskMoveTest, AStoreChangedDuringTheMoveKeepsItsNewFile) {
    const DataMoveResult result = moveCapturingAClip(target);
    const QString kept = target + "/clipdata.qdb";
    EXPECT_TRUE(result.error.contains(kDataMoveStoreStaysText.arg(kept)))
        << result.error.toStdString();
    EXPECT_EQ(QString::fromStdString(stores.ClipData.FileName()), kept);
    for (const StoreFile& f : kStoreFiles)
        if (f.id != StoreId::ClipData)
            EXPECT_EQ(QString::fromStdString(stores.store(f.id).FileName()),
                      oldDir + "/" + f.fileName);
    EXPECT_TRUE(stores.closeAll().empty());
    const auto clips = test::storeItems(kept);
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[3].second, "captured during the move");
}

// With room in the old folder, a clip captured during a failed move is written back there.
TEST_F(DataMoveTest, AClipCapturedDuringAFailedMoveGoesToTheOldFolder) {
    const QString target = profile.dataHome() + "/taken";
    QDir().mkpath(target + "/hotkeys.qdb");
    moveCapturingAClip(target);
    expectStoresInOldFolder();
    EXPECT_FALSE(QFileInfo::exists(target + "/clipdata.qdb"));
    EXPECT_TRUE(stores.closeAll().empty());
    const auto clips = test::storeItems(oldDir + "/clipdata.qdb");
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[2].second, "captured during the move");
}

// A crash right after the old files are deleted must start on the new folder.
TEST_F(DataMoveTest, TheNewFolderIsSavedBeforeAnyOldFileGoes) {
    WatchedSettings watched;
    bool flushed = false;
    watched.onFlush = [&] {
        EXPECT_EQ(watched.readString("DataDir"), newDir);
        for (const StoreFile& f : kStoreFiles) {
            EXPECT_TRUE(QFileInfo::exists(oldDir + "/" + f.fileName)) << f.fileName;
            EXPECT_EQ(test::storeItems(newDir + "/" + f.fileName).size(), 2u) << f.fileName;
        }
        for (const char* name : {"ruleseq.dat", "cats.dat"}) {
            EXPECT_TRUE(QFileInfo::exists(oldDir + "/" + name)) << name;
            EXPECT_TRUE(QFileInfo::exists(newDir + "/" + name)) << name;
        }
        flushed = true;
        return true;
    };
    ASSERT_TRUE(moveDataDirectory(stores, newDir, watched).ok);
    EXPECT_TRUE(flushed);
    EXPECT_EQ(watched.readString("DataDir"), newDir);
    EXPECT_FALSE(QFileInfo::exists(oldDir + "/notes.qdb"));
    expectAllDataIn(newDir);
}

TEST_F(DataMoveTest, AMoveWhoseNewFolderCannotBeSavedKeepsTheOldOne) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<SettingsBackend>(const QString& base)> settings;
    } cases[] = {
        {"the flush fails",
         [](const QString&) {
             auto watched = std::make_unique<WatchedSettings>();
             watched->onFlush = [] { return false; };
             return std::unique_ptr<SettingsBackend>(std::move(watched));
         }},
        {"the settings file cannot be written",
         [](const QString& base) {
             writeFile(base + "/plain", "x");
             return std::unique_ptr<SettingsBackend>(
                 std::make_unique<QSettingsBackend>(base + "/plain/Scrapwell.conf"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startAgain();
        const auto backend = c.settings(profile.dataHome());
        const DataMoveResult result = moveDataDirectory(stores, newDir, *backend);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(kDataMoveSettingFailedText))
            << result.error.toStdString();
        EXPECT_NE(backend->readString("DataDir"), newDir);
        expectStoresInOldFolder();
        EXPECT_FALSE(QFileInfo::exists(newDir));
        expectAllDataIn(oldDir);
    }
}

} // namespace
} // namespace scrapwell
