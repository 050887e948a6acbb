// The "Text " clip search over 100,000 clips of about 1 KiB (half stored as plain text, half
// as rich text of type "Text"), beside reading the same 100,000 contents with ReadItem. The
// counter ratio_to_read_item is the search's time divided by that read's, in the same run.
// SCRAPWELL_SEARCH_CLIPS sets another number of clips (say 1000000, for a history of a million).

#include "baseline.h"
#include "benchmain.h"
#include "data/datastores.h"
#include "model/detailrecord.h"
#include "search/clipsearch.h"
#include "search/quickfilter.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "ui/cliplistmodel.h"

#include <QApplication>
#include <QDir>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace scrapwell;
using bench::Clock;
using bench::seconds;

namespace {

int historySize() {
    const char* n = std::getenv("SCRAPWELL_SEARCH_CLIPS");
    const int clips = n ? std::atoi(n) : 0;
    return clips > 0 ? clips : 100000;
}
const int kClips = historySize();
const QString kCategory = QStringLiteral("000001000000Scrapwell");

std::string plainClip(int i) {
    std::string s = "Clip " + std::to_string(i) + ": ";
    static const char* const words[] = {"meeting", "notes", "about",  "the", "quarterly",
                                        "report",  "and",   "budget", "for", "Scrapwell"};
    for (int w = 0; s.size() < 1000; ++w) {
        s += words[(i + w * 7) % 10];
        s += (w % 12 == 11) ? "\r\n" : " ";
    }
    return s;
}

// Rich text as the welcome clip is stored: fonts, colours, styles, paragraphs.
std::string richClip(int i) {
    std::string s =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red0\\green0\\blue255;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    std::string text = plainClip(i);
    std::size_t at = 0;
    int n = 0;
    while (at < text.size() && s.size() < 1000) {
        const std::size_t end = std::min(text.size(), at + 60);
        std::string chunk = text.substr(at, end - at);
        for (char& c : chunk)
            if (c == '\r' || c == '\n')
                c = ' ';
        switch (n++ % 4) {
        case 0:
            s += "{\\b " + chunk + "}";
            break;
        case 1:
            s += "\\cf1 " + chunk + "\\cf0 ";
            break;
        case 2:
            s += chunk + "\\par\r\n";
            break;
        default:
            s += "{\\i\\f1 " + chunk + "}";
        }
        at = end;
    }
    return s + "\\par}";
}

std::string keyOf(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "20240101%06d%07d", i % 1000000, 1000000 + i);
    return buf;
}

struct Rig {
    Rig() {
        QDir().mkpath(profile.dataDir());
        if (!stores.open(profile.dataDir()).ok)
            std::abort();
        for (int i = 0; i < kClips; ++i) {
            DetailRecord r;
            r.category = kCategory;
            r.name = QStringLiteral("Clip %1").arg(i);
            r.size = QStringLiteral("1000");
            r.date = QStringLiteral("01/01/2024 10:00:00");
            r.window = QStringLiteral("Editor");
            r.type = QStringLiteral("Text");
            const std::string key = keyOf(i);
            stores.Details.AddItem(serializeDetailRecord(r).toStdString(), key);
            stores.ClipData.AddItem(i % 2 ? richClip(i) : plainClip(i), key);
        }
    }
    // Every content read with ReadItem, newest first, as the search visits them.
    std::size_t readAll() { return bench::readAllNewestFirst(stores.ClipData); }
    test::TestProfile profile;
    DataStores stores;
};

Rig& rig() {
    static Rig r;
    return r;
}

double readAllSeconds() {
    static const double median =
        bench::medianSeconds([] { benchmark::DoNotOptimize(rig().readAll()); });
    return median;
}

void BM_ReadItemAllContents(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.readAll());
    state.counters["baseline_ms"] = readAllSeconds() * 1e3;
}
BENCHMARK(BM_ReadItemAllContents)->Unit(benchmark::kMillisecond);

void search(benchmark::State& state, const QString& text, std::size_t expected,
            SearchField field = SearchField::Text) {
    Rig& r = rig();
    const double base = readAllSeconds();
    Clock::duration spent{};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Each match becomes the list's row, as the window makes it.
        std::vector<PackedClipRow> rows;
        searchClips(
            r.stores.Details, r.stores.ClipData, r.stores.NoteData, {text, field, true, kCategory},
            [&](std::string_view key, std::string_view record) {
                rows.push_back(packedClipRow(key, record));
            },
            [](int, std::size_t) { return true; });
        spent += Clock::now() - t0;
        found = rows.size();
    }
    if (found != expected)
        state.SkipWithError("wrong number of matches");
    state.counters["matches"] = double(found);
    state.counters["ratio_to_read_item"] = seconds(spent) / double(state.iterations()) / base;
}

