#pragma once
// A private headless KWin (kwin_wayland --virtual) for tests, with a session bus of its own and
// XDG folders in a temporary folder. KWin lists its privileged protocols (fake input, window
// management) only to programs whose desktop file asks for them by X-KDE-Wayland-Interfaces
// with the program's full path in Exec; the session installs such a file for the programs it is
// given. KWin reads a client's /proc/PID/exe to know it, so it runs as this process's user.

#include "x11/xsession.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/types.h>

namespace scrapwell::test {

class KwinSession {
public:
    KwinSession() = default;
    ~KwinSession();
    KwinSession(const KwinSession&) = delete;
    KwinSession& operator=(const KwinSession&) = delete;

    // Starts the bus and KWin (with XWayland when xwayland, then DISPLAY names it), trusting the
    // executables (full paths) with fake input and window management, and points
    // WAYLAND_DISPLAY of this process at it. False with error set when that fails.
    bool start(const QStringList& trusted, bool xwayland, QString* error);
    void stop();

    QString waylandDisplay() const { return waylandDisplay_; }
    QString xDisplay() const { return xDisplay_; }
    QString logFile() const { return dir_.filePath(QStringLiteral("kwin.log")); }

private:
    QTemporaryDir dir_;
    QString waylandDisplay_;
    QString xDisplay_;
    pid_t bus_ = -1;
    pid_t kwin_ = -1;
};

// The full path of this test program, for trusted.
QString ownExecutable();

// The tests with a headless KWin that trusts this program and the others named, and Qt's
// offscreen platform.
template <class App>
int runTestsInKwinSession(int argc, char** argv, const QStringList& alsoTrusted = {},
                          bool xwayland = false) {
    KwinSession session;
    return runTestsInSession<App>(
        argc, argv, session,
        [&](QString* error) {
            return session.start(QStringList{ownExecutable()} + alsoTrusted, xwayland, error);
        },
        [&] { return session.waylandDisplay(); }, "offscreen");
}

} // namespace scrapwell::test
