// A data folder that cannot be written, end to end: the scrapwell executable on a private X
// server with openbox. The start says so once; a termination signal (the session's end) closes
// the run without waiting for anybody to press OK, and the files stay as they were.

#include "testprofile.h"
#include "x11/appsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace scrapwell {
namespace {

using test::kWaitMs;
using test::waitUntil;

// How the folder is made read-only. Root writes through mode bits; the stores take a file
// without the owner's write permission as read-only all the same. A read-only mount refuses
// every write, the folder's too.
enum class ReadOnlyBy { FileModes, Mount };

// A small file system mounted over a folder, holding the folder's files, then made read-only;
// taken away again at the end.
class ReadOnlyMount {
public:
    ~ReadOnlyMount() {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
    }
    // errno when it could not be made (no permission to mount here).
    int make(const QString& dir) {
        QTemporaryDir keep;
        const QStringList names = QDir(dir).entryList(QDir::Files);
        for (const QString& name : names)
            if (!QFile::copy(dir + '/' + name, keep.filePath(name)))
                return EIO;
        dir_ = dir;
        const QByteArray path = QFile::encodeName(dir);
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, "size=16m,mode=0700") != 0)
            return errno;
        mounted_ = true;
        for (const QString& name : names)
            if (!QFile::copy(keep.filePath(name), dir + '/' + name))
                return EIO;
        if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return errno;
        return 0;
    }

private:
    QString dir_;
    bool mounted_ = false;
};

class X11ReadOnlyDataTest : public test::X11AppTest,
                            public ::testing::WithParamInterface<ReadOnlyBy> {
protected:
    QMap<QString, QByteArray> dataFiles() {
        QMap<QString, QByteArray> files;
        for (const QFileInfo& f : QDir(profile.dataDir()).entryInfoList(QDir::Files))
            files.insert(f.fileName(), test::fileBytes(f.filePath()));
        return files;
    }

    ReadOnlyMount mount;
};

TEST_P(X11ReadOnlyDataTest, WarnsOnceAtStartAndASignalClosesWithoutWaitingForAnybody) {
    // A first run makes the data folder; the next one is to back it up at the close.
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(endApplication());
    {
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.setValue("Settings/Backup", "1");
    }
    if (GetParam() == ReadOnlyBy::Mount) {
        const int error = mount.make(profile.dataDir());
        if (error == EPERM || error == EACCES)
            GTEST_SKIP() << "no permission to mount a file system here";
        ASSERT_EQ(error, 0) << std::strerror(error);
    } else {
        for (const QFileInfo& f : QDir(profile.dataDir()).entryInfoList({"*.qdb"}, QDir::Files))
            ASSERT_TRUE(QFile::setPermissions(f.filePath(), QFile::ReadOwner));
    }
    const QMap<QString, QByteArray> before = dataFiles();
    ASSERT_EQ(before.size(), 7); // the six stores and the tree file

    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray errors;
    const auto readErrors = [&] {
        app.waitForReadyRead(50);
        errors += app.readAllStandardError();
        return errors;
    };
    ASSERT_TRUE(waitUntil([&] { return readErrors().contains("cannot write to its data folder"); }))
        << errors.toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return !xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
    })) << "the main window did not show";

    // The session ends: nobody is there to answer a box.
    ASSERT_NO_FATAL_FAILURE(endApplication());
    EXPECT_EQ(app.exitCode(), 0);
    readErrors();
    EXPECT_EQ(errors.count("cannot write to its data folder"), 1) << errors.toStdString();
    // Nothing was tried that the data could not take: no packing, no backup.
    EXPECT_FALSE(errors.contains("Error Packing")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Backup")) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(profile.dataFile("Backups")));
    const QMap<QString, QByteArray> after = dataFiles();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key().endsWith(".qdb"))
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReadOnly, X11ReadOnlyDataTest,
                         ::testing::Values(ReadOnlyBy::FileModes, ReadOnlyBy::Mount),
                         [](const auto& info) {
                             return std::string(info.param == ReadOnlyBy::Mount ? "Mount"
                                                                                : "FileModes");
                         });

} // namespace
} // namespace scrapwell
