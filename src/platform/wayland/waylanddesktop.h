#pragma once
// The windows of a Wayland session and input into them: the compositor's foreign-toplevel list
// (titles, app ids, the active toplevel, activation) and a virtual keyboard for typing, or
// KDE's window management and fake input where KWin offers those instead. This
// process's own windows are named by their Qt window ids, as the X11 backend names them, so
// the "own window in front" tests hold in either session.

#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"

#include <QString>
#include <memory>
#include <vector>

struct zwlr_foreign_toplevel_handle_v1;
struct org_kde_plasma_window;
struct org_kde_kwin_fake_input;
struct zwp_virtual_keyboard_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace scrapwell {

class WaylandConnection;
struct WaylandSession;

// The compositor's toplevels as it last reported them.
class WaylandToplevels {
public:
    explicit WaylandToplevels(WaylandConnection& connection);
    ~WaylandToplevels();
    WaylandToplevels(const WaylandToplevels&) = delete;
    WaylandToplevels& operator=(const WaylandToplevels&) = delete;

    // The compositor offers the foreign-toplevel protocol or KDE's window management.
    bool available() const { return available_; }

    struct Toplevel {
        WindowHandle id = kNoWindow;
        QString title;
        QString appId;
        bool activated = false;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        // KDE's window instead of handle.
        org_kde_plasma_window* plasmaWindow = nullptr;
        // A KDE window whose first properties have not all come yet.
        bool incomplete = false;
        // What arrives before the next "done".
        QString pendingTitle;
        QString pendingAppId;
        bool pendingActivated = false;
    };

    // Brings the list up to what the compositor has told so far, KDE's windows with their
    // properties, which come only after a request of this program's.
    void update();
    // The activated toplevel; null when none is.
    const Toplevel* active() const;
    const Toplevel* find(WindowHandle id) const;
    // The first toplevel titled title exactly; null when none is.
    const Toplevel* findByTitle(const QString& title) const;
    // Asks the compositor to activate the toplevel with the keyboard focus of the seat.
    bool activate(WindowHandle id);

private:
    friend struct ToplevelEvents;
    friend struct PlasmaWindowEvents;
    Toplevel* byHandle(zwlr_foreign_toplevel_handle_v1* handle);
    Toplevel* byPlasmaWindow(org_kde_plasma_window* window);

    WaylandConnection& connection_;
    bool available_ = false;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    WindowHandle nextId_;
};

class WaylandDesktopWindows : public DesktopWindows {
public:
    explicit WaylandDesktopWindows(std::shared_ptr<WaylandSession> session);

    // The active toplevel; this process's own window by its Qt window id.
    WindowHandle foregroundWindow() override;
    QString windowTitle(WindowHandle window) override;
    // The toplevel's app id (on XWayland windows the class of WM_CLASS).
    QString windowClass(WindowHandle window) override;
    WindowHandle HandleFromTitle(const QString& title) override;
    // The app id: the compositor tells no process.
    QString ExeOfWindow(WindowHandle window) override;
    // No browser's address bar can be read: currentUrl.
    QString UrlFromAddressBar(const QString& title, const QString& currentUrl) override;
    bool isOwnProcessWindow(WindowHandle window) override;

private:
    std::shared_ptr<WaylandSession> session_;
};

class WaylandDesktopInput : public DesktopInput {
public:
    explicit WaylandDesktopInput(std::shared_ptr<WaylandSession> session);
    ~WaylandDesktopInput() override;

    // There is a virtual keyboard or KDE's fake input to type with.
    bool ready() const { return keyboard_ != nullptr || fakeInput_ != nullptr; }

    // Activates through the foreign-toplevel list and waits a moment for the compositor to
    // say so; the caret is not known on Wayland and is left alone.
    void MakeWindowActive(WindowHandle window, QPoint* caret) override;
    // Types through the virtual keyboard in the keymap it uploaded (the desktop's default
    // layout, XKB_DEFAULT_LAYOUT): modifiers are keys pressed and announced as a keyboard does.
    // Through KDE's fake input the keys go through KWin's own keymap and modifier state; the
    // keys are looked up in the seat's keymap then.
    void TypeKeys(const QByteArray& keys) override;

private:
    struct Stroke {
        quint32 keycode = 0;
        bool shift = false;
        bool level3 = false;
    };
    bool strokeFor(quint32 keysym, Stroke* stroke) const;
    void key(quint32 keycode, bool down);
    void tap(quint32 keycode);

    std::shared_ptr<WaylandSession> session_;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    quint32 modifiers_[4] = {};
};

} // namespace scrapwell
