#pragma once
// The address histories of the data directory: "_history" (web pane addresses) and "_emails"
// (e-mail recipients). Plain text, one entry a line in the order of first use, lines ending in
// CR LF; they only grow until the options dialog deletes them.

#include "settings/historyfilenames.h"

#include <QString>
#include <QStringList>

namespace scrapwell {

class HistoryFile {
public:
    explicit HistoryFile(QString fileName) : fileName_(std::move(fileName)) {}

    QString fileName() const { return fileName_; }
    // The entries in file order; empty when there is no file.
    QStringList entries() const;
    // The entries sorted without regard to case, as the drop-down lists show them.
    QStringList sortedEntries() const;

    // A visited address is added when the address followed by CR LF is not yet in the file.
    // True when a line was added. Throws std::runtime_error when the file cannot be written.
    bool addVisitedAddress(const QString& address);
    // A recipient is added when its text occurs nowhere in the file (a plain substring test,
    // so a part of an earlier recipient adds nothing). True when a line was added.
    bool addRecipient(const QString& recipient);

private:
    QByteArray text() const;
    void appendLine(const QString& entry);

    QString fileName_;
};

} // namespace scrapwell
