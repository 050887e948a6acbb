// The Paste Picker hotkey and the picker at the caret.

#include "ui/main.h"

namespace scrapwell {

void TfrmMain::connectPastePickerCommands() {}

} // namespace scrapwell
