#include "common/appfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace scrapwell {

QStringList applicationFileDirs(const QString& executableDir) {
    // SCRAPWELL_DATA_FROM_BIN: the data folder relative to the installed executables' folder.
    return {QDir::cleanPath(executableDir),
            QDir::cleanPath(executableDir + QLatin1Char('/') +
                            QStringLiteral(SCRAPWELL_DATA_FROM_BIN))};
}

QString findApplicationFile(const QString& name, const QString& executableDir) {
    const QStringList dirs = applicationFileDirs(executableDir);
    for (const QString& dir : dirs) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return dirs.front() + QLatin1Char('/') + name;
}

QString findApplicationFile(const QString& name) {
    return findApplicationFile(name, QCoreApplication::applicationDirPath());
}

} // namespace scrapwell
