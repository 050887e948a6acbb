#include "platform/qt/qtclipboardwriter.h"

#include <QClipboard>
#include <QGuiApplication>

namespace scrapwell {

void QtClipboardWriter::setMimeData(std::unique_ptr<QMimeData> mime) {
    // The clipboard owns the data from here on and serves it while the selection is ours.
    QGuiApplication::clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
}

} // namespace scrapwell
