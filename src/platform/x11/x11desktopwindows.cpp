#include "platform/x11/x11desktopwindows.h"

#include "platform/processinfo.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace scrapwell {

namespace {

// Longest property read, in 32-bit units (titles, class names, window lists).
constexpr uint32_t kMaxPropertyUnits = 16384;
// Windows visited by one walk below the top-level windows, and how deep.
constexpr int kMaxDescendants = 4096;
constexpr int kMaxDepth = 8;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Takes the error of a request, so that a window that went away does not reach the Qt
// connection's event queue (and its log) as an error event.
struct Swallow {
    xcb_generic_error_t* error = nullptr;
    ~Swallow() { std::free(error); }
    operator xcb_generic_error_t**() { return &error; }
};

Reply<xcb_get_property_reply_t> getProperty(xcb_connection_t* c, uint32_t window, uint32_t property,
                                            uint32_t type) {
    if (!c || !window || !property)
        return nullptr;
    const auto cookie = xcb_get_property(c, 0, window, property, type, 0, kMaxPropertyUnits);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, Swallow()));
    if (reply && reply->type == XCB_ATOM_NONE)
        return nullptr;
    return reply;
}

QByteArray propertyBytes(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
}

QList<uint32_t> propertyWindows(const xcb_get_property_reply_t* reply) {
    QList<uint32_t> windows;
    if (!reply || reply->format != 32)
        return windows;
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i)
        windows.append(values[i]);
    return windows;
}

QByteArray upToNul(QByteArray bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

} // namespace

X11DesktopWindows::X11DesktopWindows() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A GUI application on another platform has no X windows to ask about.
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            conn_ = x11->connection();
    } else if (qEnvironmentVariableIsSet("DISPLAY")) {
        conn_ = xcb_connect(nullptr, nullptr);
        ownConnection_ = true;
        if (xcb_connection_has_error(conn_)) {
            xcb_disconnect(conn_);
            conn_ = nullptr;
        }
    }
    if (!conn_)
        return;
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem) {
        if (ownConnection_)
            xcb_disconnect(conn_);
        conn_ = nullptr;
        return;
    }
    root_ = screens.data->root;

    static const char* const kNames[AtomCount] = {"_NET_ACTIVE_WINDOW",
                                                  "_NET_CLIENT_LIST",
                                                  "_NET_WM_NAME",
                                                  "_NET_WM_PID",
                                                  "UTF8_STRING",
                                                  "_NET_WM_WINDOW_TYPE",
                                                  "_NET_WM_WINDOW_TYPE_DOCK",
                                                  "_NET_WM_WINDOW_TYPE_DESKTOP",
                                                  "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                                  "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                                  "_NET_WM_WINDOW_TYPE_MENU",
                                                  "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                                  "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"};
    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (int i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(conn_, 0, uint16_t(strlen(kNames[i])), kNames[i]);
    for (int i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn_, cookies[i], Swallow()));
        atoms_[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    }
}

X11DesktopWindows::~X11DesktopWindows() {
    if (conn_ && ownConnection_)
        xcb_disconnect(conn_);
}

bool X11DesktopWindows::exists(uint32_t window) {
    if (!conn_ || !window)
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        conn_, xcb_get_window_attributes(conn_, window), Swallow()));
    return reply != nullptr;
}

bool X11DesktopWindows::isMapped(uint32_t window) {
    if (!conn_)
        return false;
    Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        conn_, xcb_get_window_attributes(conn_, window), Swallow()));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

WindowHandle X11DesktopWindows::foregroundWindow() {
    if (!conn_)
        return kNoWindow;
    if (auto reply = getProperty(conn_, root_, atoms_[NetActiveWindow], XCB_ATOM_WINDOW)) {
        const QList<uint32_t> active = propertyWindows(reply.get());
        // A window manager that keeps the property says 0 when nothing is active.
        if (active.isEmpty() || !active.first() || !exists(active.first()))
            return kNoWindow;
        return active.first();
    }
    // No window manager: the window with the input focus.
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), Swallow()));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == root_)
        return kNoWindow;
    return focus->focus;
}

