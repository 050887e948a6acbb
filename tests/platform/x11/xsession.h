#pragma once
// A private X session for tests: Xvfb on a free display (no TCP, its own authority file) and
// openbox on it, with XDG_RUNTIME_DIR and the configuration folders in a private temporary
// folder. Both servers end with the session, also when the test process dies.

#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

namespace scrapwell::test {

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

} // namespace scrapwell::test
