#pragma once
// Opens a web address or a local file in the user's browser without waiting for it.

#include <QUrl>

namespace scrapwell {

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when no program could be started for the address.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace scrapwell
