// The Paste Picker end to end: the scrapwell executable on a private X server with openbox
// captures two texts; with a line edit of the test in front, xdotool presses the picker's
// hotkey (Ctrl+V), picks a row and presses Enter, and the line edit receives exactly that
// clip's text. A hotkey another client holds leaves the application running without it.

#include "data/datastores.h"
#include "rules/rules.h"
#include "testprofile.h"
#include "x11/appsession.h"

#include <QProcess>
#include <QSettings>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace scrapwell {
namespace {

using test::kWaitMs;
using test::TargetWindow;

// The picker's steps are quick: look often.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs) {
    return test::waitUntil(condition, milliseconds, 20);
}

const QString kInputHelper = QStringLiteral(SCRAPWELL_X11_INPUT_HELPER);

class X11PastePickerTest : public test::X11AppTest {
protected:
    X11PastePickerTest() : X11AppTest({"xclip"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(X11AppTest::SetUp());
        usePastePickerOnCtrlV();
    }
    // The picker is in front with the focus.
    bool pickerInFront() {
        return waitUntil([&] {
            // The window system shows the application's name after the caption.
            return xdotool({"getactivewindow", "getwindowname"}).startsWith("PastePicker");
        });
    }
};

TEST_F(X11PastePickerTest, PickedClipIsPastedIntoTheWindowInFront) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    TargetWindow target(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));
    const QString first = QStringLiteral("First copy, older");
    const QString second = QStringLiteral("Second copy, newest");
    ASSERT_NO_FATAL_FAILURE(copyText(first));
    ASSERT_NO_FATAL_FAILURE(copyText(second));
    // The clipboard holds the newest text: only the picker can bring the older one.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker; in front: "
                                 << xdotool({"getactivewindow", "getwindowname"}).toStdString()
                                 << "; pickers: "
                                 << xdotool({"search", "--name", "^PastePicker"}).toStdString()
                                 << "; target: " << target.text().toStdString();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(waitUntil([&] { return target.text() == first; }, 20000))
        << "the target shows \"" << target.text().toStdString()
        << "\"; in front: " << xdotool({"getactivewindow", "getwindowname"}).toStdString()
        << "; pickers: " << xdotool({"search", "--name", "^PastePicker"}).toStdString()
        << "; clipboard: " << run("xclip", {"-selection", "clipboard", "-o"}).toStdString();
    // Exactly that text, in one change, and the focus back in the target.
    QThread::msleep(500);
    EXPECT_EQ(target.texts(), QStringList{first});
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == targetId; }));

    // Enter takes the newest row; the hotkey works again after the paste.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker the second time";
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return target.text() == first + second; }, 20000))
        << "the target shows \"" << target.text().toStdString() << '"';

    // Escape leaves the target alone.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront());
    xdotool({"key", "Escape"});
    QThread::msleep(500);
    EXPECT_EQ(target.text(), first + second);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(X11PastePickerTest, HotkeyHeldByAnotherClientIsNotFatal) {
    // This test process holds Ctrl+V (with every lock variant) before the application starts.
    xcb_connection_t* c = xcb_connect(qPrintable(session.display()), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'v');
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    ASSERT_NE(keycode, 0);
    for (const int lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                           int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, uint16_t(XCB_MOD_MASK_CONTROL | lock), keycode,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        ASSERT_EQ(error, nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(startApplication());
    TargetWindow target(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));
    ASSERT_NO_FATAL_FAILURE(copyText(QStringLiteral("never picked")));
    xdotool({"key", "ctrl+v"});
    // The press went to the client holding it; the application lives on without a picker.
    EXPECT_TRUE(waitUntil([&] {
        bool pressed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            pressed = pressed || (event->response_type & 0x7F) == XCB_KEY_PRESS;
            free(event);
        }
        return pressed;
    }));
    QThread::msleep(1000);
    EXPECT_TRUE(xdotool({"search", "--name", "^PastePicker"}).isEmpty());
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_FALSE(xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty());
    xcb_disconnect(c);
}

TEST_F(X11PastePickerTest, RulePasteIntoAWindowGetsPastTheHotkey) {
    // A first run makes the data; a rule pasting copies that name "for the log" into the
    // window titled "Rule log" is added while the application is not running.
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(endApplication());
    QSettings ini(profile.iniFile(), QSettings::IniFormat);
    const QString home = ini.value(QStringLiteral("Settings/DefCat")).toString().trimmed();
    ASSERT_FALSE(home.isEmpty());
    {
        RuleRecord rule;
        rule.field1 = kFieldText;
        rule.op1 = kOpContains;
        rule.value1 = QStringLiteral("for the log");
        rule.targetCategory = home;
        rule.pasteWindow = QStringLiteral("Rule log");
        const QByteArray bytes = serializeRuleRecord(rule);
        DataStores stores;
        ASSERT_TRUE(stores.open(profile.dataDir()).ok);
        stores.Rules.AddItem(std::string_view(bytes.constData(), std::size_t(bytes.size())), "log");
        stores.closeAll();
        ASSERT_TRUE(writeRuleOrder(profile.dataDir(), {QStringLiteral("log")}));
    }
    ASSERT_NO_FATAL_FAILURE(startApplication());
    TargetWindow log(env, kInputHelper);
    ASSERT_FALSE(log.start(QStringLiteral("Rule log")).isEmpty());
    TargetWindow target(env, kInputHelper);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));

    const QString text = QStringLiteral("a line for the log");
    ASSERT_NO_FATAL_FAILURE(copyText(text));
    // The typed Ctrl+V reached the named window, not the picker's grab.
    EXPECT_TRUE(waitUntil([&] { return log.text() == text; }, 20000))
        << "the log shows \"" << log.text().toStdString()
        << "\"; in front: " << xdotool({"getactivewindow", "getwindowname"}).toStdString();
    QThread::msleep(500);
    EXPECT_TRUE(xdotool({"search", "--name", "^PastePicker"}).isEmpty()) << "the picker opened";
    EXPECT_EQ(target.text(), QString());
    // The window in front before is in front again, and the picker still listens.
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == targetId; }));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker after the rule's paste";
    xdotool({"key", "Escape"});
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
} // namespace scrapwell
