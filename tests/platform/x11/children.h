#pragma once
// Child processes of the X11 tests (the helper client, xclip), ended with the test that
// started them. Waits run the event loop, with generous time-outs for a loaded machine.

#include <QProcess>
#include <QTest>
#include <functional>

namespace scrapwell::test {

inline constexpr int kWaitMs = 30000;

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

class Child {
public:
    Child() = default;
    ~Child() { end(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The helper client built with the tests; see helper.cpp for its modes.
    bool startHelper(const QStringList& args) {
        process_.start(QStringLiteral(SCRAPWELL_X11_HELPER), args);
        return process_.waitForStarted(kWaitMs);
    }
    bool start(const QString& program, const QStringList& args) {
        process_.start(program, args);
        return process_.waitForStarted(kWaitMs);
    }
    // The number the helper prints with "ready"; -1 when it did not get ready in time. Runs
    // the event loop meanwhile, so that this process answers the X server.
    qint64 waitReady() {
        QByteArray out;
        const bool ok = waitUntil([&] {
            out += process_.readAllStandardOutput();
            return out.contains('\n') || process_.state() == QProcess::NotRunning;
        });
        const qsizetype at = out.indexOf("ready ");
        if (!ok || at < 0)
            return -1;
        return out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLongLong();
    }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void end() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

private:
    QProcess process_;
};

} // namespace scrapwell::test
