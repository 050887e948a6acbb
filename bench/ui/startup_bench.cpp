// Start of the real main window over a large history of small text clips in the default
// category: from creating the window to the window shown with the first rows of its list
// painted, and the resident memory then; also until the whole list is there (the rest of it
// comes in idle time), and the memory then. The history is written once per run with the store
// API; every start runs in a new process (wall time, so that the reads' waits count).

#include "benchmain.h"
#include "data/datastores.h"
#include "fakedesktop.h"
#include "platform/fake/fakeurllauncher.h"
#include "platform/messages.h"
#include "settings/settingsbackend.h"
#include "testprofile.h"
#include "ui/main.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace scrapwell;

namespace {

const QString kDefault = QStringLiteral("000001000000Scrapwell");
const char* gSelf = nullptr;

void writeHistory(const QString& dir, int clips);

// The folder of the run's histories: one per size, written on first use. With
// SCRAPWELL_BENCH_DIR set they are kept there and written only once.
QString historyDir(int clips) {
    static QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/scrapwell-startup-XXXXXX"));
    static std::map<int, QString> made;
    if (auto it = made.find(clips); it != made.end())
        return it->second;
    const QString kept = qEnvironmentVariable("SCRAPWELL_BENCH_DIR");
    const QString dir = (kept.isEmpty() ? temporary.path() : kept + QStringLiteral("/startup")) +
                        QStringLiteral("/h%1").arg(clips);
    if (!QFile::exists(dir + QStringLiteral("/complete")))
        writeHistory(dir, clips);
    made[clips] = dir;
    return dir;
}

// A history of clips small text clips in the default category, written into dir with the
// store API; a file "complete" marks it done.
void writeHistory(const QString& dir, int clips) {
    QDir().mkpath(dir);
    DataStores stores;
    stores.open(dir);
    stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + kDefault).toStdString());
    stores.Categories.AddItem(std::string(4, '\0'),
                              (kNoPurgeCode + kTrashCategoryKey).toStdString());
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 copied words\\par}";
    const QDateTime first(QDate(2022, 1, 1), QTime(8, 0));
    for (int i = 0; i < clips; ++i) {
        // A few hundred copies a day.
        const QDateTime t = first.addSecs(qint64(i) * 97);
        DetailRecord r;
        r.category = kDefault;
        r.name = QStringLiteral("copied words %1").arg(i);
        r.size = QStringLiteral("20");
        r.date = formatDetailDate(t);
        r.window = QStringLiteral("Terminal");
        r.type = QStringLiteral("Text");
        const std::string key =
            (t.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(100000 + i))
                .toStdString();
        stores.Details.AddItem(serializeDetailRecord(r).toStdString(), key);
        stores.ClipData.AddItem(rtf, key);
    }
    stores.closeAll();
    QFile(dir + QStringLiteral("/complete")).open(QIODevice::WriteOnly);
}

long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The size of the shared libraries mapped, in MB: what the dynamic loader brought in.
double mappedLibraryMb() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    qint64 bytes = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || !f[5].contains(".so"))
            continue;
        const QList<QByteArray> range = f[0].split('-');
        bytes += range[1].toLongLong(nullptr, 16) - range[0].toLongLong(nullptr, 16);
    }
    return double(bytes) / (1024 * 1024);
}

// The child: starts the window over dir, prints seconds, resident kB, rows and mapped MB of
// libraries.
int startOnce(int argc, char** argv, const QString& dir) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    test::TestProfile profile;
    QApplication app(argc, argv);
    MemorySettingsBackend settings;
    settings.writeString(QStringLiteral("DataDir"), dir);
    settings.writeString(QStringLiteral("DefCat"), kDefault);
    settings.writeString(QStringLiteral("MaxSeq"), QStringLiteral("000001"));
    UnattendedMessages messages;
    test::FakeDesktop desktop;
    FakeUrlLauncher launcher;
    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<TfrmMain>(MainWindowServices{
        settings, messages, {}, {}, nullptr, &desktop.desktop, nullptr, &launcher});
    window->show();
    QApplication::processEvents();
    auto* list = window->findChild<QTableView*>(QStringLiteral("lstDetails"));
    list->viewport()->repaint();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double librariesMb = mappedLibraryMb();
    const long shownKb = residentKb();
    const int shownRows = list->model()->rowCount();
    // The rest of the list comes in idle time: until it is all there, and the memory then.
    while (!window->clipListComplete())
        QApplication::processEvents();
    const double wholeSeconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%.6f %ld %d %.6f %ld %d %.1f\n", seconds, shownKb, shownRows, wholeSeconds,
                residentKb(), list->model()->rowCount(), librariesMb);
    std::fflush(stdout);
    // The close is not measured, nor does it change the history.
    QDir(profile.runtimeDir()).removeRecursively();
    QDir(profile.runtimeDir() + QStringLiteral("/..")).removeRecursively();
    std::_Exit(0);
}

void start(benchmark::State& state) {
    const int clips = int(state.range(0));
    const QString dir = historyDir(clips);
    double rssMb = 0, wholeSeconds = 0, wholeRssMb = 0, librariesMb = 0;
    int rows = 0, wholeRows = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromLocal8Bit(gSelf), {QStringLiteral("--start"), dir});
        if (!child.waitForFinished(600000)) {
            state.SkipWithError("the start did not end");
            return;
        }
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        if (out.size() != 7) {
            state.SkipWithError("no figures from the start");
            return;
        }
        state.SetIterationTime(out[0].toDouble());
        rssMb = out[1].toDouble() / 1024;
        rows = out[2].toInt();
        wholeSeconds += out[3].toDouble();
        wholeRssMb = out[4].toDouble() / 1024;
        wholeRows = out[5].toInt();
        librariesMb = out[6].toDouble();
    }
    state.counters["clips"] = clips;
    state.counters["rows"] = rows;
    state.counters["resident_mb"] = rssMb;
    state.counters["libraries_mb"] = librariesMb;
    // The whole list (the index built in idle time), from the same start.
    state.counters["whole_list_s"] = wholeSeconds / double(state.iterations());
    state.counters["whole_rows"] = wholeRows;
    state.counters["whole_resident_mb"] = wholeRssMb;
}
BENCHMARK(start)
    ->Name("BM_StartToShownList")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    // For the start of the real program (realstart.py): only the history.
    if (argc == 4 && std::strcmp(argv[1], "--write-history") == 0) {
        QCoreApplication app(argc, argv);
        writeHistory(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--start") == 0)
        return startOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    return bench::runBenchmarks<QCoreApplication>(argc, argv, bench::Screen::Offscreen);
}
