// One clipboard change through the whole capture, against a scripted clipboard and real stores
// in a temporary folder: reading, conversion, clip creation and the save after each capture.

#include "benchmain.h"
#include "benchrig.h"
#include "capture/capturetext.h"
#include "capture/clipcreation.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace scrapwell;
using namespace scrapwell::bench;

namespace {

void BM_CaptureText(benchmark::State& state) {
    Rig rig;
    const QString text = prose(state.range(0));
    qint64 n = 0;
    for (auto _ : state) {
        rig.clipboard.clear();
        // A different text each time: no duplicates.
        rig.clipboard.setText(QString::number(++n) + text);
        if (rig.pipeline.CaptureClipboard() != CaptureResult::Stored)
            state.SkipWithError("not stored");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CaptureText)->Arg(100)->Arg(4 << 10)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

void BM_CaptureBitmap(benchmark::State& state) {
    Rig rig;
    QImage image(int(state.range(0)), int(state.range(0)) * 9 / 16, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    rig.clipboard.setBitmap(image);
    for (auto _ : state)
        if (rig.pipeline.CaptureClipboard() != CaptureResult::Stored)
            state.SkipWithError("not stored");
}
BENCHMARK(BM_CaptureBitmap)->Arg(640)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_ReadHtmlFormat(benchmark::State& state) {
    const QByteArray html = "<html><body>" + prose(state.range(0)).toUtf8() + "</body></html>";
    const QByteArray block = "Version:0.9\r\nStartHTML:00000105\r\nEndHTML:00000000\r\n"
                             "SourceURL:https://example.org/a/long/page/address\r\n" +
                             html;
    for (auto _ : state)
        benchmark::DoNotOptimize(readHtmlFormat(block));
    state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_ReadHtmlFormat)->Arg(4 << 10)->Arg(1 << 20);

void BM_MakeClipName(benchmark::State& state) {
    const QString text = prose(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeClipName(text));
}
BENCHMARK(BM_MakeClipName);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks<QGuiApplication>(argc, argv, bench::Screen::DisplayIfAny);
}
