// What a durable save costs as the history grows, all in one run so that the ratios compare
// figures of the same machine state:
//
//   BM_SecureCapture/empty, /1GiB,  a 1 KiB text through the whole capture with "SaveWhen" = 2
//                   /100k           (the save after the capture included) into an empty data
//                                   directory, into one holding 1 GiB of clips, and into one
//                                   holding 100,000 clips of 1 KiB (many index entries)
//   BM_CopyFile1GiB                 `cp` of the 1 GiB clip data store file: the floor of a full
//                                   rewrite, and what opening must stay far below
//   BM_CopyAndSync1GiB              `cp` and `sync` of the copy: the floor of a durable rewrite
//   BM_OpenStore1GiB                open the clip data store, find one key, close unchanged
//   BM_OpenOnly1GiB                 the open and the look-up of that alone
//   BM_CloseUnchanged1GiB           the close of that alone
//   BM_SaveStoreAsRebuild1GiB       open, SaveStoreAs to a new file beside it, close
//
// Wall-clock time throughout: syncing is part of the cost. The two directories are built once
// per run through the real stores in a temporary folder ($SCRAPWELL_BENCH_DIR, else $TMPDIR)
// and removed at exit. After its first `cp` (or after building it) the store file sits in the
// page cache; every figure here reads it from there alike, so the ratios compare writing and
// syncing, not the speed of the disk reading it. Before each benchmark the dirty pages of the
// earlier ones are flushed, so no one pays for another's writes.

#include "benchmain.h"
#include "benchrig.h"
#include "data/datastores.h"
#include "model/clipkey.h"
#include "model/detailrecord.h"
#include "model/stores.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

using namespace scrapwell;
using namespace scrapwell::bench;

