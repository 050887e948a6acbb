#include "platform/wayland/waylanddesktop.h"

#include "fake-input-client-protocol.h"
#include "plasma-window-management-client-protocol.h"
#include "platform/keysyms.h"
#include "platform/wayland/waylandsession.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <ctime>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace scrapwell {

namespace {

Q_LOGGING_CATEGORY(lcDesktop, "scrapwell.wayland.desktop")

// Toplevel numbers stay clear of the X11 window ids of this process's own windows.
constexpr WindowHandle kFirstToplevelId = WindowHandle(1) << 40;
// How long an activation is given to show in the compositor's list.
constexpr int kActivationWaitMs = 1000;

// This process's window shown as the toplevel: the same title, an app id of this application
// (its desktop file name, or the class XWayland gives its X11 windows) or none.
QWindow* ownWindowOf(const WaylandToplevels::Toplevel& toplevel) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    const QString appId = toplevel.appId;
    if (!appId.isEmpty() &&
        appId.compare(QGuiApplication::desktopFileName(), Qt::CaseInsensitive) &&
        appId.compare(QCoreApplication::applicationName(), Qt::CaseInsensitive))
        return nullptr;
    // Qt hands the desktop a window's title with the application's display name after it
    // ("PastePicker — Scrapwell"), unless the title is that name.
    const QString suffix = QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() &&
            (window->title() == toplevel.title || window->title() + suffix == toplevel.title))
            return window;
    return nullptr;
}

QWindow* ownWindow(WindowHandle id) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || id == kNoWindow)
        return nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->handle() && WindowHandle(window->winId()) == id)
            return window;
    return nullptr;
}

quint32 milliseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint32(quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000);
}

} // namespace

struct ToplevelEvents {
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<WaylandToplevels*>(data);
        auto toplevel = std::make_unique<WaylandToplevels::Toplevel>();
        toplevel->id = self->nextId_++;
        toplevel->handle = handle;
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            &title, &appId, &output, &output, &state, &done, &closed, &parent};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
        self->toplevels_.push_back(std::move(toplevel));
    }
    // The connection destroys the manager when it goes.
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
        static_cast<WaylandToplevels*>(data)->available_ = false;
    }
    static void title(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* text) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byHandle(handle))
            t->pendingTitle = QString::fromUtf8(text);
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* text) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byHandle(handle))
            t->pendingAppId = QString::fromUtf8(text);
    }
    static void output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        auto* t = static_cast<WaylandToplevels*>(data)->byHandle(handle);
        if (!t)
            return;
        t->pendingActivated = false;
        const auto* begin = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            if (begin[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                t->pendingActivated = true;
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byHandle(handle)) {
            t->title = t->pendingTitle;
            t->appId = t->pendingAppId;
            t->activated = t->pendingActivated;
        }
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto& list = static_cast<WaylandToplevels*>(data)->toplevels_;
        std::erase_if(list, [handle](const auto& t) { return t->handle == handle; });
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
};

// KDE's window management: windows are announced by uuid and fetched; their properties come
// one event each, without a closing "done".
struct PlasmaWindowEvents {
    static void window(void* data, org_kde_plasma_window_management* manager, uint32_t,
                       const char* uuid) {
        auto* self = static_cast<WaylandToplevels*>(data);
        auto toplevel = std::make_unique<WaylandToplevels::Toplevel>();
        toplevel->id = self->nextId_++;
        toplevel->plasmaWindow = org_kde_plasma_window_management_get_window_by_uuid(manager, uuid);
        toplevel->incomplete = true;
        // Every event of the bound version needs a handler; the unused ones do nothing.
        static const org_kde_plasma_window_listener listener = {
            .title_changed = &title,
            .app_id_changed = &appId,
            .state_changed = &state,
            .virtual_desktop_changed = [](void*, org_kde_plasma_window*, int32_t) {},
            .themed_icon_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
            .unmapped = &unmapped,
            .initial_state = &initialState,
            .parent_window = [](void*, org_kde_plasma_window*, org_kde_plasma_window*) {},
            .geometry = [](void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {},
            .icon_changed = [](void*, org_kde_plasma_window*) {},
            .pid_changed = [](void*, org_kde_plasma_window*, uint32_t) {},
            .virtual_desktop_entered = [](void*, org_kde_plasma_window*, const char*) {},
            .virtual_desktop_left = [](void*, org_kde_plasma_window*, const char*) {},
            .application_menu = [](void*, org_kde_plasma_window*, const char*, const char*) {},
            .activity_entered = [](void*, org_kde_plasma_window*, const char*) {},
            .activity_left = [](void*, org_kde_plasma_window*, const char*) {},
            .resource_name_changed = [](void*, org_kde_plasma_window*, const char*) {},
        };
        org_kde_plasma_window_add_listener(toplevel->plasmaWindow, &listener, self);
        self->toplevels_.push_back(std::move(toplevel));
    }
    static void title(void* data, org_kde_plasma_window* window, const char* text) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byPlasmaWindow(window))
            t->title = QString::fromUtf8(text);
    }
    static void appId(void* data, org_kde_plasma_window* window, const char* text) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byPlasmaWindow(window))
            t->appId = QString::fromUtf8(text);
    }
    static void state(void* data, org_kde_plasma_window* window, uint32_t flags) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byPlasmaWindow(window))
            t->activated = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0;
    }
    static void initialState(void* data, org_kde_plasma_window* window) {
        if (auto* t = static_cast<WaylandToplevels*>(data)->byPlasmaWindow(window))
            t->incomplete = false;
    }
    static void unmapped(void* data, org_kde_plasma_window* window) {
        auto& list = static_cast<WaylandToplevels*>(data)->toplevels_;
        std::erase_if(list, [window](const auto& t) { return t->plasmaWindow == window; });
        org_kde_plasma_window_destroy(window);
    }
};

