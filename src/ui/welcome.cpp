#include "ui/welcome.h"

#include <QFile>

static void initWelcomeResource() {
    Q_INIT_RESOURCE(ui);
}

namespace scrapwell {

QByteArray welcomeDocument() {
    // The resource lives in a static library: register it before the first use.
    initWelcomeResource();
    QFile file(QStringLiteral(":/scrapwell/welcome.rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace scrapwell
