#include "platform/processinfo.h"

#include <QFile>
#include <QFileInfo>

namespace scrapwell {

namespace {

// Beyond the largest pid_max Linux allows.
constexpr qint64 kMaxPid = 1 << 22;

QByteArray readSmallFile(const QString& path, qint64 limit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit);
}

QString lastPathPart(QString path) {
    path = path.trimmed();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

} // namespace

QString executableNameOfProcess(qint64 pid, const QString& procRoot) {
    if (pid <= 0 || pid > kMaxPid)
        return {};
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);

    QString target = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
    // A replaced executable (an update while the program runs) still names the program.
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    QString name = lastPathPart(target);
    if (!name.isEmpty())
        return name;

    // The link is unreadable for processes of other users: the command line is not.
    QByteArray cmdline = readSmallFile(dir + QStringLiteral("/cmdline"), 4096);
    const qsizetype nul = cmdline.indexOf('\0');
    if (nul >= 0)
        cmdline.truncate(nul);
    name = lastPathPart(QString::fromUtf8(cmdline));
    if (!name.isEmpty())
        return name;

    // The command name is a name, not a path: kernel threads have slashes in theirs.
    return QString::fromUtf8(readSmallFile(dir + QStringLiteral("/comm"), 64)).trimmed();
}

} // namespace scrapwell
