#pragma once
// Where this program's modules (libraries it loads on first use) lie.

#include <QString>
#include <QStringList>

namespace scrapwell {

// A program of the build tree takes the module built with it in buildDir, never an installed
// one; an installed program looks in <libdir>/scrapwell relative to its executable.
QStringList moduleDirs(const QString& buildDir);

} // namespace scrapwell
