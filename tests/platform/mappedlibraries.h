#pragma once
// The shared libraries mapped into a process: what a start or a first use has loaded.

#include <QFile>
#include <QStringList>

namespace scrapwell::test {

// The files mapped into process pid (0: this one) whose name holds any of parts.
inline QStringList mappedLibraries(const QStringList& parts, qint64 pid = 0) {
    QFile maps(pid ? QStringLiteral("/proc/%1/maps").arg(pid) : QStringLiteral("/proc/self/maps"));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return {maps.fileName() + QStringLiteral(" unreadable")};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString file = QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        const QString name = file.section(QLatin1Char('/'), -1);
        for (const QString& part : parts)
            if (name.contains(part) && !found.contains(file))
                found << file;
    }
    return found;
}

// The browser engine and the OpenGL driver behind it (Qt's GUI library itself brings only the
// small dispatchers, libGLX and libOpenGL).
inline const QStringList kBrowserLibraries = {
    QStringLiteral("WebEngine"), QStringLiteral("Qt6OpenGL"),
    QStringLiteral("mesa"),      QStringLiteral("_dri"),
    QStringLiteral("LLVM"),      QStringLiteral("scrapwell_webengine")};

} // namespace scrapwell::test
