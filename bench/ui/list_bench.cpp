// The clip list of the real main window over 100,000 clips in Details (1,000 in the shown
// category, 50,000 in a big one): filling, sorting by each column and selecting a text clip
// until it is shown, each beside reading the same records straight from the store; opening
// the shown category also beside a history of those 1,000 clips alone.
// The counters give the ratios to the raw read measured once at start in the same process.

#include "baseline.h"
#include "benchmain.h"
#include "data/datastores.h"
#include "fakedesktop.h"
#include "platform/fake/fakeurllauncher.h"
#include "platform/messages.h"
#include "settings/settingsbackend.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>

using namespace scrapwell;
using bench::Clock;
using bench::seconds;

namespace {

constexpr int kAllClips = 100000;
constexpr int kBigClips = 50000;
constexpr int kShownClips = 1000;
const QString kShown = QStringLiteral("000002000000Shown");
const QString kBig = QStringLiteral("000003000000Big");
const QString kOther = QStringLiteral("000004000000Other");

QString clipKeyOf(int i) {
    // A clip every 13 seconds from 2024 on, with a tick count.
    const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 13);
    return t.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(1000000 + qint64(i) * 7);
}

DetailRecord recordOf(int i, const QString& category) {
    static const char* const titles[] = {"Re: quarterly report - Mail", "main.cpp - Editor",
                                         "Terminal", "Shopping list.txt - Notes",
                                         "Scrapwell clip list design - Mozilla Firefox"};
    static const char* const types[] = {"Text", "Text", "RTF", "Bitmap", "Drop F"};
    const QDateTime t = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(qint64(i) * 13);
    DetailRecord r;
    r.category = category;
    r.name = QStringLiteral("Clip number %1 about something").arg((qint64(i) * 7919) % 100000);
    r.size = QString::number((qint64(i) * 104729) % 70000 + 1);
    r.date = formatDetailDate(t);
    r.window = QString::fromLatin1(titles[i % 5]);
    r.type = category == kShown ? QStringLiteral("Text") : QString::fromLatin1(types[i % 5]);
    if (i % 5 == 4)
        r.url = QStringLiteral("https://example.org/articles/%1.html").arg(i);
    return r;
}

// The profile, its data and the window, made once per run. With all = kShownClips the history
// is the shown category alone, the same clips.
struct Rig : test::FakeDesktop {
    explicit Rig(int all = kAllClips) {
        start().reset(); // the first run makes the data directory and the default category
        {
            DataStores stores;
            stores.open(profile.dataDir());
            for (const QString& key : {kShown, kBig, kOther})
                stores.Categories.AddItem(std::string(4, '\0'), (kNoPurgeCode + key).toStdString());
            const std::string text =
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A text clip of a few lines for "
                "the viewer.\\par Second line with more words in it.\\par Third line.\\par}";
            const int step = all == kShownClips ? 100 : 1;
            for (int i = 0; i < all * step; i += step) {
                // Every 100th clip is shown; half of the others are in the big category.
                const QString category =
                    i % 100 == 0 ? kShown : (i % 2 == 1 && bigCount < kBigClips ? kBig : kOther);
                if (category == kBig)
                    ++bigCount;
                const std::string key = clipKeyOf(i).toStdString();
                stores.Details.AddItem(serializeDetailRecord(recordOf(i, category)).toStdString(),
                                       key);
                if (category == kShown)
                    stores.ClipData.AddItem(text, key);
            }
            stores.closeAll();
        }
        QFile::remove(profile.dataFile(kCategoryTreeFileName));
        window = start();
        // The panes by name, as a user's tools find them.
        tree = window->findChild<QTreeWidget*>(QStringLiteral("etCategories"));
        clips = window->findChild<ClipListModel*>(QStringLiteral("clipList"));
        listView = window->findChild<QTableView*>(QStringLiteral("lstDetails"));
        editor = window->findChild<QTextEdit*>(QStringLiteral("EditView"));
        window->show();
        // The category index is built in idle time after the start: the fills measured here
        // come after it.
        while (!window->clipListComplete())
            QApplication::processEvents();
    }
    std::unique_ptr<TfrmMain> start() {
        return std::make_unique<TfrmMain>(
            MainWindowServices{settings, messages, {}, {}, nullptr, &desktop, nullptr, &launcher});
    }
    void list(const QString& name) {
        const auto items = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        if (tree->currentItem() != items.first())
            tree->setCurrentItem(items.first());
        else
            window->FillClipList();
    }
    // Every detail record read with ReadItem, newest first, as the fill visits them.
    std::size_t rawRead() { return bench::readAllNewestFirst(window->stores().Details); }

