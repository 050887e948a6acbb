// Windows and typing under sway and KWin: native GTK windows (gtkentry.py) are the toplevels
// and the target of the keys of the virtual keyboard or KWin's fake input.
#include "gtkentrywindow.h"
#include "platform/keystring.h"
#include "platform/wayland/waylandsession.h"

#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace scrapwell;
using scrapwell::test::GtkEntryWindow;

namespace {

constexpr int kWaitMs = 30000;

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session->toplevels.available());
        ASSERT_TRUE(input.ready());
    }
    // Reads the compositor's events until condition holds.
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(
            [&] {
                session->connection.roundtrip();
                return condition();
            },
            kWaitMs);
    }

    std::shared_ptr<WaylandSession> session = std::make_shared<WaylandSession>();
    WaylandDesktopWindows windows{session};
    WaylandDesktopInput input{session};
};

// The window in front is known with its title and app id, found by its title, and activated
// by its handle.
TEST_F(WaylandDesktopTest, ToplevelsInFrontAreNamedFoundAndActivated) {
    GtkEntryWindow first(QStringLiteral("First GTK window"));
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(waitFor([&] {
        return windows.windowTitle(windows.foregroundWindow()) == QLatin1String("First GTK window");
    }));
    const WindowHandle firstHandle = windows.foregroundWindow();
    EXPECT_EQ(windows.windowClass(firstHandle), QStringLiteral("gtkentry.py"));
    EXPECT_FALSE(windows.isOwnProcessWindow(firstHandle));

    GtkEntryWindow second(QStringLiteral("Second GTK window"));
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(waitFor([&] { return windows.foregroundWindow() != firstHandle; }));
    EXPECT_EQ(windows.windowTitle(windows.foregroundWindow()), QStringLiteral("Second GTK window"));
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("First GTK window")), firstHandle);
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("No such window")), kNoWindow);

    input.MakeWindowActive(firstHandle, nullptr);
    EXPECT_EQ(windows.foregroundWindow(), firstHandle);
}

// The window in front is the compositor's at the moment of asking, also when its news have not
// been read yet (a busy event loop) and, on KWin, the window's title takes one more exchange.
TEST_F(WaylandDesktopTest, WindowInFrontIsKnownWhenAskedBeforeItsNewsAreRead) {
    GtkEntryWindow window(QStringLiteral("Asked at once"));
    ASSERT_TRUE(window.readyWithoutEvents());
    EXPECT_EQ(windows.windowTitle(windows.foregroundWindow()), QStringLiteral("Asked at once"));
}

// Ctrl+V through the virtual keyboard pastes the clipboard into the GTK window in front, and
// text is typed key by key with the layout's Shift.
TEST_F(WaylandDesktopTest, PasteKeysAndTypedTextReachTheWindowInFront) {
    GtkEntryWindow target(QStringLiteral("Paste target"));
    ASSERT_TRUE(target.ready());
    WaylandClipboard& clipboard = session->clipboard;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("Pasted through Ctrl+V"));
    clipboard.setMimeData(std::move(mime));

    input.TypeKeys(kCtrlVKeys);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return target.text() == QLatin1String("Pasted through Ctrl+V"); }, kWaitMs))
        << qPrintable(target.text());

    input.TypeKeys(QByteArray(" & Typed: A-Z!"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return target.text() == QLatin1String("Pasted through Ctrl+V & Typed: A-Z!"); },
        kWaitMs))
        << qPrintable(target.text());
}

} // namespace
