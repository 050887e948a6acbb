#include "platform/moduledirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace scrapwell {

QStringList moduleDirs(const QString& buildDir) {
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString tree = QFileInfo(QStringLiteral(SCRAPWELL_BUILD_TREE)).canonicalFilePath();
    if (!tree.isEmpty() && (exeDir == tree || exeDir.startsWith(tree + QLatin1Char('/'))))
        return {buildDir};
    return {QDir::cleanPath(exeDir + QLatin1Char('/') + QStringLiteral(SCRAPWELL_MODULE_FROM_BIN))};
}

} // namespace scrapwell
