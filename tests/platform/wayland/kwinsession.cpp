/*
 * Starts a private KWin for tests. start() lays out XDG folders and one desktop entry per trusted
 * path in a temporary folder, copies kwin_wayland there and runs a session dbus-daemon. It then
 * runs the copy under a cleared environment that names that bus and those folders, and waits for
 * the bus socket, the Wayland socket and a late global, all within one 30-second timer. On success
 * it points WAYLAND_DISPLAY, and with xwayland DISPLAY, of this process at the compositor. Every
 * failure after the bus is spawned calls stop(), which ends both children and clears the display
 * names, as the destructor does.
 */
#include "kwinsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstring>
#include <wayland-client.h>

namespace scrapwell::test {

namespace {

constexpr int kStartTimeoutMs = 30000;
const char kSocket[] = "wayland-kwin";

// Polls every 20 ms; false once owner has ended or the shared timer is past kStartTimeoutMs, so
// the waits in start() draw on one budget.
bool waitForFile(const QString& path, pid_t& owner, QElapsedTimer& timer) {
    while (timer.elapsed() < kStartTimeoutMs) {
        if (QFileInfo::exists(path))
            return true;
        if (!running(owner))
            return false;
        QThread::msleep(20);
    }
    return false;
}

// Whether the compositor on socket offers a global named interface to this process.
bool offers(const QString& socket, const char* interface) {
    // A connection of its own, closed before return, so each probe leaves nothing behind.
    wl_display* display = wl_display_connect(QFile::encodeName(socket).constData());
    if (!display)
        return false;
    struct Probe {
        const char* wanted;
        bool found = false;
    } probe{interface};
    // Static, with captureless lambdas as function pointers; per-call state reaches them only
    // through the data pointer, here the Probe.
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry*, uint32_t, const char* name, uint32_t) {
                auto* p = static_cast<Probe*>(data);
                // The registry sends one event per global, so the OR keeps found true once any
                // name matched.
                p->found = p->found || strcmp(name, p->wanted) == 0;
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &probe);
    // The server sends the current globals before it answers the roundtrip, so found is final
    // after it.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return probe.found;
}

} // namespace

// Resolves the /proc/self/exe link to the full path that the Exec line of a desktop entry has to
// match.
QString ownExecutable() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

KwinSession::~KwinSession() {
    stop();
}

