// RTF throughput on a generated 1 MiB document with mixed formatting, against LibreOffice's
// conversion of the same file to text (including its start-up).

#include "benchmain.h"
#include "content/rtfreader.h"
#include "content/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Paragraphs as word processors write them: font, size, colour and style changes every few
// words, accented and Cyrillic text, links, and now and then a small table.
QByteArray mixedDocument(qsizetype target) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0"
                     "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New "
                     "Roman;}{\\f2\\fmodern\\fcharset0 Courier New;}{\\f3\\fswiss\\fcharset204 "
                     "Arial Cyr;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
                     "\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    // Twelve entries, picked by next() % 12, so the count and the modulus must change together.
    static const char* const words[] = {"clipboard", "capture", "r\\'e9sum\\'e9",   "paste",
                                        "history",   "window",  "na\\'efve",        "store",
                                        "category",  "search",  "\\u1055?\\u1088?", "rules"};
    // A fixed seed makes the document identical on every run, so throughput figures compare across
    // runs.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        // A linear congruential step; the low bits of such a generator repeat quickly, so they are
        // shifted away and only the upper 24 bits feed the choices below.
        return seed >> 8;
    };
    int paragraph = 0;
    // Checked once per paragraph, so the last paragraph is written whole and the result ends a
    // little over the target.
    while (rtf.size() < target) {
        ++paragraph;
        // Every 40th paragraph is preceded by a 3 x 3 table whose cells are numbered 0 to 8, row
        // by row.
        if (paragraph % 40 == 0) {
            rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000\r\n";
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    rtf += "\\pard\\intbl{\\b cell} " + QByteArray::number(r * 3 + c) + "\\cell ";
                rtf += "\\row\r\n";
            }
            rtf += "\\pard ";
        }
        static const char* const align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        rtf += "\\pard";
        rtf += align[next() % 4];
        // Left indent of 0, 360, 720 or 1080 twips: % binds before *, so the remainder is what
        // gets multiplied.
        rtf += "\\li" + QByteArray::number(next() % 4 * 360) + "\\sa120 ";
        // Between 6 and 11 formatted runs per paragraph.
        const int runs = 6 + int(next() % 6);
        for (int i = 0; i < runs; ++i) {
            // Each case opens one group, except the hyperlink, which leaves the field, its result
            // and the inner run open and so needs three closing braces.
            QByteArray close = "}";
            switch (next() % 7) {
            case 0:
                rtf += "{\\b ";
                break;
            case 1:
                rtf += "{\\i\\cf1 ";
                break;
            case 2:
                rtf += "{\\ul\\f1\\fs24 ";
                break;
            case 3:
                rtf += "{\\f2\\highlight2 ";
                break;
            case 4:
                rtf += "{\\field{\\*\\fldinst HYPERLINK \"https://example.org/p" +
                       QByteArray::number(i) + "\"}{\\fldrslt{\\ul\\cf3 ";
                close = "}}}";
                break;
            case 5:
                rtf += "{\\f3 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 ";
                break;
            default:
                rtf += "{";
                break;
            }
            // Between 3 and 10 words per run, each followed by a space.
            const int count = 3 + int(next() % 8);
            for (int w = 0; w < count; ++w) {
                rtf += words[next() % 12];
                rtf += ' ';
            }
            rtf += close;
        }
        rtf += "\\par\r\n";
    }
    rtf += "}";
    return rtf;
}

const QByteArray& document() {
    // Built on first use and shared, so generating it is never part of a timed iteration.
    static const QByteArray doc = mixedDocument(1 << 20);
    return doc;
}

void BM_ReadRtf(benchmark::State& state) {
    const QByteArray& rtf = document();
    int characters = 0, blocks = 0;
    for (auto _ : state) {
        // A fresh document each iteration, so every parse starts from empty and not from the
        // previous result.
        QTextDocument doc;
        scrapwell::readRtf(rtf, doc);
        characters = doc.characterCount();
        blocks = doc.blockCount();
    }
    // Throughput counts the input RTF bytes, not the size of the resulting document.
    state.SetBytesProcessed(int64_t(state.iterations()) * rtf.size());
    // Only the last iteration's counts are kept; every iteration parses the same input, so they
    // agree.
    state.counters["characters"] = characters;
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State& state) {
    QTextDocument doc;
    // Parsed once outside the loop, so only writing is timed.
    scrapwell::readRtf(document(), doc);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = scrapwell::writeRtf(doc);
        // Bytes are summed from each actual output, so throughput reflects what writeRtf produced
        // rather than the input size.
        bytes += out.size();
        // Keeps the output observed, so the write cannot be optimised away.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

// LibreOffice converting the same file to text, start-up included: the baseline.
void BM_SofficeConvertToText(benchmark::State& state) {
    // Removed at the end of the function together with the input, the profile and any output.
    QTemporaryDir dir;
    const QString input = dir.filePath("mixed.rtf");
    {
        QFile f(input);
        // A short write counts as failure, so soffice never converts a truncated document.
        if (!f.open(QIODevice::WriteOnly) || f.write(document()) != document().size()) {
            state.SkipWithError("cannot write the input file");
            return;
        }
    }
    // A profile of its own, so that no other LibreOffice running here is reused.
    const QString profile = QUrl::fromLocalFile(dir.filePath("profile")).toString();
    const QString output = dir.filePath("mixed.txt");
    // Success needs an exit within five minutes, exit code 0 and a non-empty output; the output is
    // removed every time, so the next call cannot pass on an old file.
    auto convert = [&] {
        QProcess soffice;
        soffice.start("soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                  "txt:Text", "--outdir", dir.path(), input});
        const bool ok =
            soffice.waitForFinished(300000) && soffice.exitCode() == 0 && QFile(output).size() > 0;
        QFile::remove(output);
        return ok;
    };
    // The first run creates the profile; it is not what a user's conversion costs.
    if (!convert()) {
        state.SkipWithError("soffice failed");
        return;
    }
    for (auto _ : state) {
        if (!convert()) {
            state.SkipWithError("soffice failed");
            return;
        }
    }
    // Only the timed runs count; the untimed first conversion is left out.
    state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}
// Real time, because the work happens in a child process whose time this process's CPU clock would
// not see.
BENCHMARK(BM_SofficeConvertToText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return scrapwell::bench::runBenchmarks<QGuiApplication>(argc, argv,
                                                            scrapwell::bench::Screen::DisplayIfAny);
}
