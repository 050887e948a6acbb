// The screen captures.

#include "ui/screencapture.h"

#include "platform/clipboardwriter.h"
#include "ui/main.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>

namespace scrapwell {

ScreenCaptureCommands::ScreenCaptureCommands(TfrmMain& w) : QObject(&w), w_(w) {}

bool ScreenCaptureCommands::CaptureScreenRect(const QRect& rect) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ClipboardWriter* writer = w_.desktop().clipboardWriter;
    if (!screen || !writer || rect.isEmpty())
        return false;
    // Window 0 is the whole desktop.
    const QImage picture =
        screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
    if (picture.isNull())
        return false;
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(picture);
    // The capture reads this process's own clipboard data as it stands, not as the X server
    // would convert it for another program: the picture goes in a format it reads.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    mime->setData(QStringLiteral("image/png"), png);
    // This process owns the clipboard then; the capture takes this one write all the same.
    if (CapturePipeline* capture = w_.capture())
        capture->admitOwnWrite();
    writer->setMimeData(std::move(mime));
    return true;
}

void ScreenCaptureCommands::CaptureScreenClick() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        CaptureScreenRect(screen->geometry());
}

} // namespace scrapwell
