#pragma once
// System-wide hotkeys: a key combination pressed in any application reaches this one as the
// identifier it was registered under. Keys are named by Windows virtual-key codes ('A'-'Z',
// '0'-'9', 0x70-0x7B for F1-F12, 0x26/0x28 for Up/Down, ...), the codes the stored hotkey texts
// and the shortcut texts of the settings are made of; each implementation maps them to its
// own keys.

#include <functional>

namespace scrapwell {

// Modifier bits of a hotkey, as registered.
enum HotkeyModifier : unsigned {
    kHotkeyAlt = 1,
    kHotkeyControl = 2,
    kHotkeyShift = 4,
};

class GlobalHotkeys {
public:
    virtual ~GlobalHotkeys() = default;

    // Registers modifiers + virtualKey under id. False when the combination cannot be had
    // (another program holds it, no key of the keyboard produces virtualKey, id already in
    // use); the application goes on without it.
    virtual bool registerHotKey(int id, unsigned modifiers, unsigned virtualKey) = 0;
    // Releases the hotkey of id; nothing happens for an id that is not registered.
    virtual void unregisterHotKey(int id) = 0;

    // Who hears a registered hotkey being pressed: called with its id, on the GUI thread.
    void setHotkeyHandler(std::function<void(int id)> handler) { handler_ = std::move(handler); }

protected:
    void hotkeyPressed(int id) {
        if (handler_)
            handler_(id);
    }

private:
    std::function<void(int id)> handler_;
};

} // namespace scrapwell
