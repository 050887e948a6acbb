// A rule's paste into a window on a real desktop: the capture's PasteIntoWindow with the
// session's windows and input, into a line edit that owns the clipboard, and into an xterm,
// whose Shift+Insert pastes the primary selection.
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
#include "platform/qt/qtclipboardwriter.h"
#include "platform/x11/x11desktopinput.h"
#include "platform/x11/x11desktopwindows.h"
#include "scriptedmessages.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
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

// The capture's pipeline on the session's windows and input, with the desktop's clipboard
// writer.
class X11Paste : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(stores.open(tmp.path()).ok);
        ASSERT_TRUE(windows.connected());
        ASSERT_TRUE(input.connected());
    }

    QTemporaryDir tmp;
    DataStores stores;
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
    QtClipboardWriter writer;
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend, &input, &writer}};
};

TEST_F(X11Paste, RulePasteTypesIntoTheNamedWindowAndReturnsToTheOneInFront) {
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

TEST_F(X11Paste, RulePasteIntoATerminalGivesTheCopyNotTheMouseSelection) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        << "xterm is not installed";
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile file(tmp.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Another program's copy, and an older mouse selection of a third.
    const QByteArray copied = "echo copied";
    Child copier, selector, terminal;
    ASSERT_TRUE(
        copier.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i",
                                               writeFile(QStringLiteral("copied"), copied)}));
    ASSERT_TRUE(selector.start(QStringLiteral("xclip"),
                               {"-quiet", "-selection", "primary", "-i",
                                writeFile(QStringLiteral("selected"), "ls selected")}));
    // The terminal's shell writes every byte it receives to a file.
    const QString ready = tmp.filePath(QStringLiteral("ready"));
    const QString received = tmp.filePath(QStringLiteral("received"));
    ASSERT_TRUE(
        terminal.start(QStringLiteral("xterm"),
                       {"-T", "Rule terminal", "-e", "sh", "-c",
                        QStringLiteral("umask 077; stty raw -echo; : > '%1'; exec cat > '%2'")
                            .arg(ready, received)}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }));
    WindowHandle target = kNoWindow;
    ASSERT_TRUE(waitUntil([&] {
        target = windows.HandleFromTitle(QStringLiteral("Rule terminal"));
        return target != kNoWindow;
    }));

    pipeline.PasteIntoWindow(target);
    auto content = [&] {
        QFile file(received);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return !content().isEmpty(); })) << "nothing arrived";
    QTest::qWait(300);
    EXPECT_EQ(content(), copied);
    // The selection holds the older text again.
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), "ls selected");
}

} // namespace
