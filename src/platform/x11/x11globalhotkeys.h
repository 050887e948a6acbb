#pragma once
// System-wide hotkeys on X11: passive key grabs on the root window, made on the Qt
// application's own xcb connection so that the presses arrive in its event stream, where a
// native event filter takes them. Each hotkey is grabbed also with NumLock and CapsLock on,
// so that a lock key does not disable it. A combination another client already holds is
// refused by the server (BadAccess); that is read back at once and reported as a refused
// registration. Outside an xcb session every registration is refused.

#include "platform/globalhotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <map>
#include <vector>

struct xcb_connection_t;

namespace scrapwell {

class X11GlobalHotkeys : public GlobalHotkeys, public QAbstractNativeEventFilter {
public:
    X11GlobalHotkeys();
    ~X11GlobalHotkeys() override;
    X11GlobalHotkeys(const X11GlobalHotkeys&) = delete;
    X11GlobalHotkeys& operator=(const X11GlobalHotkeys&) = delete;

    // The application runs on an X server.
    bool connected() const { return connection_ != nullptr; }

    bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) override;
    void unregisterHotKey(int id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X keysym a Windows virtual-key code stands for; 0 for codes without one.
    static std::uint32_t keysymOfVirtualKey(unsigned virtualKey);

private:
    struct Grab {
        std::vector<std::uint8_t> keycodes;
        std::uint16_t modifiers = 0;
    };
    std::uint16_t numLockMask();
    void ungrab(const Grab& grab);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::map<int, Grab> grabs_;
    // Hotkeys pressed and not yet let go, by keycode.
    std::map<std::uint8_t, int> pressed_;
    // Presses are handed on from the event loop, not from inside the filter, so that a
    // handler may open a modal window.
    QObject deliveries_;
};

} // namespace scrapwell