WaylandToplevels::WaylandToplevels(WaylandConnection& connection)
    : connection_(connection), nextId_(kFirstToplevelId) {
    if (zwlr_foreign_toplevel_manager_v1* manager = connection.toplevelManager()) {
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {
            &ToplevelEvents::toplevel, &ToplevelEvents::finished};
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &listener, this);
        available_ = true;
        connection.roundtrip();
    } else if (org_kde_plasma_window_management* manager = connection.windowManagement()) {
        static const org_kde_plasma_window_management_listener listener = {
            .show_desktop_changed = [](void*, org_kde_plasma_window_management*, uint32_t) {},
            // The same windows come again by uuid.
            .window = [](void*, org_kde_plasma_window_management*, uint32_t) {},
            .stacking_order_changed = [](void*, org_kde_plasma_window_management*, wl_array*) {},
            .stacking_order_uuid_changed = [](void*, org_kde_plasma_window_management*,
                                              const char*) {},
            .window_with_uuid = &PlasmaWindowEvents::window,
        };
        org_kde_plasma_window_management_add_listener(manager, &listener, this);
        available_ = true;
        // The windows, then their properties.
        connection.roundtrip();
        connection.roundtrip();
    } else if (connection.isKde()) {
        qCInfo(lcDesktop) << "KWin gives its window management and fake input only to programs "
                             "whose desktop entry asks for them with the program's full path "
                             "in Exec (X-KDE-Wayland-Interfaces): with Scrapwell's installed "
                             "entry clips name their source window and pasting reaches native "
                             "programs; without it both stay with X11 windows";
    } else {
        qCInfo(lcDesktop) << "The compositor lists no windows (neither the foreign-toplevel "
                             "protocol nor KDE's window management): clips get no source "
                             "window title";
    }
}

WaylandToplevels::~WaylandToplevels() {
    for (const auto& t : toplevels_) {
        if (t->handle)
            zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
        else
            org_kde_plasma_window_destroy(t->plasmaWindow);
    }
}

WaylandToplevels::Toplevel* WaylandToplevels::byHandle(zwlr_foreign_toplevel_handle_v1* handle) {
    for (const auto& t : toplevels_)
        if (t->handle == handle)
            return t.get();
    return nullptr;
}

WaylandToplevels::Toplevel* WaylandToplevels::byPlasmaWindow(org_kde_plasma_window* window) {
    for (const auto& t : toplevels_)
        if (t->plasmaWindow == window)
            return t.get();
    return nullptr;
}

void WaylandToplevels::update() {
    if (!available_)
        return;
    // Events read later than the change that asks (a busy event loop) would give the window
    // that was in front before it; a new KDE window needs one more exchange for its title.
    connection_.roundtrip();
    for (int exchange = 0; exchange < 2; ++exchange) {
        if (std::none_of(toplevels_.begin(), toplevels_.end(),
                         [](const auto& t) { return t->incomplete; }))
            return;
        connection_.roundtrip();
    }
}

const WaylandToplevels::Toplevel* WaylandToplevels::active() const {
    for (const auto& t : toplevels_)
        if (t->activated)
            return t.get();
    return nullptr;
}

const WaylandToplevels::Toplevel* WaylandToplevels::find(WindowHandle id) const {
    for (const auto& t : toplevels_)
        if (t->id == id)
            return t.get();
    return nullptr;
}

const WaylandToplevels::Toplevel* WaylandToplevels::findByTitle(const QString& title) const {
    if (title.isEmpty())
        return nullptr;
    for (const auto& t : toplevels_)
        if (t->title == title)
            return t.get();
    return nullptr;
}

