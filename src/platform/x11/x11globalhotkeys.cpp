/*
 * Turns hotkeys given as modifier flags and virtual-key codes into passive key grabs on the root
 * window of the first screen, and reports them through hotkeyPressed. registerHotKey resolves the
 * key to every keycode that carries its keysym, grabs each one under the lock-key variants, and
 * keeps the Grab in grabs_ by id; ungrab and the destructor release the same set.
 * nativeEventFilter sees the resulting key events on Qt's own connection: a press records its
 * keycode in pressed_, and the matching release posts the delivery through deliveries_. Without an
 * X11 connection, connection_ stays null and every registration fails.
 */
#include "platform/x11/x11globalhotkeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace scrapwell {

namespace {

// Modifier bits of a hotkey as X key masks.
std::uint16_t maskOf(unsigned modifiers) {
    // Flags other than the three hotkey bits are dropped, so the result holds at most Shift,
    // Control and Mod1.
    std::uint16_t mask = 0;
    if (modifiers & kHotkeyShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kHotkeyControl)
        mask |= XCB_MOD_MASK_CONTROL;
    // Alt is taken as Mod1, so Control|Alt yields 0x04|0x08 = 0x0C.
    if (modifiers & kHotkeyAlt)
        mask |= XCB_MOD_MASK_1;
    return mask;
}

} // namespace

// Letters map to lowercase keysyms, and digits and function keys map by offset: 'C' gives XK_a+2 =
// XK_c, and 0x72 gives XK_F1+2 = XK_F3. Any code not listed returns 0, which registerHotKey treats
// as a refusal.
std::uint32_t X11GlobalHotkeys::keysymOfVirtualKey(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0C:
        return XK_Clear;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x14:
        return XK_Caps_Lock;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Page_Up;
    case 0x22:
        return XK_Page_Down;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2C:
        return XK_Print;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    case 0x2F:
        return XK_Help;
    case 0x5D:
        return XK_Menu;
    case 0x6A:
        return XK_KP_Multiply;
    case 0x6B:
        return XK_KP_Add;
    case 0x6C:
        return XK_KP_Separator;
    case 0x6D:
        return XK_KP_Subtract;
    case 0x6E:
        return XK_KP_Decimal;
    case 0x6F:
        return XK_KP_Divide;
    case 0x90:
        return XK_Num_Lock;
    case 0x91:
        return XK_Scroll_Lock;
    case 0xBA:
        return XK_semicolon;
    case 0xBB:
        return XK_equal;
    case 0xBC:
        return XK_comma;
    case 0xBD:
        return XK_minus;
    case 0xBE:
        return XK_period;
    case 0xBF:
        return XK_slash;
    case 0xC0:
        return XK_grave;
    case 0xDB:
        return XK_bracketleft;
    case 0xDC:
        return XK_backslash;
    case 0xDD:
        return XK_bracketright;
    case 0xDE:
        return XK_apostrophe;
    default:
        return 0;
    }
}

// Every early return leaves connection_ null, which connected(), registerHotKey and the destructor
// check; the filter is installed only once a root window is known.
X11GlobalHotkeys::X11GlobalHotkeys() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    connection_ = x11->connection();
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // rem counts the screens left; with none there is no root window to grab on.
    if (!screens.rem) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    app->installNativeEventFilter(this);
}

// xcb_ungrab_key only queues requests, so the flush sends them out; the event filter is removed
// only while an application instance still exists.
X11GlobalHotkeys::~X11GlobalHotkeys() {
    if (!connection_)
        return;
    for (const auto& [id, grab] : grabs_)
        ungrab(grab);
    xcb_flush(connection_);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Reads the keycodes bound to XK_Num_Lock and the server's modifier map, whose eight rows (Shift,
// Lock, Control, Mod1 to Mod5) each hold keycodes_per_modifier keycodes. The first row that holds
// a NumLock keycode gives the mask: found in row 4, the result is 1<<4 = 0x10, Mod2. No NumLock
// key or no reply yields 0.
std::uint16_t X11GlobalHotkeys::numLockMask() {
    std::uint16_t mask = 0;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* numLock = symbols ? xcb_key_symbols_get_keycode(symbols, XK_Num_Lock) : nullptr;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (reply && numLock) {
        const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
        const int per = reply->keycodes_per_modifier;
        // The !mask conditions end all three loops at the first match.
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int k = 0; k < per && !mask; ++k)
                for (const xcb_keycode_t* n = numLock; *n != XCB_NO_SYMBOL; ++n)
                    if (map[modifier * per + k] == *n)
                        mask = std::uint16_t(1u << modifier);
    }
    // Both buffers are malloc'd by xcb and released with free; free(nullptr) does nothing.
    free(reply);
    free(numLock);
    if (symbols)
        xcb_key_symbols_free(symbols);
    return mask;
}

