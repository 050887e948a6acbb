#pragma once
// A private headless sway for tests. sway refuses to run as root, so it runs as an unprivileged
// user made for the tests, with its own XDG_RUNTIME_DIR (mode 700) in a temporary folder; this
// process, root, connects to its socket by full path. The compositor ends with the session,
// also when the test process dies.

#include "x11/xsession.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace scrapwell::test {

class SwaySession {
public:
    SwaySession() = default;
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts sway (with XWayland when xwayland, then DISPLAY names it) and points WAYLAND_DISPLAY
    // and SWAYSOCK of this process at it. False with error set when that fails.
    bool start(bool xwayland, QString* error);
    void stop();

    // The full path of the compositor's socket.
    QString waylandDisplay() const { return waylandDisplay_; }
    // The X display of its XWayland (":N"), empty without one.
    QString xDisplay() const { return xDisplay_; }
    // Runs swaymsg with args against this compositor; its standard output.
    QByteArray swaymsg(const QStringList& args) const;
    // The compositor's log.
    QString logFile() const { return dir_.filePath(QStringLiteral("sway.log")); }

private:
    QTemporaryDir dir_;
    QString waylandDisplay_;
    QString swaySock_;
    QString xDisplay_;
    pid_t sway_ = -1;
};

// The tests with a headless sway and Qt's offscreen platform (the backends under test have a
// connection of their own).
template <class App> int runTestsInSwaySession(int argc, char** argv, bool xwayland = false) {
    SwaySession session;
    return runTestsInSession<App>(
        argc, argv, session, [&](QString* error) { return session.start(xwayland, error); },
        [&] { return session.waylandDisplay(); }, "offscreen");
}

} // namespace scrapwell::test