bool WaylandToplevels::activate(WindowHandle id) {
    const Toplevel* t = find(id);
    if (!t || !connection_.seat())
        return false;
    if (t->handle)
        zwlr_foreign_toplevel_handle_v1_activate(t->handle, connection_.seat());
    else
        org_kde_plasma_window_set_state(t->plasmaWindow,
                                        ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE,
                                        ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
    connection_.flush();
    return true;
}

WaylandDesktopWindows::WaylandDesktopWindows(std::shared_ptr<WaylandSession> session)
    : session_(std::move(session)) {}

WindowHandle WaylandDesktopWindows::foregroundWindow() {
    session_->toplevels.update();
    const WaylandToplevels::Toplevel* active = session_->toplevels.active();
    if (!active)
        return kNoWindow;
    if (QWindow* own = ownWindowOf(*active))
        return WindowHandle(own->winId());
    return active->id;
}

QString WaylandDesktopWindows::windowTitle(WindowHandle window) {
    if (const auto* t = session_->toplevels.find(window))
        return t->title;
    if (QWindow* own = ownWindow(window))
        return own->title();
    return {};
}

QString WaylandDesktopWindows::windowClass(WindowHandle window) {
    if (const auto* t = session_->toplevels.find(window))
        return t->appId;
    if (ownWindow(window))
        return QGuiApplication::desktopFileName();
    return {};
}

WindowHandle WaylandDesktopWindows::HandleFromTitle(const QString& title) {
    const auto* t = session_->toplevels.findByTitle(title);
    if (!t)
        return kNoWindow;
    if (QWindow* own = ownWindowOf(*t))
        return WindowHandle(own->winId());
    return t->id;
}

QString WaylandDesktopWindows::ExeOfWindow(WindowHandle window) {
    return windowClass(window);
}

QString WaylandDesktopWindows::UrlFromAddressBar(const QString&, const QString& currentUrl) {
    return currentUrl;
}

bool WaylandDesktopWindows::isOwnProcessWindow(WindowHandle window) {
    return ownWindow(window) != nullptr;
}

namespace {

// The keymap the compositor gives the seat's keyboard; empty when it gives none.
QByteArray seatKeymap(WaylandConnection& connection) {
    struct Receiver {
        QByteArray keymap;
        static void keymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                uint32_t size) {
            auto* self = static_cast<Receiver*>(data);
            if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
                void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (map != MAP_FAILED) {
                    // The text ends with its terminating zero.
                    self->keymap = QByteArray(static_cast<const char*>(map), qsizetype(size) - 1);
                    munmap(map, size);
                }
            }
            close(fd);
        }
    } receiver;
    static const wl_keyboard_listener listener = {
        .keymap = &Receiver::keymapEvent,
        .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
        .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
        .key = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
        .modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
        .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
    };
    wl_keyboard* keyboard = wl_seat_get_keyboard(connection.seat());
    wl_keyboard_add_listener(keyboard, &listener, &receiver);
    connection.roundtrip();
    wl_keyboard_destroy(keyboard);
    return receiver.keymap;
}

} // namespace

WaylandDesktopInput::WaylandDesktopInput(std::shared_ptr<WaylandSession> session)
    : session_(std::move(session)) {
    WaylandConnection& connection = session_->connection;
    if (!connection.seat())
        return;
    if (!connection.virtualKeyboardManager() && connection.fakeInput()) {
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        // KWin types with the seat's keymap (the user's layout); the default one where it
        // tells none.
        const QByteArray seat = seatKeymap(connection);
        if (context_ && !seat.isEmpty())
            keymap_ = xkb_keymap_new_from_string(
                context_, seat.constData(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (context_ && !keymap_)
            keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap_) {
            qCWarning(lcDesktop) << "No keymap for KDE's fake input: keys cannot be typed";
            return;
        }
        state_ = xkb_state_new(keymap_);
        fakeInput_ = connection.fakeInput();
        // KWin grants every program it lists the protocol to; the texts are for the user.
        org_kde_kwin_fake_input_authenticate(fakeInput_, "Scrapwell",
                                             "Pastes clips into the active window");
        connection.roundtrip();
        return;
    }
    if (!connection.virtualKeyboardManager())
        return;
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The names from XKB_DEFAULT_RULES, _LAYOUT, ... where set, else the library's default.
    keymap_ = context_ ? xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                       : nullptr;
    char* text = keymap_ ? xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    const int fd = text ? memfd_create("scrapwell-keymap", MFD_CLOEXEC) : -1;
    const size_t size = text ? strlen(text) + 1 : 0;
    if (fd < 0 || write(fd, text, size) != ssize_t(size)) {
        qCWarning(lcDesktop) << "No keymap for the virtual keyboard: keys cannot be typed";
        free(text);
        if (fd >= 0)
            close(fd);
        return;
    }
    free(text);
    state_ = xkb_state_new(keymap_);
    // One keyboard for the whole run: a keyboard that comes and goes makes programs lose the
    // first keys while they take the new one.
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        connection.virtualKeyboardManager(), connection.seat());
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    connection.roundtrip();
    close(fd);
}

