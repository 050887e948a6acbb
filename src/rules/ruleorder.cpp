#include "model/textfield.h"
#include "rules/rules.h"

#include <QFile>
#include <QSaveFile>

namespace scrapwell {

namespace {

// Far more than any list of rule names; a larger file is damaged and read only this far.
constexpr qint64 kMaxRuleOrderBytes = 1 << 20;

} // namespace

QString ruleOrderPath(const QString& dataDir) {
    return dataDir + QStringLiteral("/ruleseq.dat");
}

QStringList readRuleOrder(const QString& dataDir) {
    QStringList names;
    QFile file(ruleOrderPath(dataDir));
    if (!file.open(QIODevice::ReadOnly))
        return names;
    const QByteArray bytes = file.read(kMaxRuleOrderBytes);
    const bool cut = !file.atEnd();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end == bytes.size() && cut)
            break; // the last line may be cut short
        const QByteArrayView line(bytes.constData() + start, end - start);
        if (!line.isEmpty() && !line.contains('\0'))
            names.append(decodeStoredText(line));
        start = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() &&
            bytes[start] == '\n')
            ++start;
    }
    return names;
}

bool writeRuleOrder(const QString& dataDir, const QStringList& names) {
    QByteArray bytes;
    for (const QString& name : names) {
        if (name.isEmpty() || name.contains(QChar('\r')) || name.contains(QChar('\n')) ||
            name.contains(QChar('\0')))
            return false;
        bytes += name.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(ruleOrderPath(dataDir));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace scrapwell
