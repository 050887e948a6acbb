#include "platform/qt/qturllauncher.h"

#include <QDesktopServices>

namespace scrapwell {

bool QtUrlLauncher::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace scrapwell
