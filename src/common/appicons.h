#pragma once
// Scrapwell's own pictures: the application icon (window, tray, desktop entry) and the icons
// of commands, taken from the user's icon theme with small ones of our own for desktops
// without a theme.

#include <QIcon>
#include <QString>

namespace scrapwell {

// The application icon as a resource, for code that wants the file rather than a QIcon.
inline const QString kApplicationIconResource = QStringLiteral(":/scrapwell/icons/scrapwell.svg");

QIcon applicationIcon();

// The icon of a command by its freedesktop name ("edit-copy", "document-print", ...): the
// theme's when the theme has it, else ours of the same name; null when neither exists.
QIcon commandIcon(const QString& name);

// Whether Scrapwell ships a fallback for the name.
bool hasFallbackIcon(const QString& name);

} // namespace scrapwell
