#pragma once
// Typing the paste keys into the window in front: Ctrl+V, or Shift+Insert for a terminal,
// whose Shift+Insert pastes the primary selection; that selection holds the clipboard's text
// meanwhile, so the terminal gets what the user chose and not the last mouse selection.

#include "platform/clipboardwriter.h"
#include "platform/desktopinput.h"

#include <QByteArray>
#include <QString>

namespace scrapwell {

// Types prefix, then pasteKeysFor(windowClass). writer may be null: no selection is lent.
void typePasteKeys(DesktopInput& input, ClipboardWriter* writer, const QString& windowClass,
                   const QByteArray& prefix = {});

} // namespace scrapwell
