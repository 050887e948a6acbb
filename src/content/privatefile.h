#pragma once
// Files that hold clip data outside the stores: created owner-only, never written through a
// link planted in their place.

#include <QByteArray>
#include <QString>

namespace scrapwell {

// Writes content to a new file at path (mode 0600), replacing an earlier file of that name.
// An empty string on success, else the reason; nothing is left behind on failure.
QString writePrivateFile(const QString& path, const QByteArray& content);

// Appends content to the file at path, creating it with mode 0600 when missing. An empty string
// on success, else the reason.
QString appendPrivateFile(const QString& path, const QByteArray& content);

} // namespace scrapwell
