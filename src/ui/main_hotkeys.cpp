// Clip properties, clip hotkeys and the dispatch of hotkey presses.

#include "ui/main.h"

namespace scrapwell {

void TfrmMain::connectHotkeyCommands() {}

} // namespace scrapwell
