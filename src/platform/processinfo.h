#pragma once
// What /proc tells about a process.

#include <QString>

namespace scrapwell {

// The file name of the executable of process pid ("firefox-esr"): from the link
// procRoot/PID/exe, else the first word of its command line, else its command name; empty
// when the process does not exist or tells nothing.
QString executableNameOfProcess(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace scrapwell
