/*
 * Starts a private headless sway for a test process running as root. It makes sure an unprivileged
 * system user exists, hands the temporary folder to it as its runtime folder and writes a
 * configuration with one 1280x800 headless output and XWayland on or off. It then runs sway as
 * that user under a cleared environment and polls the folder for its Wayland and IPC sockets,
 * publishing both by full path in WAYLAND_DISPLAY and SWAYSOCK. With xwayland, a command sent
 * through swaymsg starts a client that brings XWayland up and writes DISPLAY to a file that is
 * read back.
 */
#include "swaysession.h"

#include "x11/xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace scrapwell::test {

namespace {

constexpr int kStartTimeoutMs = 30000;
const char kUser[] = "scrapwell-sway";

// The unprivileged user sway runs as, made when missing. Test programs run side by side may
// make it at the same moment: one of them succeeds, the others find it afterwards.
bool swayUser(uid_t* uid, gid_t* gid, QString* error) {
    // Up to 20 rounds: a user found ends it; otherwise useradd runs, and a failed attempt waits
    // 250 ms since another process may be making the user, about 5 seconds in the worst case.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const passwd* entry = getpwnam(kUser)) {
            *uid = entry->pw_uid;
            *gid = entry->pw_gid;
            return true;
        }
        runToEnd({QStringLiteral("useradd"), QStringLiteral("--system"),
                  QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                  QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kUser)});
        // The next round's lookup reads the entry the other process or this one made.
        if (getpwnam(kUser))
            continue;
        QThread::msleep(250);
    }
    *error = QStringLiteral("cannot create the user %1 for sway").arg(kUser);
    return false;
}

} // namespace

SwaySession::~SwaySession() {
    stop();
}

bool SwaySession::start(bool xwayland, QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    uid_t uid = 0;
    gid_t gid = 0;
    if (!swayUser(&uid, &gid, error))
        return false;
    const QByteArray runtime = QFile::encodeName(dir_.path());
    // sway, running as the other user, must own its runtime folder, and that folder must be 0700.
    if (chown(runtime.constData(), uid, gid) != 0 || chmod(runtime.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot hand %1 to %2").arg(dir_.path(), kUser);
        return false;
    }
    QFile config(dir_.filePath(QStringLiteral("config")));
    if (!config.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the sway configuration");
        return false;
    }
    config.write("output HEADLESS-1 resolution 1280x800\n");
    config.write(xwayland ? "xwayland enable\n" : "xwayland disable\n");
    config.close();
    // ReadOther lets sway, running as another user, read the root-owned configuration.
    config.setPermissions(QFile::ReadOwner | QFile::ReadOther);

    // The log goes to a file in the folder, written by sway itself through sh.
    sway_ =
        spawn({QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
               QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups"),
               QStringLiteral("--pdeathsig=TERM"), QStringLiteral("--"), QStringLiteral("env"),
               QStringLiteral("-i"), QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
               QStringLiteral("HOME=%1").arg(dir_.path()),
               QStringLiteral("XDG_RUNTIME_DIR=%1").arg(dir_.path()),
               QStringLiteral("WLR_BACKENDS=headless"), QStringLiteral("WLR_LIBINPUT_NO_DEVICES=1"),
               QStringLiteral("WLR_RENDERER=pixman"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("exec sway -c \"$0\" >\"$1\" 2>&1"), config.fileName(), logFile()});
    // sway was spawned through setpriv with that user's ids, no extra groups and TERM when this
    // process dies; the budget starts after that spawn.
    QElapsedTimer timer;
    timer.start();
    const QDir dir(dir_.path());
    while (timer.elapsed() < kStartTimeoutMs) {
        // Checked first, so an early exit is reported at once with the log.
        if (!running(sway_)) {
            *error = QStringLiteral("sway ended at its start; see its log %1").arg(logFile());
            return false;
        }
        const QStringList sockets =
            dir.entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
        const QStringList ipc =
            dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
        // Lock files lie beside the sockets and are skipped; the last socket listed wins.
        QString socket;
        for (const QString& name : sockets)
            if (!name.endsWith(QLatin1String(".lock")))
                socket = name;
        // Both are needed: the IPC socket is what swaymsg below talks to.
        if (!socket.isEmpty() && !ipc.isEmpty()) {
            waylandDisplay_ = dir.filePath(socket);
            swaySock_ = dir.filePath(ipc.first());
            qputenv("WAYLAND_DISPLAY", QFile::encodeName(waylandDisplay_));
            qputenv("SWAYSOCK", QFile::encodeName(swaySock_));
            break;
        }
        QThread::msleep(20);
    }
    if (waylandDisplay_.isEmpty()) {
        *error = QStringLiteral("sway made no socket in time");
        stop();
        return false;
    }
    if (xwayland) {
        // XWayland starts with its first client: one run by sway itself, which lets this
        // process (root) in and tells the display.
        const QString file = dir_.filePath(QStringLiteral("xdisplay"));
        // Run by sway, so the command gets sway's DISPLAY; it admits root through xhost and writes
        // the display into the file.
        swaymsg({QStringLiteral("exec"),
                 QStringLiteral("xhost +si:localuser:root && echo \"$DISPLAY\" > %1").arg(file)});
        // Only the budget that is left after sway's start.
        xDisplay_ = awaitDisplayName(file, kStartTimeoutMs - timer.elapsed());
        if (xDisplay_.isEmpty()) {
            *error = QStringLiteral("XWayland did not start; see %1").arg(logFile());
            stop();
            return false;
        }
        qputenv("DISPLAY", xDisplay_.toLocal8Bit());
    }
    return true;
}

// Waits at most 10 s; whatever output arrived is returned even if swaymsg did not finish.
QByteArray SwaySession::swaymsg(const QStringList& args) const {
    QProcess process;
    process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), swaySock_} + args);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

void SwaySession::stop() {
    end(sway_);
    waylandDisplay_.clear();
}

} // namespace scrapwell::test