QString X11DesktopWindows::windowTitle(WindowHandle window) {
    if (!conn_ || !window || window > UINT32_MAX)
        return {};
    const auto id = uint32_t(window);
    if (auto reply = getProperty(conn_, id, atoms_[NetWmName], atoms_[Utf8String])) {
        const QByteArray name = upToNul(propertyBytes(reply.get()));
        if (!name.isEmpty())
            return QString::fromUtf8(name);
    }
    auto reply = getProperty(conn_, id, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (!reply)
        return {};
    const QByteArray name = upToNul(propertyBytes(reply.get()));
    if (reply->type == atoms_[Utf8String])
        return QString::fromUtf8(name);
    // STRING is Latin-1; COMPOUND_TEXT agrees with it in its ASCII and Latin-1 parts.
    return QString::fromLatin1(name);
}

QString X11DesktopWindows::windowClass(WindowHandle window) {
    if (!conn_ || !window || window > UINT32_MAX)
        return {};
    auto reply = getProperty(conn_, uint32_t(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // "instance\0class\0"
    const QList<QByteArray> parts = propertyBytes(reply.get()).split('\0');
    if (parts.size() >= 2 && !parts.at(1).isEmpty())
        return QString::fromLatin1(parts.at(1));
    return parts.isEmpty() ? QString() : QString::fromLatin1(parts.first());
}

QList<WindowHandle> X11DesktopWindows::topLevelWindows() {
    QList<WindowHandle> result;
    if (!conn_)
        return result;
    if (auto reply = getProperty(conn_, root_, atoms_[NetClientList], XCB_ATOM_WINDOW)) {
        for (uint32_t w : propertyWindows(reply.get()))
            result.append(w);
        return result;
    }
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), Swallow()));
    if (!tree)
        return result;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = std::min(xcb_query_tree_children_length(tree.get()), kMaxDescendants);
    for (int i = 0; i < count; ++i) {
        if (isMapped(children[i]))
            result.append(children[i]);
    }
    return result;
}

QList<uint32_t> X11DesktopWindows::descendants(uint32_t window, int& budget) {
    QList<uint32_t> result;
    struct Level {
        uint32_t window;
        int depth;
    };
    QList<Level> stack{{window, 0}};
    while (!stack.isEmpty() && budget > 0) {
        const Level level = stack.takeLast();
        if (level.depth >= kMaxDepth)
            continue;
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(conn_, xcb_query_tree(conn_, level.window), Swallow()));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        QList<Level> next;
        for (int i = 0; i < count && budget > 0; ++i, --budget) {
            result.append(children[i]);
            next.append({children[i], level.depth + 1});
        }
        // Depth-first in the server's order.
        for (qsizetype i = next.size() - 1; i >= 0; --i)
            stack.append(next.at(i));
    }
    return result;
}

WindowHandle X11DesktopWindows::HandleFromTitle(const QString& title) {
    if (!conn_ || title.isEmpty())
        return kNoWindow;
    int budget = kMaxDescendants;
    for (WindowHandle top : topLevelWindows()) {
        // A managed window is shown (also when minimised, as on Windows); a withdrawn one
        // leaves the client list.
        if (windowTitle(top) == title)
            return top;
        for (uint32_t child : descendants(uint32_t(top), budget)) {
            if (windowTitle(child) == title && isMapped(child))
                return child;
        }
    }
    return kNoWindow;
}

qint64 X11DesktopWindows::processOfWindow(WindowHandle window) {
    if (!conn_ || !window || window > UINT32_MAX)
        return 0;
    auto reply = getProperty(conn_, uint32_t(window), atoms_[NetWmPid], XCB_ATOM_CARDINAL);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    const qint64 pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // A process id of another machine names some unrelated local process.
    auto machine =
        getProperty(conn_, uint32_t(window), XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY);
    const QByteArray host = upToNul(propertyBytes(machine.get()));
    if (!host.isEmpty() && QString::fromLatin1(host) != QSysInfo::machineHostName() &&
        host != "localhost")
        return 0;
    return pid;
}

QString X11DesktopWindows::ExeOfWindow(WindowHandle window) {
    const qint64 pid = processOfWindow(window);
    return pid > 0 ? executableNameOfProcess(pid) : QString();
}

bool X11DesktopWindows::isDesktopPart(WindowHandle window) {
    if (!conn_ || !window || window > UINT32_MAX)
        return false;
    auto reply = getProperty(conn_, uint32_t(window), atoms_[NetWmWindowType], XCB_ATOM_ATOM);
    for (uint32_t type : propertyWindows(reply.get())) {
        for (int a = TypeDock; a < AtomCount; ++a) {
            if (type != XCB_ATOM_NONE && type == atoms_[a])
                return true;
        }
    }
    return false;
}

bool X11DesktopWindows::isOwnProcessWindow(WindowHandle window) {
    return processOfWindow(window) == QCoreApplication::applicationPid();
}

QString X11DesktopWindows::UrlFromAddressBar(const QString& title, const QString& currentUrl) {
    QList<WindowText> texts;
    int budget = kMaxDescendants;
    for (WindowHandle top : topLevelWindows()) {
        const QString topTitle = windowTitle(top);
        // Children of a window without a title would count as the previous window's.
        if (topTitle.isEmpty())
            continue;
        texts.append({true, topTitle});
        // Only the browser's own children can give its address.
        if (topTitle != title)
            continue;
        for (uint32_t child : descendants(uint32_t(top), budget)) {
            const QString text = windowTitle(child);
            if (!text.isEmpty())
                texts.append({false, text});
        }
    }
    return urlFromWindowTexts(texts, title, currentUrl);
}

} // namespace scrapwell
