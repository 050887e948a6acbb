// The viewer and editor panes: showing the selected clip, editing it, the edit bar.

#include "ui/main.h"

namespace scrapwell {

void TfrmMain::connectViewerCommands() {}

} // namespace scrapwell
