#pragma once
// Read-only files shipped with Scrapwell (the splash picture, the help): beside the executable
// in a build tree, in <prefix>/share/scrapwell once installed.

#include <QString>
#include <QStringList>

namespace scrapwell {

// The folders looked in, in order, for an executable in executableDir.
QStringList applicationFileDirs(const QString& executableDir);

// The first of those folders that holds name; the path beside the executable when none does,
// so that a message can name where it was expected.
QString findApplicationFile(const QString& name, const QString& executableDir);

// The same for the running executable.
QString findApplicationFile(const QString& name);

} // namespace scrapwell
