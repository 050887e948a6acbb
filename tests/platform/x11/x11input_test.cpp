// Activation and typing under openbox, into line edits of helper processes.
#include "children.h"
#include "edithelper.h"
#include "platform/keystring.h"
#include "platform/x11/x11desktopinput.h"
#include "platform/x11/x11desktopwindows.h"

#include <QCoreApplication>
#include <QCursor>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

// Every keysym of every keycode of the server's keyboard mapping.
std::vector<uint32_t> keyboardMapping() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::vector<uint32_t> symbols;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c,
        xcb_get_keyboard_mapping(c, setup->min_keycode,
                                 uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (reply) {
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        symbols.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
        free(reply);
    }
    xcb_disconnect(c);
    return symbols;
}

class X11Input : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(input.connected());
        ASSERT_TRUE(windows.connected());
        input.setPendingEventsHandler([] { QCoreApplication::processEvents(); });
    }
    // Activates window and waits until the window manager has it in front.
    bool activate(WindowHandle window, QPoint* caret = nullptr) {
        input.MakeWindowActive(window, caret);
        return waitUntil([&] { return windows.foregroundWindow() == window; });
    }
    X11DesktopInput input;
    X11DesktopWindows windows;
};

TEST_F(X11Input, TypesTextExactlyIntoTheActiveWindow) {
    EditHelper edit;
    const WindowHandle window = edit.start(QStringLiteral("Typing target"));
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(activate(window)) << "in front: " << windows.foregroundWindow();

    const QByteArray keys = "Hello World 0123456789 !@#$%^&*()_+-={}[]:\";'<>?,./~`|\\";
    input.TypeKeys(keys);
    EXPECT_TRUE(edit.waitForText(QString::fromLatin1(keys))) << qPrintable(edit.text());

    // Named keys and an explicit Shift: Home, then Shift held over End selects the line,
    // which the next letter replaces; the letter under Shift gets no second Shift.
    input.TypeKeys(QByteArray("\xF0\xFA\xF1\xFB"
                              "x"
                              "\xFA"
                              "y"
                              "\xFB"));
    EXPECT_TRUE(edit.waitForText(QStringLiteral("xY"))) << qPrintable(edit.text());

    // Backspace as a virtual-key code.
    input.TypeKeys(QByteArray("\x08"));
    EXPECT_TRUE(edit.waitForText(QStringLiteral("x"))) << qPrintable(edit.text());
}

TEST_F(X11Input, CharacterWithoutAKeyIsTypedThroughASpareKeycode) {
    EditHelper edit;
    const WindowHandle window = edit.start(QStringLiteral("Spare key target"));
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(activate(window));
    const std::vector<uint32_t> layout = keyboardMapping();
    ASSERT_FALSE(layout.empty());
    // A-umlaut and the pound sign have no key in the server's US layout.
    input.TypeKeys(QByteArray("a\xC4"
                              "b\xA3"
                              "c\xC4"));
    EXPECT_TRUE(edit.waitForText(QStringLiteral("a\u00C4b\u00A3c\u00C4")))
        << qPrintable(edit.text());
    // The lent keycodes are given back.
    EXPECT_TRUE(keyboardMapping() == layout);
}

// Gives one keycode other symbols until the end of the test.
class KeyRemap {
public:
    KeyRemap() : c_(xcb_connect(nullptr, nullptr)) {}
    ~KeyRemap() {
        if (code_)
            set(code_, saved_);
        xcb_disconnect(c_);
    }
    // The keycode whose first symbol is keysym; 0 for none.
    uint8_t keycodeOf(uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const std::vector<uint32_t> map = keyboardMapping();
        const int count = setup->max_keycode - setup->min_keycode + 1;
        const int per = count ? int(map.size()) / count : 0;
        for (int k = 0; k < count && per; ++k) {
            if (map[size_t(k * per)] == keysym) {
                saved_.assign(map.begin() + k * per, map.begin() + (k + 1) * per);
                return uint8_t(setup->min_keycode + k);
            }
        }
        return 0;
    }
    void remap(uint8_t code, std::vector<uint32_t> symbols) {
        code_ = code;
        symbols.resize(saved_.size(), 0);
        set(code, symbols);
    }

private:
    void set(uint8_t code, const std::vector<uint32_t>& symbols) {
        free(xcb_request_check(c_, xcb_change_keyboard_mapping_checked(
                                       c_, 1, code, uint8_t(symbols.size()), symbols.data())));
    }
    xcb_connection_t* c_;
    uint8_t code_ = 0;
    std::vector<uint32_t> saved_;
};

TEST_F(X11Input, LayoutChangedBetweenStringsIsFollowed) {
    EditHelper edit;
    const WindowHandle window = edit.start(QStringLiteral("Layout target"));
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(activate(window));
    input.TypeKeys("a");
    ASSERT_TRUE(edit.waitForText(QStringLiteral("a")));

    // The key of "a" now gives "b": an "a" needs another key.
    KeyRemap remap;
    const uint8_t code = remap.keycodeOf('a');
    ASSERT_NE(code, 0);
    remap.remap(code, {'b', 'B'});
    input.TypeKeys("a");
    EXPECT_TRUE(edit.waitForText(QStringLiteral("aa"))) << qPrintable(edit.text());
}

