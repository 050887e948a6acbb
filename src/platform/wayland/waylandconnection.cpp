#include "platform/wayland/waylandconnection.h"

#include "ext-data-control-v1-client-protocol.h"
#include "fake-input-client-protocol.h"
#include "plasma-window-management-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace scrapwell {

namespace {

Q_LOGGING_CATEGORY(lcWayland, "scrapwell.wayland")

// How long a request waits for room in the compositor's socket.
constexpr int kFlushWaitMs = 1000;

// The code shares one set of calls between the two data-control protocols.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
static_assert(sizeof(ext_data_control_device_v1_listener) ==
              sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(ext_data_control_source_v1_listener) ==
              sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(ext_data_control_offer_v1_listener) ==
              sizeof(zwlr_data_control_offer_v1_listener));

} // namespace

WaylandConnection::WaylandConnection(const QString& display, QObject* parent) : QObject(parent) {
    display_ = wl_display_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData());
    if (!display_)
        return;
    // Clipboard data goes to other programs through pipes: a reader that goes away must not
    // end this process.
    struct sigaction current = {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {&global, &globalRemove};
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) {
        qCWarning(lcWayland) << "The Wayland compositor did not answer";
        wl_display_disconnect(display_);
        display_ = nullptr;
        return;
    }
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
}

WaylandConnection::~WaylandConnection() {
    if (!display_)
        return;
    notifier_.reset();
    if (toplevels_) {
        // The protocol has no destructor request: stop, then forget the object.
        zwlr_foreign_toplevel_manager_v1_stop(toplevels_);
        zwlr_foreign_toplevel_manager_v1_destroy(toplevels_);
    }
    if (dataControl_)
        wl_proxy_marshal_flags(dataControl_, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY, nullptr,
                               wl_proxy_get_version(dataControl_), WL_MARSHAL_FLAG_DESTROY);
    if (keyboards_)
        zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
    if (fakeInput_)
        org_kde_kwin_fake_input_destroy(fakeInput_);
    if (windowManagement_)
        org_kde_plasma_window_management_destroy(windowManagement_);
    if (seat_)
        wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandConnection::global(void* data, wl_registry* registry, uint32_t name,
                               const char* interface, uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const auto bind = [&](const wl_interface* wanted, uint32_t highest) {
        return static_cast<wl_proxy*>(
            wl_registry_bind(registry, name, wanted, std::min(version, highest)));
    };
    if (strncmp(interface, "org_kde_", 8) == 0)
        self->kde_ = true;
    if (strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ = reinterpret_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    } else if (strcmp(interface, ext_data_control_manager_v1_interface.name) == 0) {
        // The standard protocol wins over wlroots' where a compositor offers both.
        if (self->dataControl_ && self->dataControlName_ == QLatin1String(interface))
            return;
        if (self->dataControl_)
            wl_proxy_marshal_flags(self->dataControl_, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY,
                                   nullptr, wl_proxy_get_version(self->dataControl_),
                                   WL_MARSHAL_FLAG_DESTROY);
        self->dataControl_ = bind(&ext_data_control_manager_v1_interface, 1);
        self->dataControlInterfaces_ = {
            &ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
            &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
        self->dataControlName_ = QLatin1String(interface);
    } else if (strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               !self->dataControl_) {
        // Version 1 is enough: the primary selection stays out.
        self->dataControl_ = bind(&zwlr_data_control_manager_v1_interface, 1);
        self->dataControlInterfaces_ = {
            &zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
            &zwlr_data_control_source_v1_interface, &zwlr_data_control_offer_v1_interface};
        self->dataControlName_ = QLatin1String(interface);
    } else if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
               !self->toplevels_) {
        self->toplevels_ = reinterpret_cast<zwlr_foreign_toplevel_manager_v1*>(
            bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
    } else if (strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               !self->keyboards_) {
        self->keyboards_ = reinterpret_cast<zwp_virtual_keyboard_manager_v1*>(
            bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
               !self->fakeInput_ && version >= ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION) {
        // KWin lists it only to programs whose desktop file asks for it.
        self->fakeInput_ = reinterpret_cast<org_kde_kwin_fake_input*>(
            bind(&org_kde_kwin_fake_input_interface,
                 ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION));
    } else if (strcmp(interface, org_kde_plasma_window_management_interface.name) == 0 &&
               !self->windowManagement_ &&
               version >= ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION) {
        // Windows are announced by their uuids; the events up to this version are handled.
        self->windowManagement_ = reinterpret_cast<org_kde_plasma_window_management*>(
            bind(&org_kde_plasma_window_management_interface, kWindowManagementVersion));
    }
}

void WaylandConnection::globalRemove(void*, wl_registry*, uint32_t) {}

void WaylandConnection::flush() {
    if (!display_)
        return;
    // A full socket takes the rest once the compositor has read from it: a request left
    // behind would keep a read waiting for nothing.
    while (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            checkError();
            return;
        }
        pollfd p = {wl_display_get_fd(display_), POLLOUT, 0};
        if (poll(&p, 1, kFlushWaitMs) <= 0)
            return;
    }
}

bool WaylandConnection::roundtrip() {
    if (!display_ || wl_display_roundtrip(display_) < 0) {
        checkError();
        return false;
    }
    return true;
}

void WaylandConnection::readEvents() {
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
        checkError();
        return;
    }
    flush();
}

void WaylandConnection::checkError() {
    if (!display_ || !notifier_ || !notifier_->isEnabled())
        return;
    if (const int error = wl_display_get_error(display_)) {
        qCWarning(lcWayland) << "The Wayland connection broke:" << strerror(error);
        notifier_->setEnabled(false);
        emit lost();
    }
}

} // namespace scrapwell
