#include "platform/wayland/waylandclipboard.h"

#include "platform/clipboardformats.h"
#include "platform/wayland/waylandconnection.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

namespace scrapwell {

namespace {

Q_LOGGING_CATEGORY(lcClipboard, "scrapwell.wayland.clipboard")

const QString kPlainText = QStringLiteral("text/plain");
const QString kUriList = QStringLiteral("text/uri-list");
const QString kQtImage = QStringLiteral("application/x-qt-image");
// The widest pipe an unprivileged process may ask for by default (fs.pipe-max-size).
constexpr int kPipeBytes = 1 << 20;

// The listeners of both data-control protocols, which share their layout (checked in
// waylandconnection.cpp), on untyped proxies.
struct DeviceListener {
    void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, int32_t);
    void (*cancelled)(void*, wl_proxy*);
};
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener));

void addListener(wl_proxy* proxy, const void* listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<void*>(listener)),
                          data);
}

void destroyProxy(wl_proxy* proxy, uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy),
                           WL_MARSHAL_FLAG_DESTROY);
}

// Writes a clip's bytes into a reader's pipe without blocking the GUI thread; gives up on a
// reader that stops reading.
class PipeFeeder : public QObject {
public:
    PipeFeeder(QByteArray data, int fd, QObject* parent)
        : QObject(parent), data_(std::move(data)), fd_(fd), notifier_(fd, QSocketNotifier::Write) {
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
        idle_.setSingleShot(true);
        idle_.setInterval(WaylandClipboard::kWriteTimeoutMs);
        connect(&idle_, &QTimer::timeout, this, [this] { finish(); });
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { feed(); });
        idle_.start();
        // What fits in the pipe goes at once; the rest as the reader takes it.
        feed();
    }
    ~PipeFeeder() override {
        if (fd_ >= 0)
            close(fd_);
    }

private:
    void feed() {
        if (fd_ < 0)
            return;
        while (written_ < data_.size()) {
            const ssize_t n =
                write(fd_, data_.constData() + written_, size_t(data_.size() - written_));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                idle_.start();
                return;
            }
            if (n <= 0)
                break;
            written_ += n;
        }
        finish();
    }
    void finish() {
        notifier_.setEnabled(false);
        idle_.stop();
        close(fd_);
        fd_ = -1;
        deleteLater();
    }

    QByteArray data_;
    qsizetype written_ = 0;
    int fd_;
    QSocketNotifier notifier_;
    QTimer idle_;
};

} // namespace

// An offer of another program's (or of this one's) selection, destroyed with its last user.
struct WaylandClipboard::Offer {
    Offer(wl_proxy* proxy, QStringList types) : proxy(proxy), types(std::move(types)) {}
    ~Offer() { destroyProxy(proxy, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY); }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

    wl_proxy* proxy;
    QStringList types;
};

// The selection as QMimeData: the offered types, each read when asked for.
class OfferMimeData : public QMimeData {
public:
    OfferMimeData(WaylandClipboard& clipboard, std::shared_ptr<WaylandClipboard::Offer> offer)
        : clipboard_(clipboard), offer_(std::move(offer)) {}

    QStringList formats() const override { return offer_->types; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (!offer_->types.contains(type))
            return {};
        return clipboard_.receive(offer_->proxy, type).value_or(QByteArray());
    }

private:
    WaylandClipboard& clipboard_;
    std::shared_ptr<WaylandClipboard::Offer> offer_;
};

WaylandClipboard::WaylandClipboard(WaylandConnection& connection, QObject* parent)
    : ClipboardNotifier(parent), connection_(connection) {
    wl_proxy* manager = connection.dataControlManager();
    if (!manager || !connection.seat())
        return;
    device_ = wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                                     connection.dataControlInterfaces().device,
                                     wl_proxy_get_version(manager), 0, nullptr, connection.seat());
    static const DeviceListener listener = {&onDataOffer, &onSelection, &onFinished,
                                            &onPrimarySelection};
    addListener(device_, &listener, this);
    // The selection found at the start is no change.
    connection.roundtrip();
    started_ = true;
}