bool KwinSession::start(const QStringList& trusted, bool xwayland, QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir dir(dir_.path());
    // mkpath also makes the data folder on the way.
    dir.mkpath(QStringLiteral("data/applications"));
    dir.mkpath(QStringLiteral("runtime"));
    // XDG_RUNTIME_DIR is to be owned by the user with mode 0700.
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // What an installed program's desktop file says to KWin.
    for (qsizetype i = 0; i < trusted.size(); ++i) {
        // Numbered by index, so no two trusted paths share a file.
        QFile entry(dir.filePath(QStringLiteral("data/applications/trusted%1.desktop").arg(i)));
        if (!entry.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1").arg(entry.fileName());
            return false;
        }
        entry.write("[Desktop Entry]\nType=Application\nName=Test program\nNoDisplay=true\n"
                    "Exec=" +
                    QFile::encodeName(trusted.at(i)) +
                    "\n"
                    "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,"
                    "org_kde_plasma_window_management\n");
    }
    // Debian's kwin_wayland carries the file capability cap_sys_resource; where that is outside
    // the bounding set (containers) executing it fails with EPERM. A copy has no capability.
    const QString kwin = dir.filePath(QStringLiteral("kwin_wayland"));
    if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin)) {
        *error = QStringLiteral("kwin_wayland is not installed");
        return false;
    }
    const QString bus = dir.filePath(QStringLiteral("bus"));
    bus_ = spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--session"),
                  QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                  QStringLiteral("--address=unix:path=%1").arg(bus)});
    QElapsedTimer timer;
    timer.start();
    // The bus socket file appearing is the sign the bus listens; the timer started here covers
    // bus, KWin and XWayland together.
    if (!waitForFile(bus, bus_, timer)) {
        *error = QStringLiteral("the session bus for KWin did not start");
        stop();
        return false;
    }
    // XWayland starts with KWin; the program KWin runs once it is up lets this process in and
    // tells the display.
    const QString xdisplay = dir.filePath(QStringLiteral("xdisplay"));
    const QString tell = dir.filePath(QStringLiteral("tell-display"));
    if (xwayland) {
        QFile script(tell);
        if (!script.open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("cannot write %1").arg(tell);
            stop();
            return false;
        }
        // KWin runs the script with DISPLAY set to its XWayland; the script admits root through
        // xhost and writes that display into xdisplay, which awaitDisplayName reads below.
        script.write("#!/bin/sh\nxhost +si:localuser:root\necho \"$DISPLAY\" > '" +
                     QFile::encodeName(xdisplay) + "'\n");
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    // env -i keeps this process's own session variables away from KWin; sh -c gets kwin, the log
    // and the script as $0, $1 and $2, so those paths are never pasted into the command text, and
    // exec makes kwin_ KWin's own pid.
    kwin_ = spawn({QStringLiteral("env"), QStringLiteral("-i"),
                   QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                   QStringLiteral("HOME=%1").arg(dir_.path()),
                   QStringLiteral("XDG_RUNTIME_DIR=%1").arg(runtime),
                   QStringLiteral("XDG_CONFIG_HOME=%1").arg(dir.filePath(QStringLiteral("config"))),
                   QStringLiteral("XDG_CACHE_HOME=%1").arg(dir.filePath(QStringLiteral("cache"))),
                   QStringLiteral("XDG_DATA_HOME=%1").arg(dir.filePath(QStringLiteral("data"))),
                   QStringLiteral("XDG_DATA_DIRS=/usr/local/share:/usr/share"),
                   QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=%1").arg(bus),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" --virtual --no-lockscreen --no-global-shortcuts "
                                  "--no-kactivities --width 1280 --height 800 --socket %1 %2 "
                                  ">\"$1\" 2>&1")
                       .arg(QLatin1String(kSocket),
                            xwayland ? QStringLiteral("--xwayland \"$2\"") : QString()),
                   kwin, logFile(), tell});
    // The socket is made in the runtime folder under the name passed by --socket.
    const QString socket = QDir(runtime).filePath(QLatin1String(kSocket));
    if (!waitForFile(socket, kwin_, timer)) {
        *error = QStringLiteral("KWin made no socket; see its log %1").arg(logFile());
        stop();
        return false;
    }
    // The socket comes before the workspace: ready once a trusted program is offered its
    // windows.
    const char* last = trusted.contains(ownExecutable()) ? "org_kde_plasma_window_management"
                                                         : "zwlr_data_control_manager_v1";
    // A fresh connection every 50 ms until the global shows, KWin ends or the budget runs out.
    while (!offers(socket, last)) {
        if (!running(kwin_) || timer.elapsed() > kStartTimeoutMs) {
            *error = QStringLiteral("KWin did not offer %1; see its log %2")
                         .arg(QLatin1String(last), logFile());
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    waylandDisplay_ = socket;
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(waylandDisplay_));
    if (xwayland) {
        // Only what is left of the budget: after 12000 ms, awaitDisplayName gets 18000.
        xDisplay_ = awaitDisplayName(xdisplay, kStartTimeoutMs - timer.elapsed());
        if (xDisplay_.isEmpty()) {
            *error = QStringLiteral("XWayland did not start; see %1").arg(logFile());
            stop();
            return false;
        }
        qputenv("DISPLAY", xDisplay_.toLocal8Bit());
    }
    return true;
}

// Called by each failing step of start() and by the destructor; cleared names mean the accessors
// report no display afterwards.
void KwinSession::stop() {
    end(kwin_);
    end(bus_);
    waylandDisplay_.clear();
    xDisplay_.clear();
}

} // namespace scrapwell::test
