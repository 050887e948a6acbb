// Paste Picker latency on a private X server with openbox, the scrapwell executable running
// with the picker on Ctrl+V and a line edit of the benchmark in front:
//   HotkeyToPicker  xdotool presses the hotkey -> the picker is the active window
//   EnterToPaste    xdotool presses Enter in the picker -> the clip's text is in the line edit
//   PlainKey        xdotool types one key -> the character is in the line edit (the baseline)
// Every measure starts xdotool, as the baseline does.

#include "testprofile.h"
#include "x11/xsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <xcb/xcb.h>

using namespace scrapwell;

namespace {

using Clock = std::chrono::steady_clock;

// Shared by all three benchmarks: the X session, the application and the line edit as child
// processes, and an X connection used to read window properties.
struct Rig {
    test::TestProfile profile;
    test::XSession session;
    QProcessEnvironment env;
    QProcess app;
    QProcess target;
    // Output of the line edit not yet split into lines; a partial line stays here until its
    // newline arrives.
    QByteArray targetOut;
    QString targetId;
    // Counts "text " reports only, so it grows by one for each text change the line edit
    // announces.
    int changes = 0;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeAtom = 0;

    // Each child gets up to five seconds to exit after terminate before it is killed; the
    // connection is closed before the session it talks to is stopped.
    ~Rig() {
        for (QProcess* p : {&app, &target}) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
        if (c)
            xcb_disconnect(c);
        session.stop();
    }

