#pragma once
// Records the addresses it is asked to open; answers as told.

#include "platform/urllauncher.h"

#include <QList>

namespace scrapwell {

class FakeUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override {
        opened_.append(url);
        return succeeds;
    }
    const QList<QUrl>& opened() const { return opened_; }
    bool succeeds = true;

private:
    QList<QUrl> opened_;
};

} // namespace scrapwell
