#pragma once
// The choice between the Wayland backends and X11's, and the connection the Wayland backends
// share.

#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/waylandconnection.h"
#include "platform/wayland/waylanddesktop.h"

#include <QString>
#include <memory>

namespace scrapwell {

struct WaylandSession {
    WaylandSession() = default;
    WaylandConnection connection;
    WaylandClipboard clipboard{connection};
    WaylandToplevels toplevels{connection};
};

struct BackendChoice {
    bool wayland = false;
    // Why, for the log.
    QString reason;
};

// Wayland's backends when WAYLAND_DISPLAY is set and the compositor offers data control;
// X11's otherwise (through XWayland in a Wayland session). SCRAPWELL_BACKEND=x11 or wayland
// forces either. dataControl names the protocol the compositor offers, empty for none;
// connected tells that there was a compositor to ask.
BackendChoice chooseBackend(const QByteArray& forced, const QByteArray& waylandDisplay,
                            bool connected, const QString& dataControl);

// The session the Wayland backends share, connected on first use and chosen once per process
// (logged once); null when the X11 backends serve the session.
std::shared_ptr<WaylandSession> waylandSession();

// The session's clipboard services, each keeping the session alive.
class WaylandSessionNotifier : public ClipboardNotifier {
public:
    explicit WaylandSessionNotifier(std::shared_ptr<WaylandSession> session);

private:
    std::shared_ptr<WaylandSession> session_;
};

class WaylandSessionReader : public WaylandClipboardReader {
public:
    explicit WaylandSessionReader(std::shared_ptr<WaylandSession> session)
        : WaylandClipboardReader(session->clipboard), session_(std::move(session)) {}

private:
    std::shared_ptr<WaylandSession> session_;
};

class WaylandSessionWriter : public WaylandClipboardWriter {
public:
    explicit WaylandSessionWriter(std::shared_ptr<WaylandSession> session)
        : WaylandClipboardWriter(session->clipboard), session_(std::move(session)) {}

private:
    std::shared_ptr<WaylandSession> session_;
};

} // namespace scrapwell