TEST_F(X11Input, MakeWindowActiveBringsAnotherWindowToTheFrontAndReportsThePointer) {
    EditHelper first, second;
    const WindowHandle a = first.start(QStringLiteral("First window"));
    ASSERT_NE(a, kNoWindow);
    const WindowHandle b = second.start(QStringLiteral("Second window"));
    ASSERT_NE(b, kNoWindow);
    ASSERT_TRUE(activate(b));

    QCursor::setPos(123, 77);
    ASSERT_TRUE(waitUntil([] { return QCursor::pos() == QPoint(123, 77); }));
    QPoint caret(-1, -1);
    ASSERT_TRUE(activate(a, &caret)) << "in front: " << windows.foregroundWindow();
    EXPECT_EQ(caret, QPoint(123, 77));
    // The keys go to the window now in front.
    input.TypeKeys("one");
    EXPECT_TRUE(first.waitForText(QStringLiteral("one")));
    ASSERT_TRUE(activate(b));
    input.TypeKeys("two");
    EXPECT_TRUE(second.waitForText(QStringLiteral("two")));
    EXPECT_EQ(first.text(), QStringLiteral("one"));

    // A window that is gone: nothing happens, the caret is left alone.
    QPoint untouched(5, 5);
    input.MakeWindowActive(0x7FFFFFF, &untouched);
    EXPECT_EQ(untouched, QPoint(5, 5));
    EXPECT_EQ(windows.foregroundWindow(), b);
}

TEST_F(X11Input, ActivationHasCompletedWhenItReturns) {
    EditHelper first, second;
    const WindowHandle a = first.start(QStringLiteral("First window"));
    ASSERT_NE(a, kNoWindow);
    const WindowHandle b = second.start(QStringLiteral("Second window"));
    ASSERT_NE(b, kNoWindow);
    ASSERT_TRUE(activate(b));

    // The keys typed right after it must reach the new window: no waiting here.
    for (const WindowHandle window : {a, b, a}) {
        input.MakeWindowActive(window, nullptr);
        EXPECT_EQ(windows.foregroundWindow(), window);
    }
    input.TypeKeys("now");
    EXPECT_TRUE(first.waitForText(QStringLiteral("now")));
    EXPECT_EQ(second.text(), QString());
}

TEST_F(X11Input, WindowTheWindowManagerDoesNotActivateGetsTheFocusDirectly) {
    // An override-redirect window is not managed: openbox ignores requests to activate it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 30, 30, 120, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    input.setActivationWaitMs(200);
    input.MakeWindowActive(window, nullptr);
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->focus, window);
    free(focus);
    xcb_disconnect(c);
}

TEST_F(X11Input, ActivatingAChildWindowActivatesItsTopLevelWindow) {
    EditHelper other;
    const WindowHandle front = other.start(QStringLiteral("Window in front"));
    ASSERT_NE(front, kNoWindow);
    ASSERT_TRUE(activate(front));

    // A top-level window with a titled child, as HandleFromTitle may find one.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t top = xcb_generate_id(c);
    const xcb_window_t child = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, top, root, 20, 20, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, child, top, 5, 5, 50, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray title("Child edit");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.constData());
    xcb_map_window(c, child);
    xcb_map_window(c, top);
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] { return windows.topLevelWindows().contains(top); }));
    ASSERT_EQ(windows.HandleFromTitle(QString::fromLatin1(title)), child);

    input.MakeWindowActive(child, nullptr);
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() == top; }))
        << "in front: " << windows.foregroundWindow();
    xcb_disconnect(c);
}

TEST_F(X11Input, MinimisedWindowIsRestoredAndActivated) {
    EditHelper edit, other;
    const WindowHandle window = edit.start(QStringLiteral("Minimised window"));
    ASSERT_NE(window, kNoWindow);
    const WindowHandle front = other.start(QStringLiteral("Window in front"));
    ASSERT_NE(front, kNoWindow);
    ASSERT_TRUE(activate(front));

    // Iconify through the window manager (ICCCM WM_CHANGE_STATE), as a user's click would.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "WM_CHANGE_STATE";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_TRUE(atom);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = uint32_t(window);
    event.type = atom->atom;
    event.data.data32[0] = 3; // IconicState
    free(atom);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    const auto mapped = [&] {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, uint32_t(window)), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    };
    EXPECT_TRUE(waitUntil([&] { return !mapped(); })) << "not minimised";

    ASSERT_TRUE(activate(window)) << "in front: " << windows.foregroundWindow();
    EXPECT_TRUE(mapped());
    input.TypeKeys("back");
    EXPECT_TRUE(edit.waitForText(QStringLiteral("back")));
    xcb_disconnect(c);
}

TEST_F(X11Input, CtrlVPastesTheClipboard) {
    const QString text = QStringLiteral("pasted by Ctrl+V");
    EditHelper edit;
    const WindowHandle window = edit.start(QStringLiteral("Paste target"), text);
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(activate(window));
    input.TypeKeys(kCtrlVKeys);
    EXPECT_TRUE(edit.waitForText(text)) << qPrintable(edit.text());
    // Ctrl is up again: a plain v types a v.
    input.TypeKeys("v");
    EXPECT_TRUE(edit.waitForText(text + QLatin1Char('v'))) << qPrintable(edit.text());
}

} // namespace
