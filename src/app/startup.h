#pragma once
// The main window's creation behind the optional splash.

#include "ui/main.h"

#include <memory>

namespace scrapwell {

// Creates TfrmMain (which runs its start-up) while the splash shows the progress, unless the
// setting "SplashScreen" is exactly "N". The splash is gone when this returns.
std::unique_ptr<TfrmMain> createMainWindow(MainWindowServices services,
                                           const QString& splashPicture);

} // namespace scrapwell
