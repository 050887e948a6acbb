#include "common/appicons.h"

#include <QFile>

namespace scrapwell {

namespace {

QString fallbackPath(const QString& name) {
    return QStringLiteral(":/scrapwell/actions/") + name + QStringLiteral(".svg");
}

} // namespace

QIcon applicationIcon() {
    return QIcon(kApplicationIconResource);
}

bool hasFallbackIcon(const QString& name) {
    return !name.isEmpty() && QFile::exists(fallbackPath(name));
}

QIcon commandIcon(const QString& name) {
    if (name.isEmpty())
        return {};
    return QIcon::fromTheme(name, hasFallbackIcon(name) ? QIcon(fallbackPath(name)) : QIcon());
}

} // namespace scrapwell
