// The scrapwell executable as child processes: one copy per user, and an orderly close on
// termination signals.

#include "settings/settingsbackend.h"
#include "testprofile.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

const QString kExecutable = QStringLiteral(SCRAPWELL_EXECUTABLE);

class EntryTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (QProcess* p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }
    void launch(QProcess& p) {
        p.setProcessEnvironment(profile.environment());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(kExecutable, {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // The lock file appears once the copy owns the profile (its signal handlers are in
    // place by then).
    bool waitForLock(const QProcess& p) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            // Its process id is in it: a copy killed before that left a lock that names
            // nobody yet.
            if (QFileInfo(profile.lockFile()).size() > 0)
                return true;
            if (p.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(20);
        }
        return false;
    }
    // Only a running copy: the process id of one that ended is 0, and kill(0) would signal
    // the test's whole process group.
    void signal(QProcess& p, int signalNumber) {
        const auto pid = pid_t(p.processId());
        ASSERT_GT(pid, 0) << "the copy is not running (exit code " << p.exitCode() << ")";
        ::kill(pid, signalNumber);
    }

    test::TestProfile profile;
    QProcess first;
    QProcess second;
};

TEST_F(EntryTest, SecondCopyEndsAtOnceWhileTheFirstRuns) {
    launch(first);
    ASSERT_TRUE(waitForLock(first));
    launch(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    signal(first, SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(profile.lockFile()));
}

TEST_F(EntryTest, LockOfACopyThatDiedDoesNotKeepTheNextOneOut) {
    launch(first);
    ASSERT_TRUE(waitForLock(first));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(profile.lockFile()));

    launch(second);
    // Still running after a while: it took the profile over.
    EXPECT_FALSE(second.waitForFinished(3000));
    signal(second, SIGTERM);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

// The first start adds the welcome clip to the stores' work files; only an orderly close
// puts it into the store files and writes the tree file and the layout.
class SignalTest : public EntryTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, ClosesOrderlyAndWritesTheStores) {
    launch(first);
    ASSERT_TRUE(waitForLock(first));
    signal(first, GetParam());
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const auto records = test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, QStringLiteral("Welcome to Scrapwell"));
    EXPECT_EQ(test::storeItems(profile.dataFile(QStringLiteral("clipdata.qdb"))).size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(profile.dataFile(QStringLiteral("cats.dat"))));
    QSettingsBackend settings;
    EXPECT_EQ(settings.readString(QStringLiteral("Width")), QStringLiteral("640"));
    EXPECT_TRUE(QDir(profile.tmpDir()).isEmpty()) << "work files left behind";
    EXPECT_FALSE(QFileInfo::exists(profile.lockFile()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

} // namespace
} // namespace scrapwell
