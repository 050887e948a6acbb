// The tray end to end: the scrapwell executable on a private X server with openbox and an
// XEmbed notification area (trayer). The icon docks, the window's close button (Alt+F4 through
// the window manager) hides it or ends the application as "CloseButton" says, "StartMin"
// never maps the window, and a double click on the icon brings it back.

#include "testprofile.h"
#include "x11/appsession.h"

#include <QSettings>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::kWaitMs;
using test::waitUntil;

class X11TrayTest : public test::X11AppTest {
protected:
    X11TrayTest() : X11AppTest({"trayer", "xwininfo"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(X11AppTest::SetUp());
        QProcess& trayer = child();
        trayer.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                "--width", "120", "--height", "28", "--SetDockType", "true"});
        ASSERT_TRUE(trayer.waitForStarted(kWaitMs));
        ASSERT_TRUE(waitUntil([&] { return !panel().isEmpty(); })) << "trayer did not start";
        // The panel's own windows, before any icon docks.
        QThread::msleep(300);
        baseline = docked();
    }
    void set(const QString& name, const QString& value) {
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.setValue("Settings/" + name, value);
        ini.sync();
    }
    // trayer's windows (its panel among them).
    QByteArray panel() { return xdotool({"search", "--class", "trayer"}); }
    // The windows inside them (the icon's among them once it is docked).
    QByteArray docked() {
        QByteArray windows;
        for (const QByteArray& id : panel().split('\n')) {
            if (id.isEmpty())
                continue;
            QProcess& p = child();
            p.start("xwininfo", {"-tree", "-id", QString::fromLatin1(id)});
            p.waitForFinished(kWaitMs);
            // Lines of the tree, each starting with a window id.
            for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
                if (line.trimmed().startsWith("0x"))
                    windows += line.trimmed() + '\n';
        }
        return windows;
    }
    // The icon's window: one that was not in the panel before the application started.
    QByteArray icon() {
        for (const QByteArray& line : docked().split('\n'))
            if (!line.isEmpty() && !baseline.contains(line.split(' ').value(0)))
                return line.split(' ').value(0);
        return {};
    }
    bool iconDocked() { return !icon().isEmpty(); }
    bool windowShown() {
        return !xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
    }
    // Double click on the docked icon.
    void doubleClickIcon() {
        const QByteArray window = icon();
        ASSERT_FALSE(window.isEmpty());
        xdotool({"mousemove", "--window", QString::fromLatin1(window), "5", "5"});
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    }
    // Alt+F4 goes to the window in front: press it only once the main window is there, and
    // again while done() does not hold (a busy server can let the activation slip).
    void pressCloseButton(const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5 && !done(); ++attempt) {
            xdotool({"windowactivate", "--sync", mainWindow});
            if (xdotool({"getactivewindow"}) == mainWindow.toLatin1())
                xdotool({"key", "alt+F4"});
            waitUntil(done, 10000);
        }
    }

    QByteArray baseline;
};

TEST_F(X11TrayTest, IconDocksAndTheCloseButtonHidesTheWindowIntoIt) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_TRUE(waitUntil([&] { return iconDocked(); })) << "the icon did not dock";
    pressCloseButton([&] { return !windowShown(); });
    ASSERT_FALSE(windowShown()) << "the window stayed";
    // Still running, reachable through the icon.
    QThread::msleep(500);
    EXPECT_EQ(app.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(doubleClickIcon());
    EXPECT_TRUE(waitUntil([&] { return windowShown(); })) << "the icon did not bring it back";
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

TEST_F(X11TrayTest, WithoutCloseButtonSettingTheCloseButtonEndsTheApplication) {
    set("CloseButton", "0");
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_TRUE(waitUntil([&] { return iconDocked(); }));
    const auto ended = [&] {
        return app.state() == QProcess::NotRunning || app.waitForFinished(1);
    };
    pressCloseButton(ended);
    ASSERT_TRUE(ended() || app.waitForFinished(kWaitMs)) << "still running";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    // The orderly close wrote the layout.
    QSettings ini(profile.iniFile(), QSettings::IniFormat);
    EXPECT_FALSE(ini.value("Settings/Width").toString().isEmpty());
}

TEST_F(X11TrayTest, StartMinNeverMapsTheWindow) {
    set("StartMin", "1");
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    bool seen = false;
    ASSERT_TRUE(waitUntil([&] {
        seen = seen || windowShown();
        return iconDocked();
    })) << "the icon did not dock";
    // A while longer: the start is over and nothing showed.
    for (int i = 0; i < 20; ++i) {
        seen = seen || windowShown();
        QThread::msleep(50);
    }
    EXPECT_FALSE(seen) << "the window showed";
    EXPECT_EQ(app.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(doubleClickIcon());
    EXPECT_TRUE(waitUntil([&] { return windowShown(); }));
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

} // namespace
} // namespace scrapwell

namespace scrapwell {
namespace {

// No notification area at all: hiding minimises, and a second start brings the window back.
class X11NoTrayTest : public test::X11AppTest {};

TEST_F(X11NoTrayTest, SecondStartBringsTheRunningCopyForward) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    const auto shown = [&] {
        return !xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
    };
    xdotool({"windowminimize", mainWindow});
    ASSERT_TRUE(waitUntil([&] { return !shown(); })) << "the window did not go";
    QProcess& second = child();
    second.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return shown(); })) << "the running copy did not come forward";
    EXPECT_EQ(app.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

} // namespace
} // namespace scrapwell
