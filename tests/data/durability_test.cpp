// A writer process killed at random moments: every store file must pass `qdb verify`, the
// stores must still open and hold every save the writer had completed, and nothing the killed
// writers left may stay behind once the stores were opened and closed again.

#include "data/storemaintenance.h"
#include "datatestutil.h"
#include "scriptedmessages.h"
#include "settings/settingsbackend.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

std::string clipKey(int n) {
    char key[32];
    std::snprintf(key, sizeof key, "20260101000000%d", 1000 + n);
    return key;
}

std::string clipContent(int n) {
    // Sizes vary so that rebuilding the files takes a while.
    return "content of clip " + std::to_string(n) + std::string(100 + (n * 7919) % 20000, 'c');
}

// The child: captures clips and saves as "SaveWhen" says after every clip (2 writes the files
// through to the disk, 1 writes them for a crash of the program only) and reports the number of
// clips the saved stores hold. With 1, "&Save" or a backup follows every third clip, so that
// those are killed too.
[[noreturn]] void runWriter(const QString& dir, int reportFd, int saveWhen) {
    DataStores stores;
    if (!stores.open(dir).ok)
        _exit(2);
    ScriptedUserMessages messages;
    MemorySettingsBackend settings;
    StoreMaintenance maintenance(stores, messages, settings);
    // A folder of its own for every backup of every writer.
    QDateTime backupTime = QDateTime::currentDateTime().addDays(::getpid() % 10000);
    maintenance.setClock([&backupTime] { return backupTime = backupTime.addSecs(1); });
    auto report = [&](std::int32_t saved) {
        if (!messages.messages().isEmpty())
            _exit(3);
        if (::write(reportFd, &saved, sizeof saved) != sizeof saved)
            _exit(4);
    };
    for (;;) {
        const int n = stores.Details.ItemCount();
        const std::string key = clipKey(n);
        // A writer killed in the middle of a save may have saved content and note already.
        for (qdb::TQDB* s : {&stores.ClipData, &stores.NoteData}) {
            const std::string content = s == &stores.ClipData ? clipContent(n) : "note " + key;
            if (s->LocateKey(key))
                s->ReplaceItem(content);
            else
                s->AddItem(content, key);
        }
        stores.Details.AddItem("record " + key, key);
        maintenance.tbSaveClick(saveWhen);
        report(n + 1);
        if (saveWhen != 2 && n % 3 == 2) {
            // Every other "&Save" is a backup, which saves the stores too.
            if (n % 6 == 5 ? maintenance.BackupData(2).isEmpty() : !maintenance.Save1Click())
                _exit(3);
            if (!messages.messages().isEmpty())
                _exit(3);
        }
    }
}

