#include "internet/urllaunching.h"

#include <QStringList>

namespace scrapwell {

namespace {

bool launchable(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    static const QStringList web{QStringLiteral("http"), QStringLiteral("https"),
                                 QStringLiteral("ftp")};
    return web.contains(scheme) && !url.host().isEmpty();
}

} // namespace

std::optional<QUrl> launchableAddress(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty() || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    // Only text with no scheme at all is read as a web address; "file:", "javascript:" and
    // the like keep their scheme and are refused.
    if (url.isValid() && url.scheme().isEmpty() && !text.startsWith(QLatin1Char('/')))
        url = QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!launchable(url))
        return std::nullopt;
    return url;
}

bool UrlLaunching::LaunchURL(const QString& address, bool showTab) {
    const std::optional<QUrl> url = launchableAddress(address);
    if (!url) {
        messages_.showMessage(kRefusedAddressMessage.arg(address), MessageIcon::Warning);
        return false;
    }
    return LaunchURL(*url, showTab);
}

bool UrlLaunching::LaunchURL(const QUrl& url, bool showTab) {
    if (!launchable(url)) {
        messages_.showMessage(kRefusedAddressMessage.arg(url.toString()), MessageIcon::Warning);
        return false;
    }
    // The pane shows pages; mail goes to the desktop's mail program.
    if (opensInPane() && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0) {
        pane_->navigate(url);
        if (showTab)
            pane_->showWebTab();
    } else {
        // An address the desktop cannot open gives no message, as before.
        launcher_.openUrl(url);
    }
    return true;
}

} // namespace scrapwell
