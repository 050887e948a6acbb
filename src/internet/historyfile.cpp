#include "internet/historyfile.h"

#include "content/privatefile.h"

#include <QFile>
#include <stdexcept>

namespace scrapwell {

QByteArray HistoryFile::text() const {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList HistoryFile::entries() const {
    QStringList out;
    for (const QByteArray& line : text().split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.isEmpty())
            out.append(entry);
    }
    return out;
}

QStringList HistoryFile::sortedEntries() const {
    QStringList out = entries();
    out.sort(Qt::CaseInsensitive);
    return out;
}

void HistoryFile::appendLine(const QString& entry) {
    // A file whose last line has no line end gets one first, so entries never run together.
    const QByteArray existing = text();
    QByteArray line;
    if (!existing.isEmpty() && !existing.endsWith('\n'))
        line += "\r\n";
    line += entry.toUtf8() + "\r\n";
    const QString error = appendPrivateFile(fileName_, line);
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(fileName_, error).toStdString());
}

bool HistoryFile::addVisitedAddress(const QString& address) {
    // Addresses are single lines: anything after a line break is not part of the address.
    if (address.isEmpty() || address.contains(QLatin1Char('\n')) ||
        address.contains(QLatin1Char('\r')))
        return false;
    if (text().contains(address.toUtf8() + "\r\n"))
        return false;
    appendLine(address);
    return true;
}

bool HistoryFile::addRecipient(const QString& recipient) {
    if (recipient.isEmpty() || recipient.contains(QLatin1Char('\n')) ||
        recipient.contains(QLatin1Char('\r')))
        return false;
    if (text().contains(recipient.toUtf8()))
        return false;
    appendLine(recipient);
    return true;
}

} // namespace scrapwell
