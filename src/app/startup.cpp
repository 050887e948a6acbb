/*
 * Builds the main window behind the optional splash: the splash's setProgress reaches TfrmMain's
 * start-up through services.splashProgress, and the splash is destroyed once creation returns.
 */
#include "app/startup.h"

#include "app/splash.h"

namespace scrapwell {

std::unique_ptr<TfrmMain> createMainWindow(MainWindowServices services,
                                           const QString& splashPicture) {
    std::unique_ptr<TfrmSplash> splash;
    // Any other value, an empty one included, shows the splash.
    if (services.settings.readString(QStringLiteral("SplashScreen")) != QLatin1String("N")) {
        splash = std::make_unique<TfrmSplash>(splashPicture);
        splash->showNow();
        services.splashProgress = [s = splash.get()](int percentage) {
            s->setProgress(percentage);
        };
    } else {
        services.splashProgress = nullptr;
    }
    auto frmMain = std::make_unique<TfrmMain>(services);
    return frmMain;
}

} // namespace scrapwell
