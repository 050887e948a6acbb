#pragma once

// The main window's desktop services, all scripted, for tests that run a real TfrmMain.

#include "data/datastores.h"
#include "model/detailrecord.h"
#include "platform/fake/fakebrowserinquiry.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakeclipboardwriter.h"
#include "platform/fake/fakedesktopinput.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakeglobalhotkeys.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/globalhotkeys.h"
#include "platform/keystring.h"
#include "ui/main.h"

#include <QByteArrayView>
#include <string_view>

namespace scrapwell::test {

// Typed keys reach the desktop's grabs like real ones: a typed Ctrl+V presses the hotkey
// registered for it, if any.
class GrabbingDesktopInput : public FakeDesktopInput {
public:
    GrabbingDesktopInput(FakeDesktopWindows* windows, FakeGlobalHotkeys& hotkeys)
        : FakeDesktopInput(windows), hotkeys_(hotkeys) {}
    void TypeKeys(const QByteArray& keys) override {
        FakeDesktopInput::TypeKeys(keys);
        if (keys == kCtrlVKeys && hotkeys_.press(kHotkeyControl, 'V'))
            ++grabbedCtrlV;
    }
    int grabbedCtrlV = 0;

private:
    FakeGlobalHotkeys& hotkeys_;
};

// The capture's services are always given; input, hotkeys and the clipboard writer only where
// a fixture hands them to the window (the window does without them when they are null).
struct FakeDesktop {
    // Hands the window the typing, the system-wide hotkeys and the clipboard writer too.
    void enablePasting() {
        desktop.input = &input;
        desktop.hotkeys = &hotkeys;
        desktop.clipboardWriter = &writer;
    }

    FakeClipboardNotifier notifier;
    FakeClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    FakeBrowserInquiry browser;
    FakeSoundPlayer sound;
    FakeGlobalHotkeys hotkeys;
    GrabbingDesktopInput input{&windows, hotkeys};
    FakeClipboardWriter writer;
    CaptureServicesOverride desktop{notifier, clipboard, chain, windows, browser, sound};
};

// Stores a clip as the capture does: its detail record and its data under one key.
inline void addClip(DataStores& stores, std::string_view key, const DetailRecord& record,
                    QByteArrayView data) {
    const QByteArray bytes = serializeDetailRecord(record);
    stores.Details.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())), key);
    stores.ClipData.AddItem(std::string_view(data.data(), std::size_t(data.size())), key);
}

} // namespace scrapwell::test
