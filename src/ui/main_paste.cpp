// Clips back onto the clipboard, the Copy and Paste commands and Magic Paste.

#include "ui/main.h"

namespace scrapwell {

void TfrmMain::connectPasteCommands() {}

} // namespace scrapwell