    test::TestProfile profile;
    MemorySettingsBackend settings;
    UnattendedMessages messages;
    FakeUrlLauncher launcher;
    std::unique_ptr<TfrmMain> window;
    QTreeWidget* tree = nullptr;
    ClipListModel* clips = nullptr;
    QTableView* listView = nullptr;
    QTextEdit* editor = nullptr;
    int bigCount = 0;
};

Rig& rig() {
    static Rig r;
    return r;
}

// CPU seconds of one raw read of all detail records (median of five), the baseline of the ratios.
double rawReadSeconds() {
    static const double median =
        bench::medianSeconds([] { benchmark::DoNotOptimize(rig().rawRead()); });
    return median;
}

// CPU seconds of opening the shown category when it is the whole history (median of five).
double shownAloneSeconds() {
    static const double median = [] {
        Rig alone(kShownClips);
        alone.list(QStringLiteral("Shown"));
        return bench::medianSeconds([&] { alone.list(QStringLiteral("Shown")); });
    }();
    return median;
}

// Seconds of reading one clip's detail record and data with ReadItem.
double rawClipReadSeconds(const std::string& key) {
    DataStores& s = rig().window->stores();
    std::string content;
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
        s.Details.LocateKey(key);
        s.Details.ReadItem(content);
        s.ClipData.LocateKey(key);
        s.ClipData.ReadItem(content);
    }
    return seconds(Clock::now() - t0) / 100;
}

void BM_RawReadAllDetails(benchmark::State& state) {
    Rig& r = rig(); // the data is made once, outside the measurement
    for (auto _ : state)
        benchmark::DoNotOptimize(r.rawRead());
    state.counters["records"] = double(r.window->stores().Details.ItemCount());
    state.counters["baseline_ms"] = rawReadSeconds() * 1e3;
}
BENCHMARK(BM_RawReadAllDetails)->Unit(benchmark::kMillisecond);

