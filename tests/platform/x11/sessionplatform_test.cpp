// The factory's backends in an X11 session: each one reaches the X server the application runs
// on, not a stand-in that answers "none".
#include "children.h"
#include "platform/clipboardnotifier.h"
#include "platform/clipboardreader.h"
#include "platform/clipboardwriter.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/globalhotkeys.h"
#include "platform/platformfactory.h"

#include <QMimeData>
#include <QProcess>
#include <gtest/gtest.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

class SessionPlatform : public ::testing::Test {
protected:
    PlatformFactory platform;
};

TEST_F(SessionPlatform, WindowsAndInputSeeAndActivateTheSessionsWindows) {
    const std::unique_ptr<DesktopWindows> windows = platform.createDesktopWindows();
    const std::unique_ptr<DesktopInput> input = platform.createDesktopInput();
    Child first, second;
    ASSERT_TRUE(first.startHelper({QStringLiteral("window"), QStringLiteral("Factory first")}));
    const qint64 firstId = first.waitReady();
    ASSERT_GT(firstId, 0);
    ASSERT_TRUE(second.startHelper({QStringLiteral("window"), QStringLiteral("Factory second")}));
    const qint64 secondId = second.waitReady();
    ASSERT_GT(secondId, 0);
    ASSERT_TRUE(waitUntil([&] { return windows->foregroundWindow() == WindowHandle(secondId); }));
    EXPECT_EQ(windows->windowTitle(WindowHandle(secondId)), QStringLiteral("Factory second"));

    input->MakeWindowActive(WindowHandle(firstId), nullptr);
    EXPECT_TRUE(waitUntil([&] { return windows->foregroundWindow() == WindowHandle(firstId); }));
}

TEST_F(SessionPlatform, ClipboardWrittenIsNotifiedAndReadBack) {
    const std::unique_ptr<ClipboardNotifier> notifier = platform.createClipboardNotifier();
    int changes = 0;
    QObject::connect(notifier.get(), &ClipboardNotifier::clipboardChanged, [&] { ++changes; });
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("from the factory's writer"));
    platform.createClipboardWriter()->setMimeData(std::move(mime));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));

    const std::unique_ptr<ClipboardReader> reader = platform.createClipboardReader();
    ASSERT_TRUE(reader->open());
    EXPECT_TRUE(reader->ownedByThisProcess());
    EXPECT_EQ(reader->text(), QStringLiteral("from the factory's writer"));
    reader->close();
}

TEST_F(SessionPlatform, HotkeyPressedInTheSessionReachesTheHandler) {
    const std::unique_ptr<GlobalHotkeys> hotkeys = platform.createGlobalHotkeys();
    bool heard = false;
    hotkeys->setHotkeyHandler([&](int id) { heard = heard || id == 0xC101; });
    ASSERT_TRUE(hotkeys->registerHotKey(0xC101, kHotkeyControl | kHotkeyAlt, 'J'));
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+j")});
    ASSERT_TRUE(xdotool.waitForFinished(kWaitMs));
    EXPECT_TRUE(waitUntil([&] { return heard; }));
    hotkeys->unregisterHotKey(0xC101);
}

} // namespace
