// Clip properties, clip hotkeys and the dispatch of hotkey presses.

#include "ui/main.h"

namespace scrapwell {

void TfrmMain::RegisterClipHotKeys() {
    // Nothing to read before the stores are open (a failed start).
    if (!stores_)
        return;
    ClipHotKeys.registerAll(stores_->HotKeys, Atoms, desktop().hotkeys);
}

void TfrmMain::UnregisterClipHotKeys() {
    ClipHotKeys.unregisterAll(desktop().hotkeys);
}

void TfrmMain::connectHotkeyCommands() {}

} // namespace scrapwell
