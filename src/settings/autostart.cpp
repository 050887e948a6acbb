#include "settings/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace scrapwell {

namespace {

// A path as one argument of the Exec key: quoted when it holds anything but plain
// characters, with the characters the quoting reserves escaped, then the backslashes
// doubled for the string value of the entry.
QString execArgument(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = !path.isEmpty();
    for (QChar c : path)
        if (reserved.contains(c))
            plain = false;
    if (plain)
        return path;
    QString quoted;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

} // namespace

QString autostartFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + kAutostartFileName;
}

bool startsAtLogin() {
    return QFileInfo(autostartFile()).isFile();
}

QString autostartEntry(const QString& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Scrapwell\n"
                          "Comment=Clipboard extender\n"
                          "Exec=%1\n"
                          "Icon=scrapwell\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executable));
}

bool setStartAtLogin(bool on, const QString& executable) {
    const QString file = autostartFile();
    if (!on)
        return !QFileInfo::exists(file) || QFile::remove(file);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(autostartEntry(executable).toUtf8());
    return out.commit();
}

} // namespace scrapwell
