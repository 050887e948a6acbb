#pragma once
// The clipboard of a Wayland session through data control: the compositor tells every
// selection change without any window of Scrapwell's having the focus, the offered MIME types
// are read through pipes, and Scrapwell's own clips are served from memory. The primary
// selection stays out, as on X11.

#include "platform/clipboardnotifier.h"
#include "platform/clipboardwriter.h"
#include "platform/qt/qtclipboard.h"

#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <memory>
#include <optional>

struct wl_proxy;

namespace scrapwell {

class WaylandConnection;

// The compositor's notice of a selection change: clipboardChanged for every new selection,
// Scrapwell's own included (as on X11), none for the selection found at the start.
class WaylandClipboard : public ClipboardNotifier {
    Q_OBJECT
public:
    // How long a read waits for the owner's next bytes before it counts as not delivered: the
    // time Qt's X11 clipboard waits for a selection's owner.
    static constexpr int kReadTimeoutMs = 5000;
    // How long a program reading Scrapwell's clip may stall before it is dropped.
    static constexpr int kWriteTimeoutMs = 5000;

    // connection must offer data control and outlive this object.
    explicit WaylandClipboard(WaylandConnection& connection, QObject* parent = nullptr);
    ~WaylandClipboard() override;

    // There is a data device to watch.
    bool active() const { return device_ != nullptr; }

    // The current selection as MIME data whose formats are the offered types and whose data
    // is read from the owner on demand; null when the clipboard is empty. Scrapwell's own
    // clip is its data in memory. Valid until the next call.
    const QMimeData* snapshot();
    // The clipboard holds the clip this process put there last.
    bool ownsSelection() const { return source_ != nullptr; }

    // Puts mime on the clipboard, serving the MIME types an X11 clipboard serves for it.
    void setMimeData(std::unique_ptr<QMimeData> mime);

    // The MIME types served for mime, in the order offered.
    static QStringList servedTypes(const QMimeData& mime);
    // The bytes served for type.
    static QByteArray servedData(const QMimeData& mime, const QString& type);

    struct Offer;

private:
    static void onDataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void onSelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onFinished(void* data, wl_proxy* device);
    static void onPrimarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void onOfferType(void* data, wl_proxy* offer, const char* type);
    static void onSend(void* data, wl_proxy* source, const char* type, int32_t fd);
    static void onCancelled(void* data, wl_proxy* source);
    // The offer's bytes of type; nothing when the owner does not deliver them in time.
    std::optional<QByteArray> receive(wl_proxy* offer, const QString& type);
    void serve(const QByteArray& data, int fd);

    friend class OfferMimeData;

    WaylandConnection& connection_;
    wl_proxy* device_ = nullptr;
    // Offers announced but not yet made the selection, with their types so far.
    QHash<wl_proxy*, QStringList> pending_;
    std::shared_ptr<Offer> selection_;
    bool started_ = false;
    std::unique_ptr<QMimeData> snapshot_;
    // The clip served while this process owns the selection, and the source serving it.
    wl_proxy* source_ = nullptr;
    std::shared_ptr<QMimeData> served_;
};

class WaylandClipboardReader : public QtClipboardReader {
public:
    explicit WaylandClipboardReader(WaylandClipboard& clipboard);
};

class WaylandClipboardWriter : public ClipboardWriter {
public:
    explicit WaylandClipboardWriter(WaylandClipboard& clipboard) : clipboard_(clipboard) {}
    void setMimeData(std::unique_ptr<QMimeData> mime) override {
        clipboard_.setMimeData(std::move(mime));
    }

private:
    WaylandClipboard& clipboard_;
};

} // namespace scrapwell
