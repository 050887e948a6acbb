#include "data/storemaintenance.h"
#include "datatestutil.h"
#include "faultrun.h"
#include "model/categorytree.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

class MaintenanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        ASSERT_TRUE(stores.open(dir).ok);
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).AddItem(std::string("start of ") + f.fileName, "start");
        ASSERT_TRUE(maintenance.Save1Click());
        writeFileBytes(path("cats.dat"), "tree");
        writeFileBytes(path("ruleseq.dat"), "order");
        maintenance.setClock([this] { return clockTime; });
    }
    void TearDown() override { stores.closeAll(); }

    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }
    QString storePath(StoreId id) const {
        return path(QString::fromLatin1(storeFile(id).fileName));
    }
    bool fileHas(StoreId id, const std::string& key) const {
        return readStoreFile(storePath(id)).count(key) == 1;
    }
    void addEverywhere(const std::string& key) {
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).AddItem("content " + key, key);
    }
    // Makes the store's file name a folder, so rebuilding that store fails.
    void blockFile(StoreId id) {
        ASSERT_TRUE(QFile::remove(storePath(id)));
        ASSERT_TRUE(QDir().mkdir(storePath(id)));
    }
    void unblockFile(StoreId id) { ASSERT_TRUE(QDir().rmdir(storePath(id))); }

    QTemporaryDir tmp;
    QString dir;
    DataStores stores;
    ScriptedUserMessages messages;
    MemorySettingsBackend settings;
    StoreMaintenance maintenance{stores, messages, settings};
    QDateTime clockTime{QDate(2026, 1, 31), QTime(23, 59, 59)};
};

TEST_F(MaintenanceFixture, EveryCaptureReachesTheStoreFilesWithoutRewritingThem) {
    std::map<StoreId, ino_t> inodes;
    for (const StoreFile& f : kStoreFiles) {
        struct stat st {};
        ASSERT_EQ(::stat(local(storePath(f.id)).c_str(), &st), 0);
        inodes[f.id] = st.st_ino;
    }
    for (const int saveWhen : {2, 1, 0}) {
        SCOPED_TRACE(saveWhen);
        const std::string key = "clip" + std::to_string(saveWhen);
        addEverywhere(key);
        maintenance.tbSaveClick(saveWhen);
        // Another reader of the files (the next start after a crash) finds the clip.
        for (const StoreFile& f : kStoreFiles) {
            EXPECT_TRUE(fileHas(f.id, key)) << f.fileName;
            struct stat st {};
            ASSERT_EQ(::stat(local(storePath(f.id)).c_str(), &st), 0);
            EXPECT_EQ(st.st_ino, inodes[f.id]) << f.fileName << " was rewritten";
        }
        EXPECT_TRUE(messages.messages().isEmpty());
    }
    // "&Save" brings every store file up to date.
    ASSERT_TRUE(maintenance.Save1Click());
    for (const StoreFile& f : kStoreFiles) {
        EXPECT_TRUE(fileHas(f.id, "clip1")) << f.fileName;
        EXPECT_TRUE(fileHas(f.id, "clip0")) << f.fileName;
    }
}

// A save that fails at one store shows its message and leaves the stores after it (in the
// order Categories, Details, Clip Data, Note Data, Rules, Hotkeys) unsaved: their changes stay
// committed after the index, not taken into it.
TEST_F(MaintenanceFixture, ASaveErrorShowsItsMessageAndSkipsTheRest) {
    addEverywhere("new");
    stores.Rules.FlushIndex(); // Rules unmodified: only its rebuild fails
    blockFile(StoreId::Rules);
    EXPECT_FALSE(maintenance.Save1Click());
    EXPECT_EQ(messages.messages(), QStringList{kSaveProblem2Message});
    EXPECT_EQ(messages.shown().front().icon, MessageIcon::Information);
    for (StoreId id :
         {StoreId::Categories, StoreId::Details, StoreId::ClipData, StoreId::NoteData}) {
        EXPECT_TRUE(fileHas(id, "new")) << storeFile(id).fileName;
        EXPECT_EQ(stores.store(id).JournalLength(), 0) << storeFile(id).fileName;
    }
    EXPECT_GT(stores.HotKeys.JournalLength(), 0);

    messages.clear();
    maintenance.tbSaveClick(2);
    EXPECT_EQ(messages.messages(), QStringList{kSaveProblem1Message});
    unblockFile(StoreId::Rules);
    ASSERT_TRUE(maintenance.Save1Click());
    EXPECT_TRUE(fileHas(StoreId::Rules, "new"));
}

