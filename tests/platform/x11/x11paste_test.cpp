// A rule's paste into a window on a real desktop: the capture's PasteIntoWindow with the
// session's windows and input, into a line edit that owns the clipboard.
#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "children.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "edithelper.h"
#include "platform/fake/fakebrowserinquiry.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/x11/x11desktopinput.h"
#include "platform/x11/x11desktopwindows.h"
#include "scriptedmessages.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

struct SystemClock : ClipClock {
    QDateTime currentDateTime() const override { return QDateTime::currentDateTime(); }
    quint32 tickCount() const override { return 1; }
};

struct Host : CaptureHost {
    void setTimerEnabled(bool) override {}
    WindowHandle mainWindow() override { return kNoWindow; }
    bool copyingClip() override { return false; }
    QString defaultCategoryKey() override { return {}; }
    void processPendingEvents() override { QCoreApplication::processEvents(); }
    void saveStores() override {}
    void resetShownItem() override {}
    void tuneStoreCaches() override {}
    void setPastePickerHotKeyActive(bool) override {}
};

TEST(X11Paste, RulePasteTypesIntoTheNamedWindowAndReturnsToTheOneInFront) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    DataStores stores;
    ASSERT_TRUE(stores.open(tmp.path()).ok);
    EditCache editCache;
    ImageCache imageCache;
    ScriptedUserMessages messages;
    SystemClock clock;
    ClipCreator creator{
        {stores.Details, stores.ClipData, stores.NoteData}, editCache, imageCache, messages, clock};
    FakeClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeBrowserInquiry browser;
    FakeSoundPlayer sound;
    Host host;
    LoadedSettings settings;
    MemorySettingsBackend backend;
    X11DesktopWindows windows;
    X11DesktopInput input;
    ASSERT_TRUE(windows.connected());
    ASSERT_TRUE(input.connected());
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend, &input}};

    const QString text = QStringLiteral("pasted by the rule");
    EditHelper target, front;
    const WindowHandle targetWindow = target.start(QStringLiteral("Rule target"), text);
    ASSERT_NE(targetWindow, kNoWindow);
    const WindowHandle frontWindow = front.start(QStringLiteral("Where the user works"));
    ASSERT_NE(frontWindow, kNoWindow);
    input.MakeWindowActive(frontWindow, nullptr);
    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == frontWindow; }));

    pipeline.PasteIntoWindow(windows.HandleFromTitle(QStringLiteral("Rule target")));
    EXPECT_TRUE(waitUntil([&] { return target.text() == text; })) << qPrintable(target.text());
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() == frontWindow; }))
        << "in front: " << windows.foregroundWindow();
    EXPECT_EQ(front.text(), QString());
}

} // namespace
