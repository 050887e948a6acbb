// Large copies into the real main window on a private X server: another program takes the
// clipboard with a 20 MB text of 400,000 lines, a 3840 x 2160 picture or a 1 MiB text, and
// the window captures and shows it through the session's real clipboard. Measured per copy:
// how long the GUI thread is busy (its CPU time, and the wall time from the change of owner
// until the event loop is idle again) and the resident memory added since before the first
// copy. Beside it, in the same run, one "xclip -o" of the same content from the same owner.
// The 1 MiB text is captured with "SaveWhen" 1 and 2: the secure save against the default.

#include "data/datastores.h"
#include "ownersession.h"
#include "platform/fake/fakebrowserinquiry.h"
#include "platform/fake/fakeclipboardchain.h"
#include "platform/fake/fakedesktopwindows.h"
#include "platform/fake/fakesoundplayer.h"
#include "platform/fake/fakeurllauncher.h"
#include "platform/messages.h"
#include "platform/qt/qtclipboard.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

using namespace scrapwell;

namespace {

enum Kind { kBigText = 0, kScreenshot = 1, kMiBText = 2 };
constexpr qint64 kBigTextBytes = 20'000'000;
constexpr int kShotWidth = 3840;
constexpr int kShotHeight = 2160;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds this thread was ready to run but waited for a CPU (other programs' load).
double runQueueWaitSeconds() {
    QFile schedstat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!schedstat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = schedstat.readAll().trimmed().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) / 1e9 : 0;
}

double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096 / (1 << 20) : 0;
}

// The size memory is compared with: the text's bytes, or the picture as 32-bit pixels.
double contentMiB(int kind) {
    switch (kind) {
    case kBigText:
        return double(kBigTextBytes) / (1 << 20);
    case kScreenshot:
        return double(kShotWidth) * kShotHeight * 4 / (1 << 20);
    default:
        return 1.0;
    }
}

// The session's real clipboard; the rest of the desktop scripted.
struct Desktop {
    QtClipboardNotifier notifier;
    QtClipboardReader clipboard;
    FakeClipboardViewerChain chain;
    FakeDesktopWindows windows;
    FakeBrowserInquiry browser;
    FakeSoundPlayer sound;
    CaptureServicesOverride services{notifier, clipboard, chain, windows, browser, sound};
};

// A main window over a fresh profile with "SaveWhen" as given.
struct Window {
    explicit Window(int saveWhen) {
        settings.writeString(QStringLiteral("SaveWhen"), QString::number(saveWhen));
        desktop.windows.addWindow(
            {2, QStringLiteral("notes.txt - Editor"), QStringLiteral("gedit")});
        desktop.windows.setForeground(2);
        window = std::make_unique<TfrmMain>(MainWindowServices{
            settings, messages, {}, {}, nullptr, &desktop.services, nullptr, &launcher});
        window->resize(1000, 700);
        window->show();
    }
    test::TestProfile profile;
    MemorySettingsBackend settings;
    UnattendedMessages messages;
    FakeUrlLauncher launcher;
    Desktop desktop;
    std::unique_ptr<TfrmMain> window;
};

QProcess* owner = nullptr;
int sequence = 0;
std::unique_ptr<Window> current;
int currentSaveWhen = 0;
double baselineRss = 0;
// Median xclip seconds per kind, measured earlier in the same run.
std::map<int, double> xclipSeconds;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray command(int kind) {
    ++sequence;
    const QByteArray seq = QByteArray::number(sequence);
    switch (kind) {
    case kBigText:
        return "words " + QByteArray::number(kBigTextBytes) + ' ' + seq + '\n';
    case kScreenshot:
        return "shot " + QByteArray::number(kShotWidth) + ' ' + QByteArray::number(kShotHeight) +
               ' ' + seq + '\n';
    default:
        return "words " + QByteArray::number(1 << 20) + ' ' + seq + '\n';
    }
}

struct Busy {
    double cpu = 0;  // seconds of GUI thread CPU
    double wall = 0; // seconds from the change of owner until the loop is idle again
    double queued = 0; // seconds of that the thread was ready but had no CPU
    bool ok = false;
};

// Hands the clipboard to the owner with new content and runs the event loop until the clip is
// stored and the GUI thread has been idle for 300 ms.
Busy copyOnce(int kind, bool expectClip) {
    Busy busy;
    DataStores* stores = current ? &current->window->stores() : nullptr;
    const qint64 before = stores ? stores->Details.ItemCount() : 0;
    const double cpu0 = threadCpuSeconds();
    const double queued0 = runQueueWaitSeconds();
    double busyQueued = queued0;
    owner->write(command(kind));
    owner->waitForBytesWritten();
    QTimer tick;
    tick.start(20);
    QElapsedTimer limit;
    limit.start();
    double lastCpu = threadCpuSeconds();
    std::int64_t lastBusyNs = nowNs();
    double busyCpu = lastCpu;
    bool stored = !expectClip;
    while (limit.elapsed() < 120000) {
        const std::int64_t t = nowNs();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double cpu = threadCpuSeconds();
        const std::int64_t now = nowNs();
        // Busy while one turn of the loop took long (the thread was inside work, computing or
        // waiting for the owner) or the thread used more than a fifth of the time.
        if (now - t > 100'000'000 || cpu - lastCpu > 0.2 * double(now - t) / 1e9 + 0.001) {
            lastBusyNs = now;
            busyCpu = cpu;
            busyQueued = runQueueWaitSeconds();
        }
        lastCpu = cpu;
        if (!stored && stores && stores->Details.ItemCount() > before)
            stored = true;
        if (stored && owner->canReadLine() && now - lastBusyNs > 300'000'000)
            break;
    }
    if (!stored || !owner->canReadLine())
        return busy;
    const QByteArray line = owner->readLine().trimmed();
    if (!line.startsWith("t0 "))
        return busy;
    busy.cpu = busyCpu - cpu0;
    busy.queued = busyQueued - queued0;
    busy.wall = double(lastBusyNs - line.mid(3).toLongLong()) / 1e9;
    busy.ok = true;
    return busy;
}

