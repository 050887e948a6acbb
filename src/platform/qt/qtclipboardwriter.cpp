#include "platform/qt/qtclipboardwriter.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace scrapwell {

namespace {

xcb_connection_t* xcbConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

QtClipboardWriter::~QtClipboardWriter() {
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void QtClipboardWriter::setMimeData(std::unique_ptr<QMimeData> mime) {
    // The clipboard owns the data from here on and serves it while the selection is ours.
    QGuiApplication::clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
}

bool QtClipboardWriter::ownsLentSelection() const {
    // mimeData asks the server who owns the selection: a refused ownership shows here.
    QClipboard* clipboard = QGuiApplication::clipboard();
    return lent_ && clipboard->ownsSelection() &&
           clipboard->mimeData(QClipboard::Selection) == lent_;
}

void QtClipboardWriter::lendPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    xcb_connection_t* c = xcbConnection();
    if (earlier_ || !c || !clipboard->supportsSelection())
        return;
    if (!filtering_) {
        targetsAtom_ = internAtom(c, "TARGETS");
        timestampAtom_ = internAtom(c, "TIMESTAMP");
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }
    const QMimeData* clip = clipboard->mimeData(QClipboard::Clipboard);
    const QString text = clip && clip->hasText() ? clip->text() : QString();
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    earlier_ = selection && selection->hasText() ? selection->text() : QString();

    reads_ = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* mime = new QMimeData;
        mime->setText(text);
        // VTE asks for this type first; Qt serves it only when the data has it by that name.
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
        lent_ = mime;
        clipboard->setMimeData(mime, QClipboard::Selection);
        if (ownsLentSelection())
            return;
        // The server refuses an owner whose time stamp is older than the selection's: once
        // the application has seen the events of that change, its time stamp is new enough.
        QCoreApplication::processEvents();
    }
    lent_ = nullptr;
    earlier_.reset();
}

void QtClipboardWriter::returnPrimarySelection() {
    if (!earlier_)
        return;
    const QString earlier = *earlier_;
    earlier_.reset();
    if (ownsLentSelection()) {
        // A reader may ask for one type after another until it gets text (GTK's list of text
        // types): the selection goes back once the requests have stopped for a moment.
        QEventLoop loop;
        QTimer settled;
        settled.setSingleShot(true);
        settled.setInterval(kSettleMs);
        QObject::connect(&settled, &QTimer::timeout, &loop, &QEventLoop::quit);
        QTimer::singleShot(kReadWaitMs, &loop, &QEventLoop::quit);
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &loop,
                         [&loop](QClipboard::Mode mode) {
                             if (mode == QClipboard::Selection)
                                 loop.quit();
                         });
        if (reads_ > 0)
            settled.start();
        settled_ = &settled;
        loop.exec();
        settled_ = nullptr;
    }
    // A selection another program took since is the user's newer choice.
    if (ownsLentSelection()) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (earlier.isEmpty()) {
            clipboard->clear(QClipboard::Selection);
        } else {
            auto* mime = new QMimeData;
            mime->setText(earlier);
            clipboard->setMimeData(mime, QClipboard::Selection);
        }
    }
    lent_ = nullptr;
}

bool QtClipboardWriter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!lent_ || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST)
        return false;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
    // Asking for the list of types or the time stamp is not reading the text yet.
    if (request->selection != XCB_ATOM_PRIMARY || request->target == targetsAtom_ ||
        request->target == timestampAtom_)
        return false;
    ++reads_;
    // Qt answers the request right after this filter.
    if (settled_)
        settled_->start();
    return false;
}

} // namespace scrapwell
