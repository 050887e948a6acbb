// What closing costs after a few captures into a long history, in one run:
//
//   BM_CopySixFilesAndSync     `cp` of the six store files of a 100,000-clip history into a new
//                              folder and `sync` of the copies: what a close that rewrites the
//                              history pays at least
//   BM_CloseAfterFiveCaptures  five 1 KiB text captures ("SaveWhen" = 1) into a copy of that
//                              history (untimed), then the close: the close request's pack
//                              step without a backup and the closing of every store (timed)
//
// Counters: written_MB, the bytes this process wrote in the timed part (write, pwrite and
// copy_file_range, from /proc/self/io); x_cp_sync and x_bytes, time and bytes against the
// copy of the six files. Wall-clock time: syncing is part of the cost. The history is built
// once per run through the stores and packed, as a close leaves it, in a temporary folder
// ($SCRAPWELL_BENCH_DIR, else $TMPDIR); every copy of it sits in the page cache alike.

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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

using namespace scrapwell;
using namespace scrapwell::bench;

namespace {

constexpr int kClips = 100000;
constexpr int kCaptures = 5;

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string quoted(const QString& path) {
    return "'" + local(path) + "'";
}

void runShell(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::abort();
}

// Bytes this process has handed to write-like calls so far.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value)
        if (name == "wchar:")
            return value;
    std::abort();
}

QString benchBase() {
    const char* base = std::getenv("SCRAPWELL_BENCH_DIR");
    return base && *base ? QString::fromLocal8Bit(base) : QDir::tempPath();
}

// 100,000 text clips of about 1 KiB in the default category, each with its detail record,
// written through the stores, then packed and closed.
class History {
public:
    History() : dir_(benchBase() + "/scrapwell-closecost-XXXXXX") {
        if (!dir_.isValid() || !QDir().mkdir(path()))
            std::abort();
        DataStores stores;
        if (!stores.open(path()).ok)
            std::abort();
        const QString text = prose(1000);
        const QDateTime first(QDate(2025, 3, 1), QTime(9, 0));
        for (int i = 0; i < kClips; ++i) {
            const QDateTime when = first.addSecs(61 * i);
            const std::string key = makeClipKey(when, quint32(5000000 + i)).toStdString();
            const QByteArray content = (QString::number(i) + text).toUtf8();
            const QByteArray record = serializeDetailRecord(
                {QStringLiteral("000001000000Scrapwell"), QStringLiteral("Clip %1").arg(i),
                 QString::number(content.size()), formatDetailDate(when),
                 QStringLiteral("notes.txt - Editor"), QStringLiteral("Text"), QString()});
            stores.Details.AddItem(record.toStdString(), key);
            stores.ClipData.AddItem(content.toStdString(), key);
        }
        for (const StoreFile& f : kStoreFiles)
            stores.store(f.id).PackStore();
        if (!stores.closeAll().empty())
            std::abort();
        for (const StoreFile& f : kStoreFiles)
            bytes_ += double(QFile(path() + "/" + f.fileName).size());
    }
    QString path() const { return dir_.path() + "/history"; }
    QString copyPath() const { return dir_.path() + "/copy"; }
    double bytes() const { return bytes_; }

private:
    QTemporaryDir dir_;
    double bytes_ = 0;
};

const History& history() {
    static const History h;
    return h;
}

using Clock = std::chrono::steady_clock;

double copySeconds = 0;

void BM_CopySixFilesAndSync(benchmark::State& state) {
    const History& h = history();
    std::string files, copies;
    for (const StoreFile& f : kStoreFiles) {
        files += " " + quoted(h.path() + "/" + f.fileName);
        copies += " " + quoted(h.copyPath() + "/" + f.fileName);
    }
    double total = 0;
    for (auto _ : state) {
        runShell("rm -rf " + quoted(h.copyPath()) + " && mkdir " + quoted(h.copyPath()) +
                 " && sync");
        const auto start = Clock::now();
        runShell("cp" + files + " " + quoted(h.copyPath()) + " && sync" + copies);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    copySeconds = total / double(state.iterations());
    state.counters["written_MB"] = h.bytes() / 1e6;
}
BENCHMARK(BM_CopySixFilesAndSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CloseAfterFiveCaptures(benchmark::State& state) {
    const History& h = history();
    const QString text = prose(1024 - 8);
    double total = 0, written = 0;
    qint64 n = 0;
    for (auto _ : state) {
        runShell("rm -rf " + quoted(h.copyPath()) + " && cp -a " + quoted(h.path()) + " " +
                 quoted(h.copyPath()));
        std::optional<Rig> rig(std::in_place, h.copyPath(), 1);
        for (int i = 0; i < kCaptures; ++i) {
            rig->clipboard.clear();
            rig->clipboard.setText(QString::number(10000000 + ++n) + text);
            if (rig->pipeline.CaptureClipboard() != CaptureResult::Stored)
                state.SkipWithError("not stored");
        }
        ::sync();
        const double before = bytesWritten();
        const auto start = Clock::now();
        rig->maintenance.closeQuery(false, 0);
        if (!rig->maintenance.closeStores() || rig->messages.shown != 0)
            state.SkipWithError("the close failed");
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        written += bytesWritten() - before;
        state.SetIterationTime(s);
        total += s;
        rig.reset();
    }
    const double iterations = double(state.iterations());
    state.counters["written_MB"] = written / iterations / 1e6;
    state.counters["x_bytes"] = written / iterations / h.bytes();
    if (copySeconds > 0)
        state.counters["x_cp_sync"] = total / iterations / copySeconds;
}
BENCHMARK(BM_CloseAfterFiveCaptures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks<QGuiApplication>(argc, argv, bench::Screen::DisplayIfAny);
}