void useWindow(int saveWhen) {
    if (current && currentSaveWhen == saveWhen)
        return;
    current.reset();
    current = std::make_unique<Window>(saveWhen);
    currentSaveWhen = saveWhen;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    baselineRss = residentMiB();
}

// One "xclip -o" of what the owner offers. Argument 0: the kind of content.
void BM_XclipTransfer(benchmark::State& state) {
    const int kind = int(state.range(0));
    if (!copyOnce(kind, false).ok) {
        state.SkipWithError("the owner did not take the clipboard");
        return;
    }
    const QString target =
        kind == kScreenshot ? QStringLiteral("image/png") : QStringLiteral("UTF8_STRING");
    std::vector<double> all;
    for (auto _ : state) {
        const double s = bench::xclipSeconds(target);
        if (s < 0) {
            state.SkipWithError("xclip failed");
            return;
        }
        all.push_back(s);
        state.SetIterationTime(s);
    }
    xclipSeconds[kind] = median(all);
}

// One read of the same content through this process's Qt clipboard, as the capture reads it:
// the floor of any capture here.
void BM_QtClipboardRead(benchmark::State& state) {
    const int kind = int(state.range(0));
    if (!copyOnce(kind, false).ok) {
        state.SkipWithError("the owner did not take the clipboard");
        return;
    }
    const QString format =
        kind == kScreenshot ? QStringLiteral("image/png") : QStringLiteral("text/plain");
    for (auto _ : state) {
        const std::int64_t start = nowNs();
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        const QByteArray data = mime ? mime->data(format) : QByteArray();
        if (data.isEmpty()) {
            state.SkipWithError("nothing read");
            return;
        }
        state.SetIterationTime(double(nowNs() - start) / 1e9);
    }
}

// The copy captured and shown by the main window. Arguments: the kind of content, "SaveWhen".
void BM_WindowCapture(benchmark::State& state) {
    const int kind = int(state.range(0));
    useWindow(int(state.range(1)));
    // Memory is counted from before this content's first copy.
    baselineRss = residentMiB();
    std::vector<double> cpu, wall, queued;
    double added = 0;
    for (auto _ : state) {
        const Busy busy = copyOnce(kind, true);
        if (!busy.ok) {
            state.SkipWithError("the copy was not captured");
            return;
        }
        cpu.push_back(busy.cpu);
        wall.push_back(busy.wall);
        queued.push_back(busy.queued);
        added = std::max(added, residentMiB() - baselineRss);
        state.SetIterationTime(busy.wall);
    }
    const double floor = xclipSeconds.count(kind) ? xclipSeconds[kind] : 0;
    state.counters["busy_cpu_ms"] = median(cpu) * 1e3;
    state.counters["busy_wall_ms"] = median(wall) * 1e3;
    // On a loaded machine part of the wall time is the wait for a CPU, not this program's.
    state.counters["run_queue_wait_ms"] = median(queued) * 1e3;
    state.counters["xclip_ms"] = floor * 1e3;
    // The goal: busy at most 3 x xclip + 0.5 s, i.e. this at most 1.
    if (floor > 0)
        state.counters["wall_to_goal"] = median(wall) / (3 * floor + 0.5);
    // The most any copy left added, over the run.
    state.counters["added_rss_mb"] = added;
    if (contentMiB(kind) > 0)
        state.counters["added_rss_to_size"] = added / contentMiB(kind);
}

void kinds(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_XclipTransfer)
    ->Arg(kBigText)
    ->Arg(kScreenshot)
    ->Arg(kMiBText)
    ->Apply(kinds)
    ->Iterations(5);
BENCHMARK(BM_QtClipboardRead)->Arg(kBigText)->Arg(kScreenshot)->Apply(kinds)->Iterations(3);
BENCHMARK(BM_WindowCapture)
    ->Args({kBigText, 1})
    ->Args({kScreenshot, 1})
    ->Args({kMiBText, 1})
    ->Args({kMiBText, 2})
    ->Apply(kinds)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    bench::OwnerSession session;
    if (!session.startDisplay())
        return 1;
    QApplication app(argc, argv);
    owner = session.startOwner();
    if (!owner)
        return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    session.stopOwner();
    return 0;
}
