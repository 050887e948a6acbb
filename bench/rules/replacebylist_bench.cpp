// A rule's rewrite of a long clip: ReplaceByList over 1 MiB of text, with a search string
// that never matches and with one that matches on every line. The baseline is one plain
// find of the absent string in the same text.
#include "rules/rules.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace scrapwell;

QString longText() {
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog.\r\n");
    QString text;
    while (text.size() < (1 << 20))
        text += line;
    return text;
}

void BM_ReplaceByListAbsent1MiB(benchmark::State& state) {
    const QString text = longText();
    for (auto _ : state) {
        QString out = ReplaceByList(text, QStringLiteral("needle\r"), QStringLiteral("pin\r"));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReplaceByListAbsent1MiB)->Unit(benchmark::kMillisecond);

void BM_ReplaceByListEveryLine1MiB(benchmark::State& state) {
    const QString text = longText();
    for (auto _ : state) {
        QString out = ReplaceByList(text, QStringLiteral("fox\r"), QStringLiteral("cat\r"));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReplaceByListEveryLine1MiB)->Unit(benchmark::kMillisecond);

void BM_BaselinePlainFind1MiB(benchmark::State& state) {
    const std::string text = longText().toStdString();
    for (auto _ : state) {
        std::size_t at = text.find("needle");
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_BaselinePlainFind1MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
