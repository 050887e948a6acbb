// The desktop's windows under openbox: the helper's window and plain xcb windows of the test.
#include "children.h"
#include "platform/x11/x11desktopwindows.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <xcb/xcb.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

// Windows made on a connection of their own, as another program would. One connection for
// the whole run: a new one could be given the ids of windows the window manager has not let
// go of yet.
class RawWindows {
public:
    static RawWindows& instance() {
        static RawWindows windows;
        return windows;
    }
    ~RawWindows() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }
    void destroyAll() {
        for (uint32_t id : made_)
            xcb_destroy_window(c_, id);
        made_.clear();
        xcb_flush(c_);
    }

    // A window with WM_NAME only (Latin-1, as old clients set it), under parent (the root by
    // default), mapped unless told otherwise.
    uint32_t create(const QByteArray& latin1Name, uint32_t parent = 0, bool map = true) {
        const uint32_t id = xcb_generate_id(c_);
        made_.push_back(id);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, parent ? parent : root_, 10, 10, 120, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setString(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, latin1Name);
        if (map)
            xcb_map_window(c_, id);
        xcb_flush(c_);
        return id;
    }
    void setString(uint32_t window, uint32_t property, uint32_t type, const QByteArray& value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            uint32_t(value.size()), value.constData());
        xcb_flush(c_);
    }
    void setCardinal(uint32_t window, const char* property, uint32_t value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL,
                            32, 1, &value);
        xcb_flush(c_);
    }
    // Returns once the server has carried out every request made so far.
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    void setAtoms(uint32_t window, const char* property, const std::vector<uint32_t>& atoms) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
        xcb_flush(c_);
    }
    uint32_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const uint32_t a = reply ? reply->atom : 0;
        free(reply);
        return a;
    }

private:
    RawWindows() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }

    xcb_connection_t* c_;
    uint32_t root_ = 0;
    std::vector<uint32_t> made_;
};

class X11Windows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(windows.connected());
        ASSERT_TRUE(raw.ok());
    }
    void TearDown() override { raw.destroyAll(); }
    // The managed windows, for failure messages.
    std::string describeWindows() {
        std::string text = "windows:";
        for (WindowHandle w : windows.topLevelWindows())
            text += " " + std::to_string(w) + " \"" + windows.windowTitle(w).toStdString() + "\"";
        return text;
    }
    X11DesktopWindows windows;
    RawWindows& raw = RawWindows::instance();
};

TEST_F(X11Windows, HelperWindowInFrontWithTitleClassAndExecutable) {
    const QString title = QStringLiteral("Scrapwell test \u2713 \u00dcn\u00efcode \u65e5\u672c");
    Child helper;
    ASSERT_TRUE(helper.startHelper({QStringLiteral("window"), title}));
    const qint64 id = helper.waitReady();
    ASSERT_GT(id, 0);

    ASSERT_TRUE(waitUntil([&] { return windows.foregroundWindow() == WindowHandle(id); }))
        << "in front: " << windows.foregroundWindow() << ", helper: " << id;
    EXPECT_EQ(windows.windowTitle(WindowHandle(id)), title);
    EXPECT_EQ(windows.windowClass(WindowHandle(id)), QStringLiteral("platform_x11_helper"));
    EXPECT_EQ(windows.processOfWindow(WindowHandle(id)), helper.pid());
    EXPECT_EQ(windows.ExeOfWindow(WindowHandle(id)),
              QFileInfo(QStringLiteral(SCRAPWELL_X11_HELPER)).fileName());
    EXPECT_EQ(windows.HandleFromTitle(title), WindowHandle(id));

    helper.end();
    EXPECT_TRUE(waitUntil([&] { return windows.foregroundWindow() != WindowHandle(id); }));
    EXPECT_EQ(windows.windowTitle(WindowHandle(id)), QString());
    EXPECT_EQ(windows.ExeOfWindow(WindowHandle(id)), QString());
    EXPECT_EQ(windows.HandleFromTitle(title), kNoWindow);
}

TEST_F(X11Windows, HandleFromTitleMatchesExactlyAndSkipsHiddenWindows) {
    const uint32_t latin1 = raw.create("Caf\xe9 window");
    const uint32_t hidden = raw.create("Hidden window", 0, false);
    const uint32_t parent = raw.create("Parent window");
    const uint32_t child = raw.create("Child window", parent);
    const uint32_t hiddenChild = raw.create("Hidden child", parent, false);
    ASSERT_TRUE(waitUntil(
        [&] { return windows.HandleFromTitle(QStringLiteral("Caf\u00e9 window")) == latin1; }));
    EXPECT_EQ(windows.windowTitle(latin1), QStringLiteral("Caf\u00e9 window"));
    ASSERT_TRUE(waitUntil(
        [&] { return windows.HandleFromTitle(QStringLiteral("Parent window")) == parent; }));
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("Child window")), child);

    EXPECT_EQ(windows.windowTitle(hidden), QStringLiteral("Hidden window"));
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("Hidden window")), kNoWindow);
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("Hidden child")), kNoWindow);
    EXPECT_NE(hiddenChild, 0u);
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("caf\u00e9 window")), kNoWindow);
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("Caf\u00e9")), kNoWindow);
    EXPECT_EQ(windows.HandleFromTitle(QString()), kNoWindow);
}

