/*
 * Decides once per process whether the Wayland or the X11 backends serve the session, and hands
 * out one shared WaylandSession. waylandSession() builds a session only when WAYLAND_DISPLAY is
 * set and x11 is not forced. It passes that session's connection state and data-control name to
 * chooseBackend, logs the reason and keeps the verdict in a static. Later calls reuse the live
 * session through a weak pointer, or connect again once every holder has let it go.
 * WaylandSessionNotifier holds the session and relays its clipboard's change signal.
 */
#include "platform/wayland/waylandsession.h"

#include <QLoggingCategory>
#include <optional>

namespace scrapwell {

namespace {
Q_LOGGING_CATEGORY(lcSession, "scrapwell.platform")
} // namespace

// The checks run in priority order: forced x11 wins even with a live compositor, and forced
// wayland still loses to an unset WAYLAND_DISPLAY or an unreachable compositor. Without data
// control, Wayland is kept only when forced.
BackendChoice chooseBackend(const QByteArray& forced, const QByteArray& waylandDisplay,
                            bool connected, const QString& dataControl) {
    if (forced == "x11")
        return {false, QStringLiteral("X11 backends: chosen by SCRAPWELL_BACKEND")};
    if (waylandDisplay.isEmpty())
        return {false, QStringLiteral("X11 backends: no Wayland session (WAYLAND_DISPLAY unset)")};
    if (!connected)
        return {false, QStringLiteral("X11 backends: the Wayland compositor cannot be reached")};
    if (forced == "wayland" && dataControl.isEmpty())
        return {true, QStringLiteral("Wayland backends: chosen by SCRAPWELL_BACKEND, but the "
                                     "compositor offers no data control; no copy is seen")};
    if (dataControl.isEmpty())
        return {false, QStringLiteral("X11 backends through XWayland: the compositor offers no "
                                      "data control (GNOME's does not), so copies of native "
                                      "Wayland programs are seen only when an X11 window has "
                                      "the focus")};
    return {true, QStringLiteral("Wayland backends: the compositor offers %1").arg(dataControl)};
}

std::shared_ptr<WaylandSession> waylandSession() {
    // A weak pointer lets the session close when the last backend drops it; the next call then
    // builds a new one.
    static std::weak_ptr<WaylandSession> shared;
    // Empty until the first call decides; once false, every later call returns null at once.
    static std::optional<bool> chosen;
    if (chosen && !*chosen)
        return nullptr;
    if (std::shared_ptr<WaylandSession> session = shared.lock())
        return session;
    const QByteArray forced = qgetenv("SCRAPWELL_BACKEND");
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    std::shared_ptr<WaylandSession> session;
    // The session is built before the choice so that its connection can be asked; on an X11
    // verdict it is dropped on return.
    if (!display.isEmpty() && forced != "x11")
        session = std::make_shared<WaylandSession>();
    // Only the first call decides and logs; a later reconnect keeps the earlier verdict.
    if (!chosen) {
        const BackendChoice choice =
            chooseBackend(forced, display, session && session->connection.connected(),
                          session ? session->connection.dataControlName() : QString());
        qCInfo(lcSession).noquote() << choice.reason;
        chosen = choice.wayland;
    }
    if (!*chosen)
        return nullptr;
    shared = session;
    return session;
}

WaylandSessionNotifier::WaylandSessionNotifier(std::shared_ptr<WaylandSession> session)
    : session_(std::move(session)) {
    // Listeners connect to the notifier, and the notifier's shared pointer keeps the clipboard's
    // session alive.
    connect(&session_->clipboard, &ClipboardNotifier::clipboardChanged, this,
            &ClipboardNotifier::clipboardChanged);
}

} // namespace scrapwell
