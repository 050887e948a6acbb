#pragma once
// A connection of Scrapwell's own to the Wayland compositor, separate from Qt's (Qt may even run
// on XWayland), driven on the GUI thread by a socket notifier. It binds the seat and the
// optional globals the desktop services use: data control (the standard ext protocol where
// offered, else wlroots'), the foreign toplevels and the virtual keyboard, or KDE's window
// management and fake input in their place.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_proxy;
struct wl_interface;
struct zwlr_foreign_toplevel_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct org_kde_kwin_fake_input;
struct org_kde_plasma_window_management;

class QSocketNotifier;

namespace scrapwell {

// The interfaces of the data-control protocol the compositor offers. Both protocols have the
// same requests and events in the same order; only the names differ.
struct DataControlInterfaces {
    const wl_interface* manager = nullptr;
    const wl_interface* device = nullptr;
    const wl_interface* source = nullptr;
    const wl_interface* offer = nullptr;
};

class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // Connects to display (a socket name or full path; $WAYLAND_DISPLAY when empty). Check
    // connected() afterwards.
    explicit WaylandConnection(const QString& display = QString(), QObject* parent = nullptr);
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    bool connected() const { return display_ != nullptr; }
    wl_display* display() const { return display_; }
    wl_seat* seat() const { return seat_; }

    // The data-control manager and its protocol's interfaces; null when neither is offered.
    wl_proxy* dataControlManager() const { return dataControl_; }
    const DataControlInterfaces& dataControlInterfaces() const { return dataControlInterfaces_; }
    // "ext_data_control_manager_v1", "zwlr_data_control_manager_v1" or empty.
    QString dataControlName() const { return dataControlName_; }
    zwlr_foreign_toplevel_manager_v1* toplevelManager() const { return toplevels_; }
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return keyboards_; }
    org_kde_kwin_fake_input* fakeInput() const { return fakeInput_; }
    org_kde_plasma_window_management* windowManagement() const { return windowManagement_; }
    // The compositor is KDE's (it offers KDE protocols, whether or not to this program).
    bool isKde() const { return kde_; }
    // The highest version of KDE's window management whose events are handled.
    static constexpr uint32_t kWindowManagementVersion = 16;

    // Sends the requests made so far.
    void flush();
    // Sends the requests and handles every event the compositor sent in answer; false when the
    // connection broke.
    bool roundtrip();

signals:
    // The compositor closed the connection or reported a protocol error.
    void lost();

private:
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, uint32_t name);
    void readEvents();
    void checkError();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_proxy* dataControl_ = nullptr;
    DataControlInterfaces dataControlInterfaces_;
    QString dataControlName_;
    zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    org_kde_plasma_window_management* windowManagement_ = nullptr;
    bool kde_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace scrapwell
