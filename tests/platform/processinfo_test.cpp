// The executable of a process, from /proc or a folder laid out like it.
#include "platform/processinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace scrapwell;

namespace {

// Only the file name of the running test binary is compared, not its full path.
TEST(ProcessInfo, OwnProcessGivesOwnExecutable) {
    EXPECT_EQ(executableNameOfProcess(getpid()),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Builds a folder laid out like /proc under a temporary directory, with one subfolder per process
// id created on demand by process().
class FakeProc : public ::testing::Test {
protected:
    QString process(qint64 pid) {
        const QString path = dir.path() + QLatin1Char('/') + QString::number(pid);
        QDir().mkpath(path);
        return path;
    }
    // ASSERT_TRUE inside a void helper only leaves the helper, so a failed open skips the write
    // but the test goes on.
    static void write(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    QTemporaryDir dir;
};

// Each fake process exercises one fallback: the exe link, then the command line, then the name.
TEST_F(FakeProc, FallsBackFromTheLinkToTheCommandLineToTheName) {
    const QString replaced = process(42);
    // The link target carries " (deleted)"; the expected "firefox-esr" shows the suffix is dropped
    // and only the base name is kept.
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/firefox-esr/firefox-esr (deleted)"),
                            replaced + QStringLiteral("/exe")));
    const QString hidden = process(43);
    // The explicit length keeps the NUL separators; the first argument's base name wins and comm
    // is never read.
    write(hidden + QStringLiteral("/cmdline"), QByteArray("/opt/app/bin/app\0--flag\0", 24));
    write(hidden + QStringLiteral("/comm"), "ignored\n");
    const QString kernel = process(44);
    // With an empty command line the name from comm is used with its newline trimmed, and its
    // slash is kept because it is not a path.
    write(kernel + QStringLiteral("/cmdline"), "");
    write(kernel + QStringLiteral("/comm"), "kworker/0:1\n");

    EXPECT_EQ(executableNameOfProcess(42, dir.path()), QStringLiteral("firefox-esr"));
    EXPECT_EQ(executableNameOfProcess(43, dir.path()), QStringLiteral("app"));
    EXPECT_EQ(executableNameOfProcess(44, dir.path()), QStringLiteral("kworker/0:1"));
    // A missing process folder, zero, a negative id and an oversized id all give an empty name.
    for (qint64 pid : {qint64(45), qint64(0), qint64(-1), qint64(1) << 40})
        EXPECT_EQ(executableNameOfProcess(pid, dir.path()), QString()) << pid;
}

} // namespace