WaylandDesktopInput::~WaylandDesktopInput() {
    if (keyboard_) {
        zwp_virtual_keyboard_v1_destroy(keyboard_);
        session_->connection.flush();
    }
    if (state_)
        xkb_state_unref(state_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    if (context_)
        xkb_context_unref(context_);
}

void WaylandDesktopInput::MakeWindowActive(WindowHandle window, QPoint*) {
    if (QWindow* own = ownWindow(window)) {
        own->raise();
        own->requestActivate();
        return;
    }
    WaylandToplevels& toplevels = session_->toplevels;
    if (!toplevels.activate(window))
        return;
    const QDeadlineTimer deadline(kActivationWaitMs);
    while (!deadline.hasExpired()) {
        session_->connection.roundtrip();
        const WaylandToplevels::Toplevel* active = toplevels.active();
        if (active && active->id == window)
            return;
        QThread::msleep(10);
    }
}

bool WaylandDesktopInput::strokeFor(quint32 keysym, Stroke* stroke) const {
    // The lowest level of the first layout that gives the keysym.
    const xkb_keycode_t min = xkb_keymap_min_keycode(keymap_);
    const xkb_keycode_t max = xkb_keymap_max_keycode(keymap_);
    for (xkb_level_index_t level = 0; level < 4; ++level) {
        for (xkb_keycode_t code = min; code <= max; ++code) {
            if (level >= xkb_keymap_num_levels_for_key(keymap_, code, 0))
                continue;
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, level, &syms);
            if (count == 1 && syms[0] == keysym) {
                *stroke = {code, (level & 1) != 0, (level & 2) != 0};
                return true;
            }
        }
    }
    return false;
}

void WaylandDesktopInput::key(quint32 keycode, bool down) {
    if (fakeInput_) {
        // KWin keeps the modifier state itself, from the keys it is sent.
        org_kde_kwin_fake_input_keyboard_key(fakeInput_, keycode - 8,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                  : WL_KEYBOARD_KEY_STATE_RELEASED);
        return;
    }
    // Key numbers on the wire are the kernel's, eight below XKB's.
    zwp_virtual_keyboard_v1_key(keyboard_, milliseconds(), keycode - 8,
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    // The compositor takes the modifier state from the client, as a keyboard's driver sends it.
    const quint32 now[4] = {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                            xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                            xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
    if (!std::equal(now, now + 4, modifiers_)) {
        std::copy(now, now + 4, modifiers_);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, now[0], now[1], now[2], now[3]);
    }
}

void WaylandDesktopInput::tap(quint32 keycode) {
    key(keycode, true);
    key(keycode, false);
}

void WaylandDesktopInput::TypeKeys(const QByteArray& keys) {
    if (!ready())
        return;
    Stroke shiftKey, level3Key;
    const bool haveShift = strokeFor(modifierKeySym(KeyModifier::Shift), &shiftKey);
    const bool haveLevel3 = strokeFor(XKB_KEY_ISO_Level3_Shift, &level3Key);
    for (const KeyAction& action : decodeKeyString(keys)) {
        Stroke stroke;
        switch (action.kind) {
        case KeyAction::Kind::Press:
        case KeyAction::Kind::Release:
            if (strokeFor(modifierKeySym(action.modifier), &stroke))
                key(stroke.keycode, action.kind == KeyAction::Kind::Press);
            break;
        case KeyAction::Kind::Key:
            if (strokeFor(namedKeySym(action.key), &stroke))
                tap(stroke.keycode);
            break;
        case KeyAction::Kind::Character: {
            // A character the layout does not have is left out.
            if (!strokeFor(characterKeySym(action.character), &stroke))
                break;
            const bool shift = action.impliedModifiers && stroke.shift && haveShift;
            const bool level3 = action.impliedModifiers && stroke.level3 && haveLevel3;
            if (shift)
                key(shiftKey.keycode, true);
            if (level3)
                key(level3Key.keycode, true);
            tap(stroke.keycode);
            if (level3)
                key(level3Key.keycode, false);
            if (shift)
                key(shiftKey.keycode, false);
            break;
        }
        }
        // Each step reaches the compositor before the application goes on.
        session_->connection.roundtrip();
        processPendingEvents();
    }
}

} // namespace scrapwell
