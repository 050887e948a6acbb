// Capture latency on a private X server: from the moment another client takes the clipboard
// to the clip being in the stores, through the real Qt clipboard reader and notifier and the
// real capture pipeline in this process. Beside it, the floor: one "xclip -o" transfer of the
// same content from the same owner, process start included.

#include "benchhost.h"
#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "data/storemaintenance.h"
#include "ownersession.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/qt/qtclipboard.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace scrapwell;

namespace {

LoadedSettings unlimited() {
    LoadedSettings settings;
    // Large copies are what is measured, not skipped.
    settings.textSize = 64 << 20;
    settings.imageSize = 64 << 20;
    return settings;
}

struct Rig {
    Rig() {
        stores.open(dir.path());
        host.maintenance = &maintenance;
        windows.addWindow({2, QStringLiteral("notes.txt - Editor"), QStringLiteral("gedit")});
        windows.setForeground(2);
        QObject::connect(&notifier, &ClipboardNotifier::clipboardChanged,
                         [this] { pipeline.CaptureClipboard(); });
    }
    QTemporaryDir dir;
    DataStores stores;
    EditCache editCache;
    ImageCache imageCache;
    UnattendedMessages messages;
    MemorySettingsBackend backend;
    StoreMaintenance maintenance{stores, messages, backend};
    SystemClipClock clock;
    ClipCreator creator{
        {stores.Details, stores.ClipData, stores.NoteData}, editCache, imageCache, messages, clock};
    QtClipboardNotifier notifier;
    QtClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    EmptyBrowserInquiry browser;
    FakeSoundPlayer sound;
    BenchHost host;
    LoadedSettings settings = unlimited();
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend}};
};

Rig* rig = nullptr;
QProcess* owner = nullptr;
int sequence = 0;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray command(benchmark::State& state) {
    ++sequence;
    return state.range(0) == 0
               ? QByteArray("text %1 %2\n")
                     .replace("%1", QByteArray::number(state.range(1)))
                     .replace("%2", QByteArray::number(sequence))
               : QByteArray("image 1920 1080 ") + QByteArray::number(sequence) + '\n';
}

// Has the owner take the clipboard with new content and waits until it is stored; the time
// from the change of owner to the stored clip, in seconds, or a negative value on failure.
double captureOnce(benchmark::State& state) {
    const std::size_t before = std::size_t(rig->stores.Details.ItemCount());
    owner->write(command(state));
    QElapsedTimer limit;
    limit.start();
    std::int64_t stored = 0;
    while (limit.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (std::size_t(rig->stores.Details.ItemCount()) > before) {
            stored = nowNs();
            break;
        }
    }
    while (stored && !owner->canReadLine() && limit.elapsed() < 60000)
        owner->waitForReadyRead(100);
    if (!stored || !owner->canReadLine())
        return -1;
    const QByteArray line = owner->readLine().trimmed();
    if (!line.startsWith("t0 "))
        return -1;
    return double(stored - line.mid(3).toLongLong()) / 1e9;
}

// Argument 0: 0 text of argument 1 bytes, 1 a 1920 x 1080 picture.
void BM_CaptureLatency(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = captureOnce(state);
        if (seconds < 0) {
            state.SkipWithError("the copy was not captured");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// One "xclip -o" of what the owner offers, the same content as the capture reads.
void BM_XclipTransfer(benchmark::State& state) {
    if (captureOnce(state) < 0) {
        state.SkipWithError("the owner did not take the clipboard");
        return;
    }
    const QString target =
        state.range(0) == 0 ? QStringLiteral("UTF8_STRING") : QStringLiteral("image/png");
    for (auto _ : state) {
        const double s = bench::xclipSeconds(target);
        if (s < 0) {
            state.SkipWithError("xclip failed");
            return;
        }
        state.SetIterationTime(s);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 1 << 10})->Args({0, 1 << 20})->Args({1, 0});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
BENCHMARK(BM_XclipTransfer)->Apply(sizes);
BENCHMARK(BM_CaptureLatency)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    bench::OwnerSession session;
    if (!session.startDisplay())
        return 1;
    QGuiApplication app(argc, argv);
    Rig theRig;
    rig = &theRig;
    owner = session.startOwner();
    if (!owner)
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.stopOwner();
    return 0;
}