TEST_F(X11Windows, ProcessOfAnotherMachineIsNotLookedUp) {
    const uint32_t local = raw.create("Local process");
    raw.setCardinal(local, "_NET_WM_PID", uint32_t(QCoreApplication::applicationPid()));
    const uint32_t remote = raw.create("Remote process");
    raw.setCardinal(remote, "_NET_WM_PID", uint32_t(QCoreApplication::applicationPid()));
    raw.setString(remote, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, "elsewhere.invalid");
    const uint32_t none = raw.create("No process");

    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(waitUntil([&] { return windows.ExeOfWindow(local) == self; }));
    EXPECT_EQ(windows.ExeOfWindow(remote), QString());
    EXPECT_EQ(windows.ExeOfWindow(none), QString());
    EXPECT_EQ(windows.ExeOfWindow(kNoWindow), QString());
    EXPECT_EQ(windows.ExeOfWindow(0xFFFFFFFFFFull), QString());
}

TEST_F(X11Windows, DesktopPartsAndWindowsOfThisProcessAreKnown) {
    const auto typed = [&](const QByteArray& name, std::vector<const char*> types) {
        const uint32_t id = raw.create(name);
        std::vector<uint32_t> atoms;
        for (const char* type : types)
            atoms.push_back(raw.atom(type));
        raw.setAtoms(id, "_NET_WM_WINDOW_TYPE", atoms);
        return id;
    };
    const struct {
        uint32_t window;
        bool desktopPart;
    } cases[] = {
        {typed("Panel", {"_NET_WM_WINDOW_TYPE_DOCK"}), true},
        {typed("Desktop", {"_NET_WM_WINDOW_TYPE_DESKTOP"}), true},
        {typed("Notice", {"_NET_WM_WINDOW_TYPE_NOTIFICATION"}), true},
        {typed("Tip", {"_NET_WM_WINDOW_TYPE_TOOLTIP"}), true},
        {typed("Menu", {"_NET_WM_WINDOW_TYPE_MENU"}), true},
        {typed("Popup", {"_NET_WM_WINDOW_TYPE_POPUP_MENU"}), true},
        {typed("Dropdown", {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}), true},
        {typed("Extended", {"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}), true},
        {typed("Editor", {"_NET_WM_WINDOW_TYPE_NORMAL"}), false},
        {typed("Dialog", {"_NET_WM_WINDOW_TYPE_DIALOG"}), false},
        {raw.create("Untyped"), false},
    };
    raw.sync();
    for (const auto& c : cases)
        EXPECT_EQ(windows.isDesktopPart(c.window), c.desktopPart)
            << windows.windowTitle(c.window).toStdString();
    EXPECT_FALSE(windows.isDesktopPart(kNoWindow));

    const uint32_t own = raw.create("Own process");
    raw.setCardinal(own, "_NET_WM_PID", uint32_t(QCoreApplication::applicationPid()));
    const uint32_t other = raw.create("Other process");
    raw.setCardinal(other, "_NET_WM_PID", uint32_t(QCoreApplication::applicationPid()) + 1);
    const uint32_t remote = raw.create("Remote process");
    raw.setCardinal(remote, "_NET_WM_PID", uint32_t(QCoreApplication::applicationPid()));
    raw.setString(remote, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, "elsewhere.invalid");
    const uint32_t none = raw.create("No process");
    raw.sync();
    EXPECT_TRUE(windows.isOwnProcessWindow(own));
    EXPECT_FALSE(windows.isOwnProcessWindow(other));
    EXPECT_FALSE(windows.isOwnProcessWindow(remote));
    EXPECT_FALSE(windows.isOwnProcessWindow(none));
}

TEST_F(X11Windows, AddressFromAChildWindowOrTheTitle) {
    const uint32_t browser = raw.create("Example page - Browser");
    raw.create("Back", browser);
    raw.create("https://example.com/a/long/path...", browser);
    raw.create("http://example.org/x - Viewer");
    const uint32_t other = raw.create("Other program");
    raw.create("http://other.example/", other);
    ASSERT_TRUE(waitUntil([&] {
        return windows.HandleFromTitle(QStringLiteral("Other program")) == other;
    })) << describeWindows();

    const QString before = QStringLiteral("http://before.example/");
    EXPECT_EQ(windows.UrlFromAddressBar(QStringLiteral("Example page - Browser"), before),
              QStringLiteral("https://example.com/a/long/path."));
    EXPECT_EQ(windows.UrlFromAddressBar(QStringLiteral("http://example.org/x - Viewer"), before),
              QStringLiteral("http://example.org/x"));
    EXPECT_EQ(windows.UrlFromAddressBar(QStringLiteral("No such window"), before), before);
}

TEST_F(X11Windows, ProgramWithoutGuiOpensItsOwnConnection) {
    const QString title = QStringLiteral("Probe target \u00e9");
    Child helper;
    ASSERT_TRUE(helper.startHelper({QStringLiteral("window"), title}));
    const qint64 id = helper.waitReady();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitUntil([&] { return windows.HandleFromTitle(title) == WindowHandle(id); }))
        << describeWindows();

    QProcess probe;
    probe.start(QStringLiteral(SCRAPWELL_X11_PROBE), {title});
    ASSERT_TRUE(probe.waitForFinished(kWaitMs));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0).toLongLong(), id);
    EXPECT_EQ(lines.at(1), title);
    EXPECT_EQ(lines.at(2), QFileInfo(QStringLiteral(SCRAPWELL_X11_HELPER)).fileName());
}

} // namespace
