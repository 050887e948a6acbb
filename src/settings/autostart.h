#pragma once
// "Start Scrapwell when I log in": an XDG autostart entry in the user's configuration folder.

#include <QString>

namespace scrapwell {

inline const QString kAutostartFileName = QStringLiteral("scrapwell.desktop");
inline const QString kAutostartFailedMessage =
    QStringLiteral("The log-in start entry %1 could not be written.");

// $XDG_CONFIG_HOME/autostart/scrapwell.desktop (~/.config/autostart when the variable is not
// set).
QString autostartFile();
// The entry exists.
bool startsAtLogin();
// The desktop entry that starts executable.
QString autostartEntry(const QString& executable);
// Writes the entry (on) or removes it (off); false when that failed.
bool setStartAtLogin(bool on, const QString& executable);

} // namespace scrapwell
