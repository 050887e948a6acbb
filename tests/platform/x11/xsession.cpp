#include "xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace scrapwell::test {

// Runs program with args in the background; the child is sent SIGTERM when this process dies.
pid_t spawn(const QStringList& command) {
    QList<QByteArray> args;
    for (const QString& arg : command)
        args.append(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Whether the child still runs; one that ended is reaped and forgotten, so that its number,
// which the system may give to another process, is never signalled.
bool running(pid_t& pid) {
    int status = 0;
    if (pid <= 0)
        return false;
    if (waitpid(pid, &status, WNOHANG) == 0)
        return true;
    pid = -1;
    return false;
}

void end(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0) {
            pid = -1;
            return;
        }
        QThread::msleep(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

int runToEnd(const QStringList& command) {
    pid_t pid = spawn(command);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QString awaitDisplayName(const QString& file, qint64 timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    do {
        QFile display(file);
        if (display.open(QIODevice::ReadOnly))
            if (const QByteArray name = display.readAll().trimmed(); !name.isEmpty())
                return QString::fromLocal8Bit(name);
        QThread::msleep(20);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

namespace {

constexpr int kStartTimeoutMs = 60000;

bool canConnect(const QByteArray& display) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

bool hasWindowManager(const QByteArray& display) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom) {
            xcb_get_property_reply_t* prop = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            found = prop && xcb_get_property_value_length(prop) == 4;
            free(prop);
            free(atom);
        }
    }
    xcb_disconnect(c);
    return found;
}

// Whether the window manager takes a new window into its client list. openbox announces
// itself before it is ready and may drop a window mapped in between; such a window is mapped
// again until it is managed.
bool managesWindows(const QByteArray& display) {
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    bool managed = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_CLIENT_LIST";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        QElapsedTimer timer;
        timer.start();
        while (atom && !managed && timer.elapsed() < 10000) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            xcb_flush(c);
            QElapsedTimer wait;
            wait.start();
            while (!managed && wait.elapsed() < 1000) {
                xcb_get_property_reply_t* prop = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
                if (prop) {
                    const auto* ids =
                        static_cast<const xcb_window_t*>(xcb_get_property_value(prop));
                    for (int i = 0; i < xcb_get_property_value_length(prop) / 4; ++i)
                        managed = managed || ids[i] == probe;
                    free(prop);
                }
                QThread::msleep(20);
            }
        }
        free(atom);
    }
    // Ending the connection destroys the probe.
    xcb_disconnect(c);
    return managed;
}

} // namespace

XSession::~XSession() {
    stop();
}

bool XSession::start(QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString runtime = dir_.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("cache"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("data"))));
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("SESSION_MANAGER");
    return startServer(error) && startWindowManager(error);
}

bool XSession::startServer(QString* error) {
    const QString authority = dir_.filePath(QStringLiteral("Xauthority"));
    QFile(authority).open(QIODevice::WriteOnly);
    qputenv("XAUTHORITY", QFile::encodeName(authority));
    QByteArray cookie(16, '\0');
    QRandomGenerator::system()->generate(cookie.begin(), cookie.end());

    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + int(QRandomGenerator::global()->bounded(800));
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        const QString display = QStringLiteral(":%1").arg(number);
        if (runToEnd({QStringLiteral("xauth"), QStringLiteral("-q"), QStringLiteral("-f"),
                      authority, QStringLiteral("add"), display, QStringLiteral("."),
                      QString::fromLatin1(cookie.toHex())}) != 0) {
            *error = QStringLiteral("xauth failed");
            return false;
        }
        server_ =
            spawn({QStringLiteral("Xvfb"), display, QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-auth"), authority});
        QElapsedTimer timer;
        timer.start();
        while (running(server_) && timer.elapsed() < kStartTimeoutMs) {
            // Connecting with this session's cookie: a server someone else started on the
            // same number refuses it.
            if (canConnect(display.toLatin1()) && running(server_)) {
                display_ = display;
                qputenv("DISPLAY", display.toLatin1());
                return true;
            }
            QThread::msleep(50);
        }
        // Another server took the number first, or it never came up.
        end(server_);
    }
    *error = QStringLiteral("Xvfb did not start");
    return false;
}

bool XSession::startWindowManager(QString* error) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        windowManager_ = spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")});
        QElapsedTimer timer;
        timer.start();
        while (running(windowManager_) && timer.elapsed() < kStartTimeoutMs) {
            if (hasWindowManager(display_.toLatin1()) && managesWindows(display_.toLatin1()))
                return true;
            QThread::msleep(50);
        }
        end(windowManager_);
        // It sometimes fails to open a display that other clients reach; a while later it
        // does.
        QThread::msleep(200 * (attempt + 1));
    }
    *error = QStringLiteral("openbox did not start");
    return false;
}

void XSession::stop() {
    end(windowManager_);
    end(server_);
}

} // namespace scrapwell::test