// Files below root (hidden ones too) whose names match filters; every file without filters.
QStringList filesBelow(const QString& root, const QStringList& filters = {}) {
    QStringList files;
    QDirIterator it(root, filters, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// One writer in the given mode, killed at a random moment; then its store files verified and
// every clip it reported found. `expected` is the number of clips saved so far.
void killWriterAndCheck(const QString& dir, int saveWhen, std::mt19937& rng, int& expected) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        runWriter(dir, fds[1], saveWhen);
    }
    ::close(fds[1]);
    ::usleep(std::uniform_int_distribution<useconds_t>(1000, 150000)(rng));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself with " << WEXITSTATUS(status);

    std::int32_t report = 0;
    QByteArray reports;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        reports.append(buf, n);
    ::close(fds[0]);
    const qsizetype whole = reports.size() / qsizetype(sizeof report);
    if (whole > 0) {
        std::memcpy(&report, reports.constData() + (whole - 1) * sizeof report, sizeof report);
        ASSERT_GE(report, expected);
        expected = report;
    }

    SCOPED_TRACE("saved " + std::to_string(expected));
    // Before anything opens them again: exactly as the killed writer left them.
    verifyStoreFiles(dir);
    if (::testing::Test::HasFatalFailure())
        return;
    DataStores stores;
    const auto opened = stores.open(dir);
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    ASSERT_GE(stores.Details.ItemCount(), expected);
    for (int n = 0; n < expected; ++n) {
        const std::string key = clipKey(n);
        std::string content;
        ASSERT_TRUE(stores.Details.LocateKey(key)) << key;
        stores.Details.ReadItem(content);
        ASSERT_EQ(content, "record " + key);
        ASSERT_TRUE(stores.ClipData.LocateKey(key)) << key;
        stores.ClipData.ReadItem(content);
        ASSERT_EQ(content, clipContent(n));
        ASSERT_TRUE(stores.NoteData.LocateKey(key)) << key;
        stores.NoteData.ReadItem(content);
        ASSERT_EQ(content, "note " + key);
    }
    // A killed backup leaves whole store files or none.
    QDirIterator backups(dir + "/Backups", {"*.qdb"}, QDir::Files, QDirIterator::Subdirectories);
    while (backups.hasNext())
        ASSERT_NO_THROW(readStoreFile(backups.next())) << backups.filePath().toStdString();
    // Whatever a store holds beyond the last save is readable too.
    for (const StoreFile& f : kStoreFiles)
        ASSERT_NO_THROW(readStore(stores.store(f.id))) << f.fileName;
    ASSERT_TRUE(stores.closeAll().empty());
}

TEST(DurabilityTest, KilledWritersLeaveStoresHoldingEveryCompletedSave) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + "/data";
    const QString work = tmp.path() + "/work";
    ASSERT_TRUE(QDir().mkdir(dir));
    ASSERT_TRUE(QDir().mkdir(work));
    // Work files of the stores go to a folder of this test, also when an assertion ends it.
    struct TmpDirGuard {
        std::optional<std::string> old;
        explicit TmpDirGuard(const std::string& dir) {
            if (const char* t = std::getenv("TMPDIR"))
                old = t;
            setenv("TMPDIR", dir.c_str(), 1);
        }
        ~TmpDirGuard() {
            if (old)
                setenv("TMPDIR", old->c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
    };
    std::optional<TmpDirGuard> tmpGuard(std::in_place, local(work));

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int expected = 0;
    int rounds = 0;
    QElapsedTimer timer;
    timer.start();
    while (rounds < 30 && timer.elapsed() < 60000) {
        ++rounds;
        const int saveWhen = rounds % 2 == 0 ? 2 : 1;
        SCOPED_TRACE("round " + std::to_string(rounds) + ", \"SaveWhen\" " +
                     std::to_string(saveWhen));
        killWriterAndCheck(dir, saveWhen, rng, expected);
        // The stores are closed; what the killed writers left is looked at below all the same.
        if (HasFatalFailure())
            break;
    }
    tmpGuard.reset();
    if (!HasFatalFailure()) {
        EXPECT_GT(expected, 0) << "no save completed in " << rounds << " rounds";
        EXPECT_TRUE(QDir(dir + "/Backups").exists());
    }

    // Store files, half-written files and the work files the killed writers left: owner-only.
    for (const QString& root : {dir, work}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            struct stat st {};
            ASSERT_EQ(::stat(local(file).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0077, 0u) << file.toStdString();
        }
    }
    // Once the stores were opened and closed again, nothing of the killed writers is left: no
    // work file in the temporary folder, no half-written file in the data directory.
    const QStringList workFiles = filesBelow(work);
    EXPECT_TRUE(workFiles.isEmpty()) << workFiles.size() << " files left in the temporary folder:\n"
                                     << workFiles.mid(0, 10).join('\n').toStdString();
    const QStringList halfWritten = filesBelow(dir, {"*.tmp"});
    EXPECT_TRUE(halfWritten.isEmpty())
        << halfWritten.size() << " files left in the data directory:\n"
        << halfWritten.mid(0, 10).join('\n').toStdString();
}

} // namespace
