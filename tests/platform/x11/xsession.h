#pragma once
// A private X session for tests: Xvfb on a free display (no TCP, its own authority file) and
// openbox on it, with XDG_RUNTIME_DIR and the configuration folders in a private temporary
// folder. Both servers end with the session, also when the test process dies.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace scrapwell::test {

// Runs command in the background; the child is sent SIGTERM when this process dies.
pid_t spawn(const QStringList& command);
// Whether the child still runs; one that ended is reaped and pid set to -1.
bool running(pid_t& pid);
// Ends the child: SIGTERM, SIGKILL after 10 s; pid is -1 afterwards.
void end(pid_t& pid);
// Runs command to its end; its exit status, -1 when it did not exit normally.
int runToEnd(const QStringList& command);
// The X display (":N") a program of a compositor writes to file once its XWayland is up;
// empty when none is there within timeoutMs.
QString awaitDisplayName(const QString& file, qint64 timeoutMs);

class XSession {
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server and the window manager and points DISPLAY, XAUTHORITY and the XDG
    // folders of this process at them. False with error set when that fails.
    bool start(QString* error);
    void stop();
    QString display() const { return display_; }

private:
    bool startServer(QString* error);
    bool startWindowManager(QString* error);

    QTemporaryDir dir_;
    QString display_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
};

// A test program's entry: the tests run in session (started by start, which sets error on
// failure, and described by where) with an application of type App on the Qt platform
// platform; listing the tests needs neither.
template <class App, class Session, class Start, class Where>
int runTestsInSession(int argc, char** argv, Session& session, Start start, Where where,
                      const char* platform) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QString error;
    if (!start(&error)) {
        fprintf(stderr, "No session for the tests: %s\n", qPrintable(error));
        return 1;
    }
    fprintf(stderr, "Session on %s\n", qPrintable(where()));
    qputenv("QT_QPA_PLATFORM", platform);
    int result = 1;
    {
        App app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    session.stop();
    return result;
}

// The tests in a private X session.
template <class App> int runTestsInXSession(int argc, char** argv) {
    XSession session;
    // The X11 backends under test, also when the tests run inside a Wayland desktop.
    qunsetenv("WAYLAND_DISPLAY");
    return runTestsInSession<App>(
        argc, argv, session, [&](QString* error) { return session.start(error); },
        [&] { return session.display(); }, "xcb");
}

} // namespace scrapwell::test