void fill(benchmark::State& state, const QString& name, int expected) {
    Rig& r = rig();
    const double base = rawReadSeconds();
    Clock::duration spent{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r.list(name);
        spent += Clock::now() - t0;
        if (r.clips->rowCount() != expected)
            state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = r.clips->rowCount();
    // Time per fill divided by one raw read of all detail records.
    state.counters["ratio_to_raw_read"] = seconds(spent) / double(state.iterations()) / base;
}

void BM_FillClipList_Big(benchmark::State& state) {
    fill(state, QStringLiteral("Big"), kBigClips);
}
BENCHMARK(BM_FillClipList_Big)->Unit(benchmark::kMillisecond);

// Also beside opening the same category when it is all the history holds.
void BM_FillClipList_Shown(benchmark::State& state) {
    const double alone = shownAloneSeconds();
    fill(state, QStringLiteral("Shown"), kShownClips);
    state.counters["alone_ms"] = alone * 1e3;
    state.counters["ratio_to_alone"] =
        state.counters["ratio_to_raw_read"] * rawReadSeconds() / alone;
}
BENCHMARK(BM_FillClipList_Shown)->Unit(benchmark::kMillisecond);

// Heap bytes the list of the big category holds per row: in-use heap after the fill minus
// before it, with an empty list before.
void BM_ListMemoryPerRow(benchmark::State& state) {
    Rig& r = rig();
    double perRow = 0;
    for (auto _ : state) {
        r.clips->setPackedRows({});
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        r.list(QStringLiteral("Big"));
        const std::size_t after = mallinfo2().uordblks;
        perRow = double(after - before) / r.clips->rowCount();
    }
    state.counters["heap_bytes_per_row"] = perRow;
    state.counters["model_bytes_per_row"] = double(r.clips->memoryBytes()) / r.clips->rowCount();
}
BENCHMARK(BM_ListMemoryPerRow)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortBigBy(benchmark::State& state) {
    Rig& r = rig();
    const double base = rawReadSeconds();
    r.list(QStringLiteral("Big"));
    const int column = int(state.range(0));
    Clock::duration spent{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r.window->lstDetailsColumnClick(column);
        spent += Clock::now() - t0;
    }
    state.counters["ratio_to_raw_read"] = seconds(spent) / double(state.iterations()) / base;
}
BENCHMARK(BM_SortBigBy)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A click on a text clip of the shown category until its text is in the viewer and painted.
void BM_SelectClipUntilShown(benchmark::State& state) {
    Rig& r = rig();
    r.list(QStringLiteral("Shown"));
    TfrmMain& w = *r.window;
    const std::string key = r.clips->clipKey(500).toStdString();
    const double base = rawClipReadSeconds(key);
    int row = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        row = (row + 37) % kShownClips;
        const auto t0 = Clock::now();
        r.listView->selectRow(row);
        w.lstDetailsClick();
        r.editor->repaint();
        spent += Clock::now() - t0;
        if (w.shownClipKey() != r.clips->clipKey(row))
            state.SkipWithError("not shown");
    }
    state.counters["raw_clip_read_us"] = base * 1e6;
    state.counters["ratio_to_raw_clip_read"] = seconds(spent) / double(state.iterations()) / base;
}
BENCHMARK(BM_SelectClipUntilShown)->Unit(benchmark::kMillisecond);

// A captured clip put on top of a list of 1,000 and of 1,000,000 rows (key-only rows, as a fill
// leaves them) through the window, and its row selected; the larger list gives its time per
// capture also as a ratio to the smaller one's.
void BM_CaptureRowOnTop(benchmark::State& state) {
    static double thousandSeconds = 0;
    Rig& r = rig();
    const std::size_t rows = std::size_t(state.range(0));
    std::vector<PackedClipRow> packed;
    packed.reserve(rows);
    char key[16];
    for (std::size_t i = rows; i-- > 0;) {
        std::snprintf(key, sizeof key, "k%09zu", i);
        packed.push_back(PackedClipRow::keyOnly(key));
    }
    r.clips->setPackedRows(std::move(packed));
    QApplication::processEvents();
    ClipListRow row;
    row.caption = QStringLiteral("Captured text");
    row.type = QStringLiteral("Text");
    int n = 0;
    Clock::duration spent{};
    for (auto _ : state) {
        row.clipKey = QStringLiteral("t%1").arg(++n, 9, 10, QLatin1Char('0'));
        const auto t0 = Clock::now();
        static_cast<ClipListView&>(*r.window).insertTopRow(row);
        r.listView->selectRow(0);
        QApplication::processEvents();
        spent += Clock::now() - t0;
    }
    const double perCapture = seconds(spent) / double(state.iterations());
    if (rows == 1000)
        thousandSeconds = perCapture;
    else if (thousandSeconds > 0)
        state.counters["ratio_to_1000_rows"] = perCapture / thousandSeconds;
    state.counters["rows"] = double(rows);
    r.clips->setPackedRows({});
}
BENCHMARK(BM_CaptureRowOnTop)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return scrapwell::bench::runBenchmarks<QApplication>(
        argc, argv, scrapwell::bench::Screen::Offscreen, [] { rig().window.reset(); });
}
