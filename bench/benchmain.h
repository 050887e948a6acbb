#pragma once
// The entry of the benchmarks that need a Qt application object.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>

namespace scrapwell::bench {

// Widgets stay off any screen; the others use the display when there is one.
enum class Screen { DisplayIfAny, Offscreen };

// Runs the benchmarks the command line names inside an application of type App; `after` runs
// once they are done, while the application still exists.
template <class App>
int runBenchmarks(int argc, char** argv, Screen screen, const std::function<void()>& after = {}) {
    if (!std::getenv("QT_QPA_PLATFORM") && (screen == Screen::Offscreen || !std::getenv("DISPLAY")))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (after)
        after();
    return 0;
}

} // namespace scrapwell::bench
