// The start-up purge over 100,000 detail records: an "L" category and a "D" category of 50,000
// clips each, half of each condemned (goal: at most twice the baseline). The baseline reads
// every detail record once with ReadItem, newest first, as the purge visits them. Argument 0:
// the stores as written, every clip a journal record; 1: packed, as a close leaves them; 2: as
// written, with as many clips again deleted one by one among them since (a journal of 300,000
// records, the deleted clips' bytes between the kept ones).
#include "model/clipkey.h"
#include "model/detailrecord.h"
#include "rules/purge.h"
#include "store/qdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace scrapwell;

constexpr int kClips = 100'000;
const QString kLatest = QStringLiteral("000001000000Latest");
const QString kAged = QStringLiteral("000002000000Aged");
const QDateTime kNow(QDate(2026, 12, 13), QTime(15, 0));

struct Folder {
    QTemporaryDir dir;
    qdb::TQDB categories, details, clipData, noteData, hotKeys;

    enum Kind { Written, Packed, AfterDeletes };
    explicit Folder(Kind kind) {
        std::vector<std::string> gone;
        for (auto [store, name] : {std::pair{&categories, "categories.qdb"},
                                   {&details, "scrapwell.qdb"},
                                   {&clipData, "clipdata.qdb"},
                                   {&noteData, "notes.qdb"},
                                   {&hotKeys, "hotkeys.qdb"}})
            store->SetFileName(QFile::encodeName(dir.path() + "/" + name).toStdString());
        categories.AddItem(std::string(4, '\0'), ("L25000" + kLatest).toStdString());
        categories.AddItem(std::string(4, '\0'), ("D00030" + kAged).toStdString());
        // Oldest first; the two categories alternate. The older half of the "D" category lies
        // 40 to 100 days back, the newer half within the last 20 days.
        for (int i = 0; i < kClips; ++i) {
            const bool aged = i % 2 == 1;
            const QDateTime when = aged && i < kClips / 2 ? kNow.addDays(-100).addSecs(i * 50)
                                                          : kNow.addDays(-20).addSecs(i * 15);
            const std::string key = makeClipKey(when, quint32(i)).toStdString();
            const QByteArray record = serializeDetailRecord(
                {aged ? kAged : kLatest, QStringLiteral("clip %1").arg(i), "120",
                 formatDetailDate(when), "Editor - notes.txt", "Text", ""});
            details.AddItem(std::string_view(record.constData(), std::size_t(record.size())), key);
            clipData.AddItem(std::string(120, 'x'), key);
            if (i % 10 == 0)
                noteData.AddItem("a note", key);
            if (i % 1000 == 0) {
                const char hotkey[] = {'3', char('0' + i / 1000 % 10)};
                hotKeys.AddItem(std::string_view(hotkey, sizeof hotkey), key);
            }
            if (kind == AfterDeletes) {
                gone.push_back(makeClipKey(when.addSecs(1), quint32(kClips + i)).toStdString());
                details.AddItem(std::string_view(record.constData(), std::size_t(record.size())),
                                gone.back());
                clipData.AddItem(std::string(120, 'y'), gone.back());
            }
        }
        for (const std::string& key : gone)
            for (qdb::TQDB* store : {&details, &clipData})
                if (store->LocateKey(key))
                    store->RemoveItem();
        if (kind == Packed)
            for (qdb::TQDB* store : {&categories, &details, &clipData, &noteData, &hotKeys})
                store->PackStore();
    }
};

void BM_PurgeCategories100kHalfDeleted(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<Folder>(Folder::Kind(state.range(0)));
        state.ResumeTiming();
        const PurgeResult result =
            PurgeCategories({folder->categories, folder->details, folder->clipData,
                             folder->noteData, folder->hotKeys},
                            kNow);
        state.PauseTiming();
        if (result.deleted != kClips / 2)
            state.SkipWithError("the purge did not delete half of the clips");
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_PurgeCategories100kHalfDeleted)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BaselineReadItem100k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<Folder>(Folder::Kind(state.range(0)));
        state.ResumeTiming();
        std::string record;
        std::size_t bytes = 0;
        folder->details.MoveLast();
        for (int i = folder->details.ItemCount() - 1; i >= 0; --i) {
            folder->details.ReadItem(record);
            bytes += record.size();
            if (i > 0)
                folder->details.MovePrior();
        }
        benchmark::DoNotOptimize(bytes);
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_BaselineReadItem100k)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
