// The per-user lock inside one process: its file, and a folder that cannot hold it.

#include "platform/instancechannel.h"
#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace scrapwell {
namespace {

TEST(InstanceLockTest, HeldUntilReleasedAndThenFreeAgain) {
    QTemporaryDir dir;
    {
        InstanceLock lock(dir.path());
        EXPECT_EQ(lock.fileName(), dir.filePath(QStringLiteral("Scrapwell_Single_Instance.lock")));
        EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
        EXPECT_TRUE(QFileInfo::exists(lock.fileName()));
        // The same process again is still a live holder.
        InstanceLock other(dir.path());
        EXPECT_EQ(other.tryAcquire(), InstanceLock::Result::HeldByAnother);
        EXPECT_FALSE(other.held());
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Scrapwell_Single_Instance.lock"))));
    InstanceLock again(dir.path());
    EXPECT_EQ(again.tryAcquire(), InstanceLock::Result::Acquired);
}

// A copy killed between making the lock and writing its process id into it leaves a lock that
// names nobody: once it is older than that moment, the next copy takes it over.
TEST(InstanceLockTest, ALockThatNamesNobodyIsTakenOverOnceItIsOld) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Scrapwell_Single_Instance.lock"));
    QFile empty(name);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    {
        InstanceLock fresh(dir.path());
        EXPECT_EQ(fresh.tryAcquire(), InstanceLock::Result::HeldByAnother);
    }
    ASSERT_TRUE(empty.open(QIODevice::ReadWrite));
    ASSERT_TRUE(empty.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                  QFileDevice::FileModificationTime));
    empty.close();
    InstanceLock lock(dir.path());
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
    EXPECT_TRUE(lock.held());
}

TEST(InstanceLockTest, FolderThatCannotHoldTheLockIsUnavailableNotHeld) {
    QTemporaryDir dir;
    // A path through a regular file: no lock file can be made there, even as root.
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    InstanceLock lock(file.fileName() + QStringLiteral("/run"));
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Unavailable);
}

} // namespace
} // namespace scrapwell

namespace scrapwell {
namespace {

TEST(InstanceChannelTest, SecondStartReachesTheRunningCopy) {
    QTemporaryDir dir;
    InstanceChannel running(dir.path());
    ASSERT_TRUE(running.listen());
    // Only the user may connect.
    EXPECT_EQ(QFile::permissions(running.socketName()) &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    int requests = 0;
    QObject::connect(&running, &InstanceChannel::showRequested, [&] { ++requests; });
    bool answered = false;
    std::thread second([&] { answered = InstanceChannel(dir.path()).askRunningCopyToShow(10000); });
    QElapsedTimer clock;
    clock.start();
    while (requests == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(answered);
}

// A command with its argument reaches the running copy as sent, after the second start has its
// answer; a request to show stays what it was.
TEST(InstanceChannelTest, CommandsOfASecondStartReachTheRunningCopy) {
    QTemporaryDir dir;
    InstanceChannel running(dir.path());
    ASSERT_TRUE(running.listen());
    QList<QPair<QString, QString>> commands;
    int shows = 0;
    QObject::connect(&running, &InstanceChannel::commandRequested,
                     [&](const QString& command, const QString& argument) {
                         commands.append({command, argument});
                     });
    QObject::connect(&running, &InstanceChannel::showRequested, [&] { ++shows; });
    const QList<QPair<QString, QString>> sent = {
        {QStringLiteral("paste-picker"), QString()},
        {QStringLiteral("clip-hotkey"), QStringLiteral("1P")},
        // A line break cannot start a request of its own.
        {QStringLiteral("clip-hotkey"), QStringLiteral("F5\nshow")},
    };
    for (const auto& request : sent) {
        bool answered = false;
        std::thread second([&] {
            answered = InstanceChannel(dir.path())
                           .askRunningCopyToRun(request.first, request.second, 10000);
        });
        QElapsedTimer clock;
        clock.start();
        const qsizetype before = commands.size();
        while (commands.size() == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        second.join();
        EXPECT_TRUE(answered);
    }
    const QList<QPair<QString, QString>> expected = {
        sent[0], sent[1], {QStringLiteral("clip-hotkey"), QStringLiteral("F5 show")}};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(shows, 0);
}

TEST(InstanceChannelTest, NoRunningCopyAnswersNothing) {
    QTemporaryDir dir;
    EXPECT_FALSE(InstanceChannel(dir.path()).askRunningCopyToShow(200));
}

} // namespace
} // namespace scrapwell
