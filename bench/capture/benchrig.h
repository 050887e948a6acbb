#pragma once
// The whole capture against a scripted clipboard and real stores: reading, conversion, clip
// creation and the save after each capture. The stores live in a temporary folder of their
// own unless a data directory is given.

#include "benchhost.h"
#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "data/storemaintenance.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace scrapwell::bench {

// Messages nobody answers, counted: a save that failed shows one.
struct CountedMessages : UnattendedMessages {
    int shown = 0;

protected:
    void report(const QString&) override { ++shown; }
};

struct Rig {
    explicit Rig(const QString& dataDir = {}, int saveWhen = 1) {
        if (!stores.open(dataDir.isEmpty() ? dir.path() : dataDir).ok)
            std::abort();
        host.maintenance = &maintenance;
        host.saveWhen = saveWhen;
        windows.addWindow({2, QStringLiteral("notes.txt - Editor"), QStringLiteral("gedit")});
        windows.setForeground(2);
    }
    QTemporaryDir dir;
    DataStores stores;
    EditCache editCache;
    ImageCache imageCache;
    CountedMessages messages;
    MemorySettingsBackend backend;
    StoreMaintenance maintenance{stores, messages, backend};
    SystemClipClock clock;
    ClipCreator creator{
        {stores.Details, stores.ClipData, stores.NoteData}, editCache, imageCache, messages, clock};
    FakeClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    EmptyBrowserInquiry browser;
    FakeSoundPlayer sound;
    BenchHost host;
    LoadedSettings settings;
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend}};
};

// Prose of `size` characters, some of them beyond ASCII.
inline QString prose(qsizetype size) {
    static const char* const words[] = {"clipboard", "capture", "paste", "history", "window",
                                        "store",     "rules",   "name",  "café",    "日本語"};
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QString::fromUtf8(words[i % 10]) + (i % 13 == 12 ? "\n" : " ");
    return text.left(size);
}

} // namespace scrapwell::bench
