#pragma once
// LaunchURL: an address opens in the web pane or with the desktop's handler, as "URLLaunch"
// says. Addresses come from clips, which come from anywhere: only web and mail addresses are
// opened, never local files, scripts or other programs' handlers.

#include "platform/messages.h"
#include "platform/urllauncher.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace scrapwell {

// What LaunchURL needs of the web pane.
class WebPaneHost {
public:
    virtual ~WebPaneHost() = default;
    virtual void navigate(const QUrl& url) = 0;
    // Selects the "Web Browser" tab and runs the tab change.
    virtual void showWebTab() = 0;
};

inline const QString kRefusedAddressMessage =
    QStringLiteral("Only web and mail addresses (http, https, ftp, mailto) are opened. This "
                   "address was not opened:\r\n%1");

// The address as a URL when it is one LaunchURL opens: http, https and ftp with a host, and
// mailto, whose query keeps only to, cc, bcc, subject and body. Text without a scheme
// ("www.example.com") is taken as a web address.
std::optional<QUrl> launchableAddress(const QString& address);

// An http or https address: what the web pane shows itself.
bool isWebPage(const QUrl& url);

class UrlLaunching {
public:
    UrlLaunching(UrlLauncher& launcher, UserMessages& messages)
        : launcher_(launcher), messages_(messages) {}

    // The web pane, null when this build or this desktop has none.
    void setWebPane(WebPaneHost* pane) { pane_ = pane; }
    // "URLLaunch" as loaded: 1 opens addresses in the web pane.
    void setUrlLaunch(int value) { urlLaunch_ = value; }
    bool opensInPane() const { return urlLaunch_ == 1 && pane_; }

    // Opens the address: web pages in the pane when "URLLaunch" says so, everything else with
    // the desktop's programs; showTab false leaves the tab as it is (launch on select). An
    // address of another kind gets a message and nothing opens. False when refused.
    bool LaunchURL(const QString& address, bool showTab = true);
    bool LaunchURL(const QUrl& url, bool showTab = true);

private:
    UrlLauncher& launcher_;
    UserMessages& messages_;
    WebPaneHost* pane_ = nullptr;
    int urlLaunch_ = 0;
};

} // namespace scrapwell
