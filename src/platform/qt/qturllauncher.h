#pragma once
// The desktop's handler for an address (xdg-open through QDesktopServices).

#include "platform/urllauncher.h"

namespace scrapwell {

class QtUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace scrapwell