WaylandClipboard::~WaylandClipboard() {
    snapshot_.reset();
    selection_.reset();
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        destroyProxy(it.key(), ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
    if (source_)
        destroyProxy(source_, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
    if (device_)
        destroyProxy(device_, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    connection_.flush();
}

void WaylandClipboard::onDataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandClipboard*>(data);
    static const OfferListener listener = {&onOfferType};
    addListener(offer, &listener, self);
    self->pending_.insert(offer, {});
}

void WaylandClipboard::onOfferType(void* data, wl_proxy* offer, const char* type) {
    auto* self = static_cast<WaylandClipboard*>(data);
    const auto it = self->pending_.find(offer);
    if (it != self->pending_.end() && it->size() < 1000)
        it->append(QString::fromUtf8(type));
}

void WaylandClipboard::onSelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandClipboard*>(data);
    self->selection_.reset();
    if (offer)
        self->selection_ = std::make_shared<Offer>(offer, self->pending_.take(offer));
    // Announced from the event loop, not from inside the compositor's events: the capture may
    // read, type or open a dialog, which reads the connection again.
    if (self->started_)
        QMetaObject::invokeMethod(self, &ClipboardNotifier::clipboardChanged, Qt::QueuedConnection);
}

void WaylandClipboard::onPrimarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandClipboard*>(data);
    if (offer && self->pending_.remove(offer))
        destroyProxy(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
}

void WaylandClipboard::onFinished(void* data, wl_proxy* device) {
    auto* self = static_cast<WaylandClipboard*>(data);
    qCWarning(lcClipboard) << "The compositor ended clipboard control; copies are no longer seen";
    destroyProxy(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
    self->device_ = nullptr;
}

const QMimeData* WaylandClipboard::snapshot() {
    snapshot_.reset();
    if (served_ && source_)
        return served_.get();
    if (!selection_)
        return nullptr;
    snapshot_ = std::make_unique<OfferMimeData>(*this, selection_);
    return snapshot_.get();
}

std::optional<QByteArray> WaylandClipboard::receive(wl_proxy* offer, const QString& type) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr,
                           wl_proxy_get_version(offer), 0, type.toUtf8().constData(), fds[1]);
    close(fds[1]);
    connection_.flush();
    // A wider pipe lets the owner hand over a large clip in few steps.
    fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
    // A stalled owner costs at most the time-out between two pieces of its data.
    QByteArray data;
    qsizetype used = 0;
    bool complete = false;
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, kReadTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // Read straight into the result, which grows as the data comes.
        if (data.size() - used < kPipeBytes)
            data.resize(used + kPipeBytes);
        const ssize_t n = read(fds[0], data.data() + used, size_t(data.size() - used));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        used += n;
        if (used > kMaxClipboardFormatBytes)
            break;
    }
    data.truncate(used);
    // A small clip keeps no room made for a large one.
    data.squeeze();
    close(fds[0]);
    if (!complete) {
        qCInfo(lcClipboard) << "The clipboard's owner did not deliver" << type;
        return std::nullopt;
    }
    return data;
}

void WaylandClipboard::setMimeData(std::unique_ptr<QMimeData> mime) {
    wl_proxy* manager = connection_.dataControlManager();
    if (!device_ || !manager || !mime)
        return;
    wl_proxy* source = wl_proxy_marshal_flags(
        manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
        connection_.dataControlInterfaces().source, wl_proxy_get_version(manager), 0, nullptr);
    static const SourceListener listener = {&onSend, &onCancelled};
    addListener(source, &listener, this);
    for (const QString& type : servedTypes(*mime))
        wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr,
                               wl_proxy_get_version(source), 0, type.toUtf8().constData());
    wl_proxy_marshal_flags(device_, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                           wl_proxy_get_version(device_), 0, source);
    if (source_)
        destroyProxy(source_, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
    source_ = source;
    served_ = std::shared_ptr<QMimeData>(mime.release());
    connection_.flush();
}

void WaylandClipboard::onSend(void* data, wl_proxy* source, const char* type, int32_t fd) {
    auto* self = static_cast<WaylandClipboard*>(data);
    if (source != self->source_ || !self->served_) {
        close(fd);
        return;
    }
    self->serve(servedData(*self->served_, QString::fromUtf8(type)), fd);
}

void WaylandClipboard::serve(const QByteArray& data, int fd) {
    new PipeFeeder(data, fd, this);
}

void WaylandClipboard::onCancelled(void* data, wl_proxy* source) {
    auto* self = static_cast<WaylandClipboard*>(data);
    if (source == self->source_) {
        self->source_ = nullptr;
        self->served_.reset();
    }
    destroyProxy(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
}

QStringList WaylandClipboard::servedTypes(const QMimeData& mime) {
    QStringList types;
    const auto add = [&types](const QString& type) {
        if (!types.contains(type))
            types.append(type);
    };
    for (const QString& format : mime.formats()) {
        if (format == kQtImage) {
            // Qt offers a picture in every format it can write, PNG first.
            add(QStringLiteral("image/png"));
            for (const QByteArray& image : QImageWriter::supportedImageFormats())
                add(QLatin1String("image/") + QString::fromLatin1(image.toLower()));
            continue;
        }
        add(format);
        // X11 programs ask for text by the old selection targets, GTK by the charset type.
        if (format == kPlainText) {
            add(QStringLiteral("text/plain;charset=utf-8"));
            add(QStringLiteral("UTF8_STRING"));
            add(QStringLiteral("STRING"));
            add(QStringLiteral("TEXT"));
        } else if (format == kUriList) {
            add(QStringLiteral("text/x-moz-url"));
            add(kPlainText);
        }
    }
    return types;
}

QByteArray WaylandClipboard::servedData(const QMimeData& mime, const QString& type) {
    const QStringList own = mime.formats();
    if (own.contains(type) && type != kQtImage)
        return mime.data(type);
    if (mime.hasUrls() && (type == kPlainText || type == QLatin1String("text/x-moz-url"))) {
        QStringList lines;
        for (const QUrl& url : mime.urls())
            lines.append(QString::fromLatin1(url.toEncoded()));
        const QString text = lines.join(QLatin1Char('\n'));
        if (type == kPlainText)
            return text.toUtf8();
        // Mozilla's type is UTF-16.
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    if (type == QLatin1String("STRING"))
        return mime.text().toLatin1();
    if (mime.hasText() && (type.startsWith(kPlainText) || type == QLatin1String("UTF8_STRING") ||
                           type == QLatin1String("TEXT")))
        return mime.text().toUtf8();
    if (mime.hasImage() && type.startsWith(QLatin1String("image/"))) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, type.mid(6).toLatin1());
        if (!writer.write(image))
            return {};
        return bytes;
    }
    return {};
}

WaylandClipboardReader::WaylandClipboardReader(WaylandClipboard& clipboard)
    : QtClipboardReader([&clipboard] { return clipboard.snapshot(); },
                        [&clipboard] { return clipboard.ownsSelection(); }) {}

} // namespace scrapwell
