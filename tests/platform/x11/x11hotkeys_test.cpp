// Global hotkeys on the private X server, pressed through xdotool (XTest).
#include "children.h"
#include "platform/x11/x11globalhotkeys.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

constexpr unsigned kCtrlAlt = kHotkeyControl | kHotkeyAlt;

bool xdotoolKey(const QString& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    return xdotool.waitForFinished(kWaitMs) && xdotool.exitCode() == 0;
}

// The lock state the server has now, as key masks.
uint16_t lockState() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const uint16_t mask = reply ? reply->mask : 0;
    free(reply);
    xcb_disconnect(c);
    return mask & (XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
}

class X11Hotkeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hotkeys.connected());
        hotkeys.setHotkeyHandler([this](int id) { pressed.push_back(id); });
    }
    // A failed case leaves no lock key on for the next.
    void TearDown() override {
        const uint16_t locks = lockState();
        if (locks & XCB_MOD_MASK_2)
            xdotoolKey(QStringLiteral("Num_Lock"));
        if (locks & XCB_MOD_MASK_LOCK)
            xdotoolKey(QStringLiteral("Caps_Lock"));
    }
    // Waits until the handler has heard id.
    bool heard(int id) {
        return waitUntil(
            [&] { return std::find(pressed.begin(), pressed.end(), id) != pressed.end(); });
    }
    X11GlobalHotkeys hotkeys;
    std::vector<int> pressed;
};

// Another client of the same server: it grabs a combination on the root window first.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(c_); }
    bool grab(uint32_t keysym, uint16_t modifiers) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        keycode_ = codes ? codes[0] : 0;
        free(codes);
        xcb_key_symbols_free(symbols);
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_grab_key_checked(c_, 0, root_, modifiers, keycode_,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(error);
        return keycode_ && !error;
    }
    // Whether a press of the grabbed key reached this client.
    bool waitForPress() {
        return waitUntil([&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const bool press =
                    (event->response_type & 0x7F) == XCB_KEY_PRESS &&
                    reinterpret_cast<xcb_key_press_event_t*>(event)->detail == keycode_;
                free(event);
                if (press)
                    return true;
            }
            return false;
        });
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycode_ = 0;
};

TEST_F(X11Hotkeys, PressReachesTheHandlerWhateverTheLockKeys) {
    ASSERT_TRUE(hotkeys.registerHotKey(0xC001, kCtrlAlt, 'K'));
    // Same key with Shift added is another hotkey.
    ASSERT_TRUE(hotkeys.registerHotKey(0xC002, kCtrlAlt | kHotkeyShift, 'K'));
    ASSERT_TRUE(hotkeys.registerHotKey(0xC003, kHotkeyAlt, 0x28)); // Alt+Down

    struct Case {
        const char* locks; // toggled before the presses and again after
        uint16_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"Num_Lock", XCB_MOD_MASK_2},
        {"Caps_Lock", XCB_MOD_MASK_LOCK},
        {"Num_Lock Caps_Lock", XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locks);
        const QStringList locks = QString::fromLatin1(c.locks).split(' ', Qt::SkipEmptyParts);
        for (const QString& lock : locks)
            ASSERT_TRUE(xdotoolKey(lock));
        ASSERT_EQ(lockState(), c.expected);

        pressed.clear();
        ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+k")));
        ASSERT_TRUE(heard(0xC001));
        ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+shift+k")));
        ASSERT_TRUE(heard(0xC002));
        ASSERT_TRUE(xdotoolKey(QStringLiteral("alt+Down")));
        ASSERT_TRUE(heard(0xC003));
        EXPECT_EQ(pressed, (std::vector<int>{0xC001, 0xC002, 0xC003}));

        for (const QString& lock : locks)
            ASSERT_TRUE(xdotoolKey(lock));
        ASSERT_EQ(lockState(), 0);
    }
    hotkeys.unregisterHotKey(0xC001);
    hotkeys.unregisterHotKey(0xC002);
    hotkeys.unregisterHotKey(0xC003);
}

TEST_F(X11Hotkeys, UnregisteredHotkeyIsNoLongerDelivered) {
    ASSERT_TRUE(hotkeys.registerHotKey(0xC011, kCtrlAlt, 'J'));
    ASSERT_TRUE(hotkeys.registerHotKey(0xC012, kCtrlAlt, 'L'));
    hotkeys.unregisterHotKey(0xC011);
    // Presses arrive in order: once L is heard, an earlier J would have been heard too.
    ASSERT_TRUE(xdotoolKey(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+j")));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+l")));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(heard(0xC012));
    EXPECT_EQ(pressed, std::vector<int>{0xC012});

    // The combination is free again, also in its lock variants: another client can grab it.
    OtherClient other;
    EXPECT_TRUE(other.grab('j', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
    hotkeys.unregisterHotKey(0xC012);
}

TEST_F(X11Hotkeys, CombinationHeldByAnotherClientIsRefusedAndStaysItsOwn) {
    OtherClient other;
    ASSERT_TRUE(other.grab('m', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    // Only the CapsLock variant is taken: the registration fails as a whole.
    EXPECT_FALSE(hotkeys.registerHotKey(0xC021, kCtrlAlt, 'M'));
    // The process lives on and registers other combinations.
    ASSERT_TRUE(hotkeys.registerHotKey(0xC022, kCtrlAlt, 'N'));
    // The variants grabbed before the refusal were given back: the plain combination is free.
    OtherClient third;
    EXPECT_TRUE(third.grab('m', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    // The other client's grab is untouched.
    ASSERT_TRUE(xdotoolKey(QStringLiteral("Caps_Lock")));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+m")));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("Caps_Lock")));
    EXPECT_TRUE(other.waitForPress());
    ASSERT_TRUE(xdotoolKey(QStringLiteral("ctrl+alt+n")));
    ASSERT_TRUE(heard(0xC022));
    EXPECT_EQ(pressed, std::vector<int>{0xC022});
    hotkeys.unregisterHotKey(0xC022);
}

TEST_F(X11Hotkeys, RefusedWithoutAKeyOrForAnIdInUse) {
    EXPECT_FALSE(hotkeys.registerHotKey(0xC031, kCtrlAlt, 0x07)); // no such virtual key
    EXPECT_FALSE(hotkeys.registerHotKey(0xC031, kCtrlAlt, 0));
    // Ctrl+Alt+F-keys switch terminals in the server's layout: Shift+F5 instead.
    ASSERT_TRUE(hotkeys.registerHotKey(0xC031, kHotkeyShift, 0x74)); // F5
    EXPECT_FALSE(hotkeys.registerHotKey(0xC031, kCtrlAlt, 0x71));
    ASSERT_TRUE(xdotoolKey(QStringLiteral("shift+F5")));
    EXPECT_TRUE(heard(0xC031));
    hotkeys.unregisterHotKey(0xC031);
}

} // namespace