TEST_F(MaintenanceFixture, PackDataCompressesEveryStoreAndLaterItemsToo) {
    for (int i = 0; i < 20; ++i)
        addEverywhere("item" + std::to_string(i) + std::string(300, 'a'));
    stores.ClipData.LocateKey("start");
    stores.ClipData.RemoveItem();
    EXPECT_TRUE(maintenance.mnuPackClick().empty());
    for (const StoreFile& f : kStoreFiles) {
        qdb::TQDB& s = stores.store(f.id);
        EXPECT_EQ(s.CompressedCount(), s.ItemCount()) << f.fileName;
        EXPECT_EQ(s.GapBytes(), 0) << f.fileName;
        EXPECT_TRUE(s.Compression());
    }
    stores.Details.AddItem(std::string(1000, 'b'), "later");
    EXPECT_EQ(stores.Details.CompressedCount(), stores.Details.ItemCount());
    // Packing compressed stores again changes no content.
    const Items before = readStore(stores.NoteData);
    EXPECT_TRUE(maintenance.mnuPackClick().empty());
    EXPECT_EQ(readStore(stores.NoteData), before);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(MaintenanceFixture, BackupsRotateToNumBaksFolders) {
    std::vector<QString> made;
    for (int i = 0; i < 4; ++i) {
        addEverywhere("backup" + std::to_string(i));
        made.push_back(maintenance.BackupDatabase1Click(3));
        clockTime = clockTime.addSecs(1);
    }
    EXPECT_EQ(made[0], QStringLiteral("/Backups/20260131235959"));
    EXPECT_EQ(made[3], QStringLiteral("/Backups/20260201000002"));
    EXPECT_FALSE(QFileInfo::exists(dir + made[0]));
    EXPECT_EQ(settings.readString("BakFiles"),
              made[1] + "\r\n" + made[2] + "\r\n" + made[3] + "\r\n");
    ASSERT_EQ(messages.messages().size(), 4);
    EXPECT_EQ(messages.messages().back(), kBackedUpMessagePrefix + dir + made[3]);

    // The newest folder holds the stores as they are now and the two text files, owner-only.
    const QString folder = dir + made[3];
    struct stat st {};
    ASSERT_EQ(::stat(local(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const StoreFile& f : kStoreFiles) {
        const QString copy = folder + "/" + f.fileName;
        EXPECT_TRUE(readStoreFile(copy).count("backup3")) << f.fileName;
        EXPECT_EQ(readStoreFile(copy), readStoreFile(dir + "/" + f.fileName));
        ASSERT_EQ(::stat(local(copy).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.fileName;
        // The stores stay with the data directory.
        EXPECT_EQ(stores.store(f.id).FileName(), local(dir + "/" + f.fileName));
    }
    EXPECT_EQ(fileBytes(folder + "/cats.dat"), "tree");
    EXPECT_EQ(fileBytes(folder + "/ruleseq.dat"), "order");
    ASSERT_EQ(::stat(local(folder + "/cats.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Stores closed after the backups write the data directory, not a backup folder.
    addEverywhere("after");
    ASSERT_TRUE(stores.closeAll().empty());
    EXPECT_TRUE(readStoreFile(path("clipdata.qdb")).count("after"));
    EXPECT_FALSE(readStoreFile(folder + "/clipdata.qdb").count("after"));
}

TEST_F(MaintenanceFixture, WhatKilledBackupsLeftGoesAtTheNextOpeningAndNothingElse) {
    // A new backup folder is filled under a hidden name: it appears complete or not at all.
    const QString made = maintenance.BackupData(3);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(
        QDir(path("Backups")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{made.section('/', -1)});
    // What a killed backup leaves: a hidden folder half filled, an unfinished copy in a
    // folder being refreshed. A copy still being written is locked and stays.
    const QString partial = path("Backups/.20260101000000.partial");
    ASSERT_TRUE(QDir().mkpath(partial));
    ASSERT_TRUE(copyFileSafely(storePath(StoreId::ClipData), partial + "/clipdata.qdb"));
    const auto create = [](const QString& file) {
        const int fd = ::open(local(file).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0) << file.toStdString();
        return fd;
    };
    ::close(create(partial + "/.copy0000AAAA.tmp"));
    const QString complete = dir + made;
    ::close(create(complete + "/.copy0000BBBB.tmp"));
    const int live = create(complete + "/.copy0000CCCC.tmp");
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ::close(create(complete + "/mine.txt"));
    stores.closeAll();
    ASSERT_TRUE(stores.open(dir).ok);
    ::close(live);
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(QDir(complete).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".copy0000CCCC.tmp", "categories.qdb", "cats.dat", "clipdata.qdb",
                           "hotkeys.qdb", "mine.txt", "notes.qdb", "rules.qdb", "ruleseq.dat",
                           "scrapwell.qdb"}));
}

TEST_F(MaintenanceFixture, RotationEdgeCases) {
    struct Case {
        const char* label;
        QString bakFiles;
        int numBaks;
        QStringList expected; // BakFiles lines after one backup at 20260131235959
    };
    const QString now = QStringLiteral("/Backups/20260131235959");
    const QString a = QStringLiteral("/Backups/20250101000001");
    const QString b = QStringLiteral("/Backups/20250101000002");
    const QString c = QStringLiteral("/Backups/20250101000003");
    const std::vector<Case> cases = {
        {"lowered NumBaks still trims", a + "\r\n" + b + "\r\n" + c + "\r\n", 2, {c, now}},
        {"same second listed once", now + "\r\n", 1, {now}},
        {"NumBaks 0 keeps the new one", a + "\r\n", 0, {now}},
        {"Windows names and LF lines", "\\Backups\\20250101000001\n" + b + "\n", 2, {b, now}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        for (const QString& f : {a, b, c, now}) {
            QDir().mkpath(dir + f);
            writeFileBytes(dir + f + "/cats.dat", "old");
        }
        settings.writeString("BakFiles", cs.bakFiles);
        EXPECT_EQ(maintenance.BackupData(cs.numBaks), now);
        EXPECT_EQ(settings.readString("BakFiles"), cs.expected.join("\r\n") + "\r\n");
        for (const QString& f : {a, b, c, now}) {
            const bool listedBefore = cs.bakFiles.contains(f.mid(9)) || f == now;
            const bool kept = cs.expected.contains(f) || !listedBefore;
            EXPECT_EQ(QFileInfo::exists(dir + f), kept) << f.toStdString();
        }
        QDir(dir + "/Backups").removeRecursively();
    }
}

// A BakFiles line is a setting anyone can edit: only backup folder names lead to deletion.
TEST_F(MaintenanceFixture, RotationDeletesNothingOutsideBackupFolders) {
    QDir().mkpath(dir + "/victim");
    writeFileBytes(dir + "/victim/cats.dat", "precious");
    settings.writeString("BakFiles", "/../" + QFileInfo(dir).fileName() + "/victim\r\n/victim\r\n");
    EXPECT_FALSE(maintenance.BackupData(1).isEmpty());
    EXPECT_EQ(fileBytes(dir + "/victim/cats.dat"), "precious");
    EXPECT_EQ(settings.readString("BakFiles"), "/Backups/20260131235959\r\n");
}

TEST_F(MaintenanceFixture, AFailedBackupIsNotReportedAsMade) {
    settings.writeString("BakFiles", "/Backups/20250101000001\r\n");
    addEverywhere("unsaved");
    stores.Rules.FlushIndex();
    blockFile(StoreId::Rules);
    EXPECT_TRUE(maintenance.BackupDatabase1Click(3).isEmpty());
    EXPECT_EQ(messages.messages(), (QStringList{kSaveProblem3Message, kBackupProblemMessage}));
    EXPECT_FALSE(QFileInfo::exists(dir + "/Backups/20260131235959"));
    EXPECT_EQ(settings.readString("BakFiles"), "/Backups/20250101000001\r\n");
    unblockFile(StoreId::Rules);
}

// A flush that fails while a backup is made (a store's own save, a copy, the folder that names a
// copy, the backup folder or the Backups folder) may lose the backup to a power loss: it is not
// reported as made, and the folder goes.
TEST_F(MaintenanceFixture, ABackupWhoseFlushFailsIsNotReportedAsMade) {
    addEverywhere("committed, not folded");
    for (const StoreFile& f : kStoreFiles)
        stores.store(f.id).FlushIndex();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString backups = path("Backups");
    const auto run = [&](const qdbtest::Fault* fault, const std::string& report) {
        return qdbtest::runWithFault(FAULT_HOOK, {BACKUP_WORKLOAD, local(dir)}, "",
                                     local(work.path()), fault, report);
    };
    const std::string counts = local(work.path()) + "/counts";
    // The store files with records that the backup's saves fold in, as before each run.
    std::map<StoreId, QByteArray> storesBefore;
    for (const StoreFile& f : kStoreFiles)
        storesBefore[f.id] = fileBytes(storePath(f.id));
    stores.closeAll();
    const auto reset = [&] {
        QDir(backups).removeRecursively();
        for (const auto& [id, bytes] : storesBefore)
            writeFileBytes(storePath(id), bytes);
    };
    reset();
    const qdbtest::ChildRun clean = run(nullptr, counts);
    ASSERT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    ASSERT_EQ(clean.out.rfind("made /Backups/", 0), 0u) << clean.out;
    const std::map<std::string, long> calls = qdbtest::readCounts(counts);
    ASSERT_GT(calls.at("fsync"), 3) << "copies and folders are flushed";
    int points = 0;
    for (const std::string kind : {"fsync", "fdatasync"}) {
        for (long at = 1; at <= calls.at(kind); ++at) {
            reset();
            ++points;
            const qdbtest::Fault fault{kind, at, "eio"};
            SCOPED_TRACE(fault.text());
            const qdbtest::ChildRun r = run(&fault, {});
            EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
            EXPECT_EQ(r.out.rfind("failed\n", 0), 0u) << r.out;
            EXPECT_NE(r.out.find(("message: " + kBackupProblemMessage).toStdString()),
                      std::string::npos)
                << r.out;
            EXPECT_EQ(QDir(backups)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                          .join(' ')
                          .toStdString(),
                      "");
        }
    }
    EXPECT_GT(points, 3);
    reset();
    ASSERT_TRUE(stores.open(dir).ok);
}

TEST_F(MaintenanceFixture, CloseQueryBacksUpOnlyWhenAskedThenPacks) {
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        stores.ClipData.AddItem("gap", "gap" + std::to_string(backup));
        stores.ClipData.LocateKey("gap" + std::to_string(backup));
        stores.ClipData.RemoveItem();
        maintenance.closeQuery(backup, 3);
        EXPECT_EQ(QFileInfo::exists(dir + "/Backups/20260131235959"), backup);
        EXPECT_EQ(stores.ClipData.GapBytes(), 0);
    }
    EXPECT_EQ(messages.messages(), QStringList{});
}

// The close packs a store only when its gaps are more than a quarter of its data section;
// below that it keeps its gaps, and the folded files read as they are.
TEST_F(MaintenanceFixture, TheClosePacksOnlyStoresWhoseGapsAreWorthIt) {
    // ClipData: large contents and a few small gaps. NoteData: most of its contents replaced.
    for (int i = 0; i < 20; ++i) {
        const std::string key = "clip" + std::to_string(i);
        stores.ClipData.AddItem(std::string(4000, char('a' + i)), key);
        stores.NoteData.AddItem(std::string(100, char('a' + i)), key);
    }
    stores.ClipData.PackStore();
    stores.NoteData.PackStore();
    stores.ClipData.AddItem(std::string(4000, 'z'), "clip new");
    ASSERT_TRUE(stores.ClipData.LocateKey("clip0"));
    stores.ClipData.RemoveItem();
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(stores.NoteData.LocateKey("clip" + std::to_string(i)));
        stores.NoteData.ReplaceItem(std::string(100, 'R'));
    }
    const auto gapShare = [](const qdb::TQDB& store) {
        return double(store.GapBytes()) / double(store.DataLength());
    };
    ASSERT_GT(gapShare(stores.ClipData), 0.0);
    ASSERT_LT(gapShare(stores.ClipData), 0.25);
    ASSERT_GT(gapShare(stores.NoteData), 0.25);
    const Items clips = readStoreFile(storePath(StoreId::ClipData));
    const Items notes = readStoreFile(storePath(StoreId::NoteData));

    EXPECT_TRUE(maintenance.packOnClose());
    EXPECT_GT(stores.ClipData.GapBytes(), 0);
    EXPECT_EQ(stores.NoteData.GapBytes(), 0);
    EXPECT_TRUE(maintenance.closeStores());
    EXPECT_EQ(messages.messages(), QStringList{});
    verifyStoreFiles(dir);
    EXPECT_EQ(readStoreFile(storePath(StoreId::ClipData)), clips);
    EXPECT_EQ(readStoreFile(storePath(StoreId::NoteData)), notes);
    qdb::TQDB clipData;
    clipData.SetReadOnly(true);
    clipData.SetFileName(local(storePath(StoreId::ClipData)));
    EXPECT_EQ(clipData.JournalLength(), 0);
    EXPECT_GT(clipData.GapBytes(), 0);
}

// Packing at close stops at the first failing store; every store is still written at the end.
TEST_F(MaintenanceFixture, APackingErrorAtCloseIsShownOnceAndTheStoresStillClose) {
    // Details gets a file in a folder of its own that can be taken away for a moment.
    const QString work = path("work");
    ASSERT_TRUE(QDir().mkdir(work));
    const QString detailsFile =
        work + "/" + QString::fromLatin1(storeFile(StoreId::Details).fileName);
    stores.Details.SetFileName(local(detailsFile));
    for (const StoreFile& f : kStoreFiles) {
        stores.store(f.id).AddItem("gap", "gap");
        stores.store(f.id).LocateKey("gap");
        stores.store(f.id).RemoveItem();
    }
    addEverywhere("last");
    ASSERT_TRUE(QDir().rename(work, path("away")));
    const bool packed = maintenance.packOnClose();
    ASSERT_TRUE(QDir().rename(path("away"), work));
    EXPECT_FALSE(packed);
    EXPECT_EQ(messages.messages(), QStringList{kPackProblemMessage});
    EXPECT_EQ(stores.ClipData.GapBytes(), 0);
    for (StoreId id : {StoreId::Details, StoreId::Categories, StoreId::NoteData, StoreId::Rules,
                       StoreId::HotKeys})
        EXPECT_GT(stores.store(id).GapBytes(), 0) << storeFile(id).fileName;

    EXPECT_TRUE(maintenance.closeStores());
    for (const StoreFile& f : kStoreFiles)
        EXPECT_TRUE(
            readStoreFile(f.id == StoreId::Details ? detailsFile : path(f.fileName)).count("last"))
            << f.fileName;
}

// Damaged copies of real store files: an index that lost an entry (N lowered) and one that
// lists a key twice, differing in case only. The pack at close would drop those contents, so
// each file is kept as it was beside it first, and the message says so once.
TEST_F(MaintenanceFixture, APackAtCloseKeepsWhatTheIndexDoesNotList) {
    // ClipData, packed as every close leaves it, then its index's N lowered by one: the
    // entry written last (the first key, "lost") is no longer listed.
    stores.ClipData.AddItem("the only copy of a clip", "a lost");
    stores.ClipData.PackStore();
    stores.ClipData.SetFileName("");
    QByteArray clipData = fileBytes(storePath(StoreId::ClipData));
    const qsizetype n = clipData.lastIndexOf(QByteArray("QIX\0", 4)) + 8;
    clipData[n] = char(clipData[n] - 1);
    writeFileBytes(storePath(StoreId::ClipData), clipData);
    // NoteData with the keys ABC and abc.
    stores.NoteData.SetFileName("");
    QByteArray notes = QByteArray("QDB\0\x0a\0\0\0", 8) + "upperlower" +
                       QByteArray("QIX\0\x24\0\0\0\x02\0\0\0", 12);
    notes += QByteArray("abc\0\x05\0\0\0\x05\0\0\0\0\0\0\0", 16);
    notes += QByteArray("ABC\0\0\0\0\0\x05\0\0\0\0\0\0\0", 16);
    writeFileBytes(storePath(StoreId::NoteData), notes);
    for (StoreId id : {StoreId::ClipData, StoreId::NoteData})
        stores.store(id).SetFileName(local(storePath(id)));
    ASSERT_EQ(stores.NoteData.ItemCount(), 1);
    const QByteArray clipDataAsItWas = fileBytes(storePath(StoreId::ClipData));

    EXPECT_TRUE(maintenance.packOnClose());
    const QString clipCopy = path("clipdata.unpacked-20260131235959.qdb");
    const QString noteCopy = path("notes.unpacked-20260131235959.qdb");
    EXPECT_EQ(fileBytes(clipCopy), clipDataAsItWas);
    EXPECT_EQ(fileBytes(noteCopy), notes);
    struct stat st {};
    ASSERT_EQ(::stat(local(clipCopy).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(messages.messages().size(), 1);
    const QString message = messages.messages().front();
    EXPECT_TRUE(message.contains(clipCopy)) << message.toStdString();
    EXPECT_TRUE(message.contains(noteCopy + "\n  key listed twice: ABC")) << message.toStdString();
    // The copy holds what the pack dropped; qdb reads it.
    qdb::TQDB copy;
    copy.SetReadOnly(true);
    copy.SetFileName(local(clipCopy));
    EXPECT_GT(copy.UnaccountedBytes(), 0);
    EXPECT_EQ(stores.ClipData.GapBytes(), 0);
    EXPECT_EQ(QDir(dir).entryList({"*.unpacked-*"}).size(), 2);

    // Once: the packed stores hold nothing unlisted any more.
    clockTime = clockTime.addSecs(1);
    EXPECT_TRUE(maintenance.packOnClose());
    EXPECT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(QDir(dir).entryList({"*.unpacked-*"}).size(), 2);
}

TEST(StoreProgressTest, ShowsTheTextUnlessABulkOperationRuns) {
    struct Display : StoreProgressDisplay {
        QStringList texts;
        int processed = 0;
        void setStatusText(const QString& t) override { texts.append(t); }
        void processPendingEvents() override { ++processed; }
    };
    struct Case {
        bool bulk;
        int pct;
        QStringList texts;
        int processed;
    };
    for (const Case& c : {Case{false, 40, {"Processing Clip Data - 40%"}, 0},
                          Case{false, 100, {"Processing Clip Data - 100%"}, 0},
                          Case{false, 0, {""}, 1}, Case{true, 40, {}, 0}, Case{true, 0, {}, 0}}) {
        Display d;
        ShowStoreProgress("Clip Data", c.pct, c.bulk, d);
        EXPECT_EQ(d.texts, c.texts) << c.pct;
        EXPECT_EQ(d.processed, c.processed) << c.pct;
    }
}

} // namespace