namespace {

constexpr int kBigClips = 1024;
constexpr qsizetype kBigClipSize = qsizetype{1} << 20;
// A long history of small clips: many index entries rather than many bytes.
constexpr int kManyClips = 100000;
constexpr qsizetype kManyClipSize = 1024;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString fileOf(const QString& dir, StoreId id) {
    return dir + "/" + QString::fromLatin1(storeFile(id).fileName);
}

// A data directory holding 1,024 clips of 1 MiB of random bytes, each with its detail record,
// written through the stores and closed so that the store files hold everything.
class BigDataDir {
public:
    BigDataDir(int clips, qsizetype clipSize) {
        const char* base = std::getenv("SCRAPWELL_BENCH_DIR");
        dir_.emplace(base && *base ? QString::fromLocal8Bit(base) + "/savecost-XXXXXX"
                                   : QDir::tempPath() + "/scrapwell-savecost-XXXXXX");
        if (!dir_->isValid())
            std::abort();
        DataStores stores;
        if (!stores.open(dir_->path()).ok)
            std::abort();
        std::mt19937_64 rng(17);
        std::string content(std::size_t(clipSize), '\0');
        const QDateTime first(QDate(2025, 3, 1), QTime(9, 0));
        for (int i = 0; i < clips; ++i) {
            for (qsizetype j = 0; j < clipSize; j += 8) {
                const std::uint64_t r = rng();
                std::memcpy(content.data() + j, &r, 8);
            }
            const QDateTime when = first.addSecs(61 * i);
            const QByteArray key = makeClipKey(when, quint32(5000000 + 61000ull * i)).toUtf8();
            const QByteArray record = serializeDetailRecord(
                {QStringLiteral("000001000000Scrapwell"), QStringLiteral("Clip %1").arg(i),
                 QString::number(clipSize), formatDetailDate(when),
                 QStringLiteral("notes.txt - Editor"), QStringLiteral("Bitmap"), QString()});
            stores.Details.AddItem(record.toStdString(), key.toStdString());
            stores.ClipData.AddItem(content, key.toStdString());
            if (i == clips / 2)
                someKey_ = key.toStdString();
        }
        if (!stores.closeAll().empty())
            std::abort();
    }
    QString path() const { return dir_->path(); }
    QString clipDataFile() const { return fileOf(path(), StoreId::ClipData); }
    // A key in the middle of the clip data store.
    const std::string& someKey() const { return someKey_; }

private:
    std::optional<QTemporaryDir> dir_;
    std::string someKey_;
};

const BigDataDir& bigDataDir() {
    static const BigDataDir dir(kBigClips, kBigClipSize);
    return dir;
}

const BigDataDir& manyClipsDir() {
    static const BigDataDir dir(kManyClips, kManyClipSize);
    return dir;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mean seconds per iteration of every benchmark that ran, for the ratios.
std::map<std::string, double>& results() {
    static std::map<std::string, double> r;
    return r;
}

// Times `step` per iteration (with `before` and `after` around it, untimed) and keeps the mean
// under the benchmark's name.
template <class Before, class Step, class After>
double timeEach(benchmark::State& state, const std::string& name, Before before, Step step,
                After after) {
    ::sync();
    double total = 0;
    for (auto _ : state) {
        before();
        const auto start = Clock::now();
        step();
        const double s = secondsSince(start);
        state.SetIterationTime(s);
        total += s;
        after();
    }
    const double mean = state.iterations() > 0 ? total / double(state.iterations()) : 0;
    results()[name] = mean;
    return mean;
}

// The mean of this benchmark against the named one of this run, as a counter.
void compareWith(benchmark::State& state, const char* counter, const std::string& baseline,
                 double mean) {
    const auto it = results().find(baseline);
    if (it != results().end() && it->second > 0)
        state.counters[counter] = mean / it->second;
}

void runShell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::abort();
}

std::string quoted(const QString& path) {
    return "'" + local(path) + "'";
}

enum class History { Empty, OneGiB, ManyClips };

void BM_SecureCapture(benchmark::State& state, History history) {
    const bool big = history != History::Empty;
    Rig rig(history == History::OneGiB      ? bigDataDir().path()
            : history == History::ManyClips ? manyClipsDir().path()
                                            : QString(),
            2);
    const char* const name = history == History::OneGiB      ? "BM_SecureCapture/1GiB"
                             : history == History::ManyClips ? "BM_SecureCapture/100k"
                                                             : "BM_SecureCapture/empty";
    // 1,024 characters, a different text each time: no duplicates.
    const QString text = prose(1024 - 8);
    qint64 n = 0;
    bool stored = true;
    const double mean = timeEach(
        state, name,
        [&] {
            rig.clipboard.clear();
            rig.clipboard.setText(QString::number(10000000 + ++n) + text);
        },
        [&] { stored = rig.pipeline.CaptureClipboard() == CaptureResult::Stored; },
        [&] {
            if (!stored || !rig.messages.shown == 0)
                state.SkipWithError("not stored");
        });
    if (big)
        compareWith(state, "x_empty", "BM_SecureCapture/empty", mean);
}
BENCHMARK_CAPTURE(BM_SecureCapture, empty, History::Empty)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(BM_SecureCapture, 1GiB, History::OneGiB)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(BM_SecureCapture, 100k, History::ManyClips)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

void BM_CopyFile1GiB(benchmark::State& state) {
    const QString source = bigDataDir().clipDataFile();
    const QString copy = bigDataDir().path() + "/cp-copy.qdb";
    timeEach(
        state, "BM_CopyFile1GiB", [] {},
        [&] { runShell("cp " + quoted(source) + " " + quoted(copy)); },
        [&] { QFile::remove(copy); });
    state.SetBytesProcessed(state.iterations() * QFile(source).size());
}
BENCHMARK(BM_CopyFile1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// cp, then the copy synced (fsync of that file): what a rewrite that survives power loss must
// at least pay.
void BM_CopyAndSync1GiB(benchmark::State& state) {
    const QString source = bigDataDir().clipDataFile();
    const QString copy = bigDataDir().path() + "/cp-copy.qdb";
    // Each iteration starts with nothing waiting to be written, like the rebuild below.
    timeEach(
        state, "BM_CopyAndSync1GiB", [] { runShell("sync"); },
        [&] { runShell("cp " + quoted(source) + " " + quoted(copy) + " && sync " + quoted(copy)); },
        [&] { QFile::remove(copy); });
    state.SetBytesProcessed(state.iterations() * QFile(source).size());
}
BENCHMARK(BM_CopyAndSync1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenStore1GiB(benchmark::State& state) {
    const std::string file = local(bigDataDir().clipDataFile());
    const std::string& key = bigDataDir().someKey();
    const double mean = timeEach(
        state, "BM_OpenStore1GiB", [] {},
        [&] {
            qdb::TQDB store;
            store.SetFileName(file);
            if (!store.LocateKey(key))
                state.SkipWithError("key missing");
            store.SetFileName("");
        },
        [] {});
    compareWith(state, "x_cp", "BM_CopyFile1GiB", mean);
}
BENCHMARK(BM_OpenStore1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening alone: what the store reads before the first item can be found.
void BM_OpenOnly1GiB(benchmark::State& state) {
    const std::string file = local(bigDataDir().clipDataFile());
    const std::string& key = bigDataDir().someKey();
    qdb::TQDB store;
    const double mean = timeEach(
        state, "BM_OpenOnly1GiB", [] {},
        [&] {
            store.SetFileName(file);
            if (!store.LocateKey(key))
                state.SkipWithError("key missing");
        },
        [&] { store.SetFileName(""); });
    compareWith(state, "x_cp", "BM_CopyFile1GiB", mean);
}
BENCHMARK(BM_OpenOnly1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseUnchanged1GiB(benchmark::State& state) {
    const std::string file = local(bigDataDir().clipDataFile());
    const std::string& key = bigDataDir().someKey();
    qdb::TQDB store;
    const double mean = timeEach(
        state, "BM_CloseUnchanged1GiB",
        [&] {
            store.SetFileName(file);
            if (!store.LocateKey(key))
                state.SkipWithError("key missing");
        },
        [&] { store.SetFileName(""); }, [] {});
    compareWith(state, "x_cp", "BM_CopyFile1GiB", mean);
}
BENCHMARK(BM_CloseUnchanged1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveStoreAsRebuild1GiB(benchmark::State& state) {
    const std::string file = local(bigDataDir().clipDataFile());
    const QString target = bigDataDir().path() + "/saved-as.qdb";
    const double mean = timeEach(
        state, "BM_SaveStoreAsRebuild1GiB", [] { runShell("sync"); },
        [&] {
            qdb::TQDB store;
            store.SetFileName(file);
            store.SaveStoreAs(local(target));
            store.SetFileName("");
        },
        [&] {
            if (QFile(target).size() < QFile(bigDataDir().clipDataFile()).size())
                state.SkipWithError("SaveStoreAs wrote less than the store");
            QFile::remove(target);
        });
    compareWith(state, "x_cp_sync", "BM_CopyAndSync1GiB", mean);
    state.SetBytesProcessed(state.iterations() * QFile(bigDataDir().clipDataFile()).size());
}
BENCHMARK(BM_SaveStoreAsRebuild1GiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The ratios again in one place, for the notes.
void printSummary() {
    const auto& r = results();
    auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
        const auto x = r.find(a), y = r.find(b);
        if (x == r.end() || y == r.end() || y->second <= 0)
            return;
        std::printf("%-44s %8.2f x  (%.2f ms / %.2f ms)\n", what, x->second / y->second,
                    x->second * 1e3, y->second * 1e3);
    };
    std::printf("\nsame-run ratios\n");
    ratio("secure capture, 1 GiB / empty", "BM_SecureCapture/1GiB", "BM_SecureCapture/empty");
    ratio("secure capture, 100,000 clips / empty", "BM_SecureCapture/100k",
          "BM_SecureCapture/empty");
    ratio("open+locate+close 1 GiB / cp", "BM_OpenStore1GiB", "BM_CopyFile1GiB");
    ratio("open+locate 1 GiB / cp", "BM_OpenOnly1GiB", "BM_CopyFile1GiB");
    ratio("close unchanged 1 GiB / cp", "BM_CloseUnchanged1GiB", "BM_CopyFile1GiB");
    ratio("SaveStoreAs rebuild 1 GiB / (cp + sync)", "BM_SaveStoreAsRebuild1GiB",
          "BM_CopyAndSync1GiB");
}

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks<QGuiApplication>(argc, argv, bench::Screen::DisplayIfAny,
                                                 printSummary);
}