// No clip matches: every clip is read to its end.
void BM_TextSearch_NoMatch(benchmark::State& state) {
    search(state, QStringLiteral("no such words here"), 0);
}
BENCHMARK(BM_TextSearch_NoMatch)->Unit(benchmark::kMillisecond);

// Every detail record read with ReadItem: the part of any search that no clip's text adds to.
void BM_ReadItemAllDetails(benchmark::State& state) {
    Rig& r = rig();
    const double base = readAllSeconds();
    Clock::duration spent{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bench::readAllNewestFirst(r.stores.Details));
        spent += Clock::now() - t0;
    }
    state.counters["ratio_to_read_item"] = seconds(spent) / double(state.iterations()) / base;
}
BENCHMARK(BM_ReadItemAllDetails)->Unit(benchmark::kMillisecond);

// The detail records alone, for comparison: the "Name " search reads no content.
void BM_NameSearch_NoMatch(benchmark::State& state) {
    search(state, QStringLiteral("no such words here"), 0, SearchField::Name);
}
BENCHMARK(BM_NameSearch_NoMatch)->Unit(benchmark::kMillisecond);

// Every clip matches: each becomes a row.
void BM_TextSearch_AllMatch(benchmark::State& state) {
    search(state, QStringLiteral("cLIP "), kClips);
}
BENCHMARK(BM_TextSearch_AllMatch)->Unit(benchmark::kMillisecond);

// ---- The quick filter: 50,000 rows in the list model, a view on it ----

constexpr int kFilterRows = 50000;

std::vector<PackedClipRow> filterRows() {
    static const char* const titles[] = {"Re: quarterly report - Mail", "main.cpp - Editor",
                                         "Terminal", "Shopping list.txt - Notes",
                                         "R\xc3\xa9sum\xc3\xa9 - LibreOffice Writer"};
    std::vector<PackedClipRow> rows;
    rows.reserve(kFilterRows);
    for (int i = 0; i < kFilterRows; ++i) {
        ClipListRow r;
        r.caption =
            QStringLiteral("Clip number %1 about something").arg((qint64(i) * 7919) % 100000);
        r.size = QStringLiteral("1000");
        r.date = QStringLiteral("01/01/2024 10:00:00");
        r.window = QString::fromUtf8(titles[i % 5]);
        r.type = QStringLiteral("Text");
        if (i % 5 == 4)
            r.url = QStringLiteral("https://example.org/articles/%1.html").arg(i);
        r.clipKey = QString::fromStdString(keyOf(i));
        rows.emplace_back(r);
    }
    return rows;
}

// One keystroke: the filter grows by a letter; the baseline is putting the same 50,000 rows
// into the model (what selecting a category of that size does after reading them).
void BM_QuickFilterKeystroke(benchmark::State& state) {
    ClipListModel model;
    QTableView view;
    view.setModel(&model);
    const std::vector<PackedClipRow> rows = filterRows();
    const auto t0 = Clock::now();
    model.setPackedRows(rows);
    const double fill = seconds(Clock::now() - t0);
    static const char* const typed[] = {"n", "nu",        "num",        "numb", "numbe", "number 1",
                                        "r", "r\xc3\xa9", "r\xc3\xa9s", "e",    "ex",    "exa"};
    Clock::duration spent{};
    std::int64_t keystrokes = 0;
    double worst = 0;
    for (auto _ : state) {
        model.setPackedRows(rows);
        for (const char* text : typed) {
            const auto k0 = Clock::now();
            model.setFilter(QuickFilter(QString::fromUtf8(text)));
            const auto d = Clock::now() - k0;
            spent += d;
            worst = std::max(worst, seconds(d));
            ++keystrokes;
        }
    }
    state.counters["ms_per_keystroke"] = seconds(spent) / double(keystrokes) * 1e3;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["ratio_to_fill"] = seconds(spent) / double(keystrokes) / fill;
}
BENCHMARK(BM_QuickFilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return scrapwell::bench::runBenchmarks<QApplication>(argc, argv,
                                                         scrapwell::bench::Screen::Offscreen);
}