    // Polls the condition in a tight loop without sleeping or handling events; it is checked at
    // least once and false is returned only after ms milliseconds.
    bool wait(const std::function<bool()>& condition, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition())
            if (clock.elapsed() > ms)
                return false;
        return true;
    }
    // Blocks up to 30 seconds and returns trimmed standard output, so a search yields the window
    // id or an empty array when nothing matched.
    QByteArray run(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(30000);
        return p.readAllStandardOutput().trimmed();
    }
    // Reads the line edit's reports; the number of text changes so far.
    int readTarget(int waitMs = 0) {
        // With 0 only output already buffered is taken, which lets timed conditions poll without
        // blocking longer than asked.
        if (waitMs)
            target.waitForReadyRead(waitMs);
        targetOut += target.readAllStandardOutput();
        qsizetype end;
        while ((end = targetOut.indexOf('\n')) >= 0) {
            const QByteArray line = targetOut.left(end);
            targetOut.remove(0, end + 1);
            // The id stays text and is compared with the decimal form of the active window in
            // focusTarget.
            if (line.startsWith("ready "))
                targetId = QString::fromLatin1(line.mid(6));
            else if (line.startsWith("text "))
                ++changes;
        }
        return changes;
    }
    QByteArray windowName(xcb_window_t w) {
        // At most 64 units of four bytes, that is 256 bytes of the title, enough for the prefix
        // test in pickerActive.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        QByteArray name;
        if (reply) {
            name = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                              xcb_get_property_value_length(reply));
            free(reply);
        }
        return name;
    }
    xcb_window_t activeWindow() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, activeAtom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t w = 0;
        // Only a value of exactly four bytes is read as a window; anything else, or no reply,
        // gives 0.
        if (reply && xcb_get_property_value_length(reply) == 4)
            w = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        return w;
    }
    bool pickerActive() { return windowName(activeWindow()).startsWith("PastePicker"); }
    void focusTarget() {
        run({"windowactivate", "--sync", targetId});
        // The wait's result is ignored: if focus never arrives, the next measure fails rather than
        // this call.
        wait([&] { return QString::number(activeWindow()) == targetId; });
    }
    // Starts xdotool with args and waits for done; the time between, in seconds.
    double time(const QStringList& args, const std::function<bool()>& done) {
        QProcess p;
        p.setProcessEnvironment(env);
        // The start is taken before xdotool is launched, so its start-up is inside every figure,
        // as in the PlainKey baseline.
        const auto start = Clock::now();
        p.start(QStringLiteral("xdotool"), args);
        const bool ok = wait(done);
        // The end is stamped before waiting for xdotool to exit, so its exit is not counted; -1
        // marks a condition that did not hold within 30 seconds.
        const auto end = Clock::now();
        p.waitForFinished(30000);
        return ok ? std::chrono::duration<double>(end - start).count() : -1;
    }

    bool start() {
        QString error;
        if (!session.start(&error)) {
            fprintf(stderr, "no X session: %s\n", qPrintable(error));
            return false;
        }
        // One environment for every child process: the test profile plus this X display and the
        // xcb platform.
        env = profile.environment();
        env.insert(QStringLiteral("DISPLAY"), session.display());
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromLocal8Bit(qgetenv("XAUTHORITY")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        {
            QSettings ini(profile.iniFile(), QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Settings"));
            ini.setValue(QStringLiteral("PastePicker"), QStringLiteral("1"));
            ini.setValue(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+V"));
        }
        c = xcb_connect(qPrintable(session.display()), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        // If the atom cannot be interned it stays 0 and activeWindow then finds no window.
        activeAtom = atom ? atom->atom : 0;
        free(atom);

        app.setProcessEnvironment(env);
        app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
        // Up to 60 seconds for a visible window whose name is exactly "Scrapwell".
        if (!wait(
                [&] {
                    return !run({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
                },
                60000)) {
            fprintf(stderr, "the main window did not show\n");
            return false;
        }
        target.setProcessEnvironment(env);
        target.start(QStringLiteral(SCRAPWELL_X11_INPUT_HELPER), {QStringLiteral("Bench target")});
        if (!wait([&] {
                // Waits up to 10 ms per poll for the "ready" line that carries the window id.
                readTarget(10);
                return !targetId.isEmpty();
            })) {
            fprintf(stderr, "the target did not show\n");
            return false;
        }
        focusTarget();
        // A copy of another program is the newest clip, the one Enter pastes.
        QProcess xclip;
        xclip.setProcessEnvironment(env);
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"});
        xclip.write("picked text");
        xclip.closeWriteChannel();
        xclip.waitForFinished(30000);
        // A fixed pause with no check that the copy was captured before the benchmarks start.
        QThread::msleep(1000);
        return true;
    }
};

// Set only while the benchmarks run; every benchmark uses it without a null check.
Rig* rig = nullptr;

void PlainKey(benchmark::State& state) {
    rig->focusTarget();
    for (auto _ : state) {
        // Taken just before the key, so only changes caused by this key end the wait.
        const int before = rig->readTarget();
        const double seconds = rig->time({"key", "a"}, [&] { return rig->readTarget(1) > before; });
        if (seconds < 0) {
            state.SkipWithError("the key did not arrive");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void HotkeyToPicker(benchmark::State& state) {
    rig->focusTarget();
    for (auto _ : state) {
        const double seconds = rig->time({"key", "ctrl+v"}, [&] { return rig->pickerActive(); });
        if (seconds < 0) {
            state.SkipWithError("no picker");
            return;
        }
        state.SetIterationTime(seconds);
        // Untimed cleanup: Escape closes the picker and focus goes back to the line edit, so the
        // next Ctrl+V starts from the same state.
        state.PauseTiming();
        rig->run({"key", "Escape"});
        rig->wait([&] { return !rig->pickerActive(); });
        rig->focusTarget();
        state.ResumeTiming();
    }
}

void EnterToPaste(benchmark::State& state) {
    rig->focusTarget();
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the picker is untimed; only Enter to pasted text is measured.
        rig->run({"key", "ctrl+v"});
        if (!rig->wait([&] { return rig->pickerActive(); })) {
            state.SkipWithError("no picker");
            return;
        }
        state.ResumeTiming();
        const int before = rig->readTarget();
        const double seconds =
            rig->time({"key", "Return"}, [&] { return rig->readTarget(1) > before; });
        if (seconds < 0) {
            state.SkipWithError("nothing pasted");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        // Focus goes back to the line edit before the next iteration opens the picker from it
        // again.
        rig->focusTarget();
        state.ResumeTiming();
    }
}

// Fixed iteration counts, since every step drives real processes and windows.
BENCHMARK(PlainKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(HotkeyToPicker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(EnterToPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Declared after the application object and destroyed before it at return; the global pointer
    // is cleared first.
    Rig r;
    if (!r.start())
        return 1;
    rig = &r;
    benchmark::RunSpecifiedBenchmarks();
    rig = nullptr;
    return 0;
}
