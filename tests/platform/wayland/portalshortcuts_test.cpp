// Global shortcuts through the portal, against a private session bus: none without a portal;
// with one that offers the interface (portalmock.py), the shortcuts are bound and a press
// arrives as its id.
#include "platform/portal/portalshortcuts.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

// Each test gets a dbus-daemon of its own, so the mock's registrations never outlive a test.
class PortalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon.waitForStarted(10000));
        // waitForStarted only means launched; with --print-address the address line arrives once
        // the daemon listens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 10000));
        address = QString::fromUtf8(daemon.readLine().trimmed());
    }
    void TearDown() override {
        // The portal ends before the bus it is connected to.
        for (QProcess* p : {&portal, &daemon}) {
            p->closeWriteChannel();
            p->terminate();
            p->waitForFinished(10000);
        }
        // connectToBus returns the existing connection of a name, so without this the next test
        // would reuse a connection to the previous daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-test"));
    }
    QDBusConnection bus() {
        return QDBusConnection::connectToBus(address, QStringLiteral("portal-test"));
    }

    QProcess daemon;
    QProcess portal;
    QString address;
};

// With no portal on the bus, both the check and the binding fail.
TEST_F(PortalShortcutsTest, NoPortalNoShortcuts) {
    PortalGlobalShortcuts shortcuts(bus());
    EXPECT_FALSE(shortcuts.available());
    EXPECT_FALSE(
        shortcuts.bind({{QStringLiteral("paste-picker"), QStringLiteral("Paste Picker")}}));
}

TEST_F(PortalShortcutsTest, BoundShortcutsReportTheirPresses) {
    portal.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(SCRAPWELL_PORTAL_MOCK), address});
    // The mock writes a line once it is registered; its error output goes into the failure
    // message.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.canReadLine(); }, 10000))
        << portal.readAllStandardError().constData();
    PortalGlobalShortcuts shortcuts(bus());
    QSignalSpy answered(&shortcuts, &PortalGlobalShortcuts::bindingAnswered);
    QSignalSpy pressed(&shortcuts, &PortalGlobalShortcuts::activated);
    ASSERT_TRUE(shortcuts.available());
    ASSERT_TRUE(shortcuts.bind({{QStringLiteral("paste-picker"), QStringLiteral("Paste Picker")},
                                {QStringLiteral("toggle"), QStringLiteral("Show or hide")}}));
    // The answer comes asynchronously; its first argument true means the portal accepted the
    // binding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answered.isEmpty(); }, 10000));
    EXPECT_TRUE(answered.first().first().toBool());
    EXPECT_EQ(shortcuts.boundIds(),
              QStringList({QStringLiteral("paste-picker"), QStringLiteral("toggle")}));
    // The test presses nothing itself: the press comes from the mock and must carry the first
    // shortcut's id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 10000));
    EXPECT_EQ(pressed.first().first().toString(), QStringLiteral("paste-picker"));
}

} // namespace