// An id already in grabs_ is refused rather than replaced, so the earlier grab stays.
bool X11GlobalHotkeys::registerHotKey(int id, unsigned modifiers, unsigned virtualKey) {
    if (!connection_ || grabs_.contains(id))
        return false;
    const std::uint32_t keysym = keysymOfVirtualKey(virtualKey);
    if (!keysym)
        return false;

    // The layout as it is now: read afresh for every registration.
    Grab grab;
    grab.modifiers = maskOf(modifiers);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    if (!symbols)
        return false;
    // One keysym may sit on several keys; each distinct keycode is grabbed once, so duplicates are
    // skipped.
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (const xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c)
            if (std::find(grab.keycodes.begin(), grab.keycodes.end(), *c) == grab.keycodes.end())
                grab.keycodes.push_back(*c);
        free(codes);
    }
    xcb_key_symbols_free(symbols);
    if (grab.keycodes.empty())
        return false;

    // With no NumLock modifier found, numLock is 0 and the set collapses to {0, Lock}, so no grab
    // is sent twice. Two keycodes with NumLock on Mod2 give 2 x 4 = 8 grab requests.
    const std::uint16_t numLock = numLockMask();
    const std::set<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK, numLock,
                                        std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
    // Every grab is checked before the answer is given; one refusal undoes them all.
    std::vector<xcb_void_cookie_t> cookies;
    // All requests are queued first and checked only afterwards, so xcb sends them together and
    // each check waits on a reply already under way.
    for (const std::uint8_t keycode : grab.keycodes)
        for (const std::uint16_t lock : locks)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_,
                                                   std::uint16_t(grab.modifiers | lock), keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            // BadAccess: another client holds the combination. Any other error (a keycode
            // gone with a layout changed meanwhile) refuses it as well.
            refused = true;
            free(error);
        }
    }
    if (refused) {
        // Ungrabbing removes only this client's grabs: another client's stays.
        ungrab(grab);
        // ungrab only queues its requests, and no checked request follows to send them, so they
        // are flushed here.
        xcb_flush(connection_);
        return false;
    }
    // The Grab is stored only after every grab succeeded, so grabs_ lists only combinations this
    // client holds.
    grabs_[id] = std::move(grab);
    return true;
}

// Recomputes the lock variants from the current NumLock mask and sends one unchecked ungrab per
// keycode and variant; callers flush.
void X11GlobalHotkeys::ungrab(const Grab& grab) {
    const std::uint16_t numLock = numLockMask();
    const std::set<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK, numLock,
                                        std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
    for (const std::uint8_t keycode : grab.keycodes)
        for (const std::uint16_t lock : locks)
            xcb_ungrab_key(connection_, keycode, root_, std::uint16_t(grab.modifiers | lock));
}

// Unknown ids are ignored.
void X11GlobalHotkeys::unregisterHotKey(int id) {
    const auto found = grabs_.find(id);
    if (found == grabs_.end())
        return;
    ungrab(found->second);
    xcb_flush(connection_);
    grabs_.erase(found);
    // A key held now no longer stands for the hotkey when it goes up.
    std::erase_if(pressed_, [id](const auto& held) { return held.second == id; });
}

bool X11GlobalHotkeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returning false lets Qt handle the event as usual; with no hotkeys registered, nothing is
    // consumed.
    if (eventType != "xcb_generic_event_t" || grabs_.empty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit of response_type marks an event sent by another client; masking it lets such
    // key events match as well.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // Press and release events share one layout.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The grabs are made on root_, so only events reported for the root window can come from them.
    if (key->event != root_)
        return false;
    // A release of a key in pressed_ ends the hotkey: the entry is erased and the delivery is
    // queued on the event loop, whatever modifiers are held by then.
    if (type == XCB_KEY_RELEASE) {
        const auto found = pressed_.find(key->detail);
        if (found != pressed_.end()) {
            const int pressed = found->second;
            pressed_.erase(found);
            QMetaObject::invokeMethod(
                &deliveries_, [this, pressed] { hotkeyPressed(pressed); }, Qt::QueuedConnection);
            return true;
        }
    }
    // Only the low eight state bits are modifiers, and CapsLock is removed so it never blocks a
    // match. Ctrl+Alt with NumLock on Mod2 gives 0x04|0x08|0x10 = 0x1C.
    const std::uint16_t held = key->state & 0xFF & ~XCB_MOD_MASK_LOCK;
    for (const auto& [id, grab] : grabs_) {
        if (std::find(grab.keycodes.begin(), grab.keycodes.end(), key->detail) ==
            grab.keycodes.end())
            continue;
        // NumLock may be any of Mod2-Mod5: compare the hotkey's own bits only, plus no other
        // of Shift, Control and Alt held.
        constexpr std::uint16_t kHotkeyBits =
            XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        // 0x1C & kHotkeyBits is 0x0C, which matches a Control|Alt grab; with Shift held as well it
        // would not.
        if ((held & kHotkeyBits) != grab.modifiers)
            continue;
        // The press makes the passive grab active: the server keeps the keyboard with this
        // application until the key goes up, so keys typed for the hotkey before that (a
        // paste, a clip's text, that very key) would never reach the window in front. The
        // hotkey is handed on when its key goes up, whatever the modifiers are by then.
        if (type == XCB_KEY_PRESS)
            pressed_[key->detail] = id;
        // Both the press and the release of a matching key are consumed; a release whose key is
        // not in pressed_ delivers nothing.
        return true;
    }
    return false;
}

} // namespace scrapwell
