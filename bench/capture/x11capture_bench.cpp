// Capture latency on a private X server: from the moment another client takes the clipboard
// to the clip being in the stores, through the real Qt clipboard reader and notifier and the
// real capture pipeline in this process. Beside it, the floor: one "xclip -o" transfer of the
// same content from the same owner, process start included. When sway is installed, the same
// capture through Wayland's data control on a private headless sway, in the same run, and at
// the end the medians of both and their ratio.

#include "../../tests/platform/wayland/swaysession.h"
#include "../../tests/platform/x11/xsession.h"
#include "benchhost.h"
#include "capture/capturepipeline.h"
#include "capture/clipcreation.h"
#include "content/editcache.h"
#include "content/imagecache.h"
#include "data/datastores.h"
#include "data/storemaintenance.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/qt/qtclipboard.h"
#include "platform/wayland/waylandsession.h"
#include "settings/loadsettings.h"
#include "settings/settingsbackend.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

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
    Rig(ClipboardNotifier& notifier, ClipboardReader& clipboard)
        : notifier(notifier), clipboard(clipboard) {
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
    ClipboardNotifier& notifier;
    ClipboardReader& clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    EmptyBrowserInquiry browser;
    FakeSoundPlayer sound;
    BenchHost host;
    LoadedSettings settings = unlimited();
    CapturePipeline pipeline{{clipboard, chain, windows, browser, sound, creator, editCache,
                              imageCache, host, messages, settings, backend}};
};

// The capture through X11 and through Wayland, each with its own clipboard owner.
enum Backend { X11 = 0, Wayland = 1 };
Rig* rigs[2] = {};
QProcess* owners[2] = {};
// Each text capture's seconds by backend and size, for the closing comparison.
std::map<std::pair<int, std::int64_t>, std::vector<double>> samples;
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
double captureOnce(benchmark::State& state, Backend backend = X11) {
    Rig* rig = rigs[backend];
    QProcess* owner = owners[backend];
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
void captureLatency(benchmark::State& state, Backend backend) {
    if (!rigs[backend]) {
        state.SkipWithError("no session for this backend");
        return;
    }
    for (auto _ : state) {
        const double seconds = captureOnce(state, backend);
        if (seconds < 0) {
            state.SkipWithError("the copy was not captured");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
void BM_CaptureLatency(benchmark::State& state) {
    captureLatency(state, X11);
}
void BM_WaylandCaptureLatency(benchmark::State& state) {
    captureLatency(state, Wayland);
}

// The same text captured through X11 and through Wayland in turn, so that both see the same
// load on the machine; the time of the pair per iteration, each capture's for the comparison.
void BM_CaptureX11ThenWayland(benchmark::State& state) {
    if (!rigs[Wayland]) {
        state.SkipWithError("no Wayland session");
        return;
    }
    for (auto _ : state) {
        double pair = 0;
        for (const Backend backend : {X11, Wayland}) {
            const double seconds = captureOnce(state, backend);
            if (seconds < 0) {
                state.SkipWithError("the copy was not captured");
                return;
            }
            samples[{backend, state.range(1)}].push_back(seconds);
            pair += seconds;
        }
        state.SetIterationTime(pair);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
        QProcess xclip;
        xclip.setStandardOutputFile(QProcess::nullDevice());
        const std::int64_t start = nowNs();
        xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", target});
        if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0) {
            state.SkipWithError("xclip failed");
            return;
        }
        state.SetIterationTime(double(nowNs() - start) / 1e9);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 1 << 10})->Args({0, 1 << 20})->Args({1, 0});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
BENCHMARK(BM_XclipTransfer)->Apply(sizes);
BENCHMARK(BM_CaptureLatency)->Apply(sizes);
void textSizes(benchmark::internal::Benchmark* b) {
    b->Args({0, 1 << 10})->Args({0, 1 << 20});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
BENCHMARK(BM_WaylandCaptureLatency)->Apply(textSizes);
BENCHMARK(BM_CaptureX11ThenWayland)->Apply(textSizes);

} // namespace

int main(int argc, char** argv) {
    test::XSession session;
    QString error;
    if (!session.start(&error)) {
        fprintf(stderr, "no X session: %s\n", qPrintable(error));
        return 1;
    }
    test::SwaySession sway;
    if (!sway.start(false, &error))
        fprintf(stderr, "no Wayland session, the X11 capture only: %s\n", qPrintable(error));
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    QtClipboardNotifier x11Notifier;
    QtClipboardReader x11Reader;
    Rig x11Rig(x11Notifier, x11Reader);
    std::unique_ptr<WaylandSession> wayland;
    std::unique_ptr<WaylandClipboardReader> waylandReader;
    std::unique_ptr<Rig> waylandRig;
    if (!sway.waylandDisplay().isEmpty()) {
        wayland = std::make_unique<WaylandSession>();
        waylandReader = std::make_unique<WaylandClipboardReader>(wayland->clipboard);
        waylandRig = std::make_unique<Rig>(wayland->clipboard, *waylandReader);
    }
    rigs[X11] = &x11Rig;
    rigs[Wayland] = waylandRig.get();
    QProcess theOwners[2];
    for (int backend : {X11, Wayland}) {
        if (!rigs[backend])
            continue;
        QProcess& owner = theOwners[backend];
        owner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        owner.start(QStringLiteral(CLIPBOARD_OWNER_EXECUTABLE),
                    backend == Wayland ? QStringList{QStringLiteral("--wayland")} : QStringList());
        if (!owner.waitForStarted(10000)) {
            fprintf(stderr, "the clipboard owner did not start\n");
            return 1;
        }
        owners[backend] = &owner;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The comparison the numbers above are for, from this run's captures taken in turn.
    for (const std::int64_t size : {std::int64_t(1) << 10, std::int64_t(1) << 20}) {
        const auto& x11 = samples[{X11, size}];
        const auto& wl = samples[{Wayland, size}];
        if (x11.empty() || wl.empty())
            continue;
        printf("text %7lld bytes: median X11 %.3f ms (%zu runs), Wayland %.3f ms (%zu runs), "
               "ratio Wayland/X11 %.2f\n",
               static_cast<long long>(size), median(x11) * 1e3, x11.size(), median(wl) * 1e3,
               wl.size(), median(wl) / median(x11));
    }

    for (QProcess& owner : theOwners) {
        if (owner.state() == QProcess::NotRunning)
            continue;
        owner.closeWriteChannel();
        if (!owner.waitForFinished(10000))
            owner.kill();
    }
    return 0;
}
