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

// A mail address keeps only the header fields of a plain message in its query: mail programs
// honour others ("attach", "attachment") that would send the user's files along.
QUrl withMailFieldsOnly(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0 ||
        (!url.hasQuery() && !url.hasFragment()))
        return url;
    static const QStringList kept{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                  QStringLiteral("subject"), QStringLiteral("body")};
    QStringList fields;
    for (const QString& field : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        // The name as a mail program decodes it ("%61ttach" is "attach").
        const QString name =
            QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 0, 0).toUtf8());
        if (kept.contains(name.trimmed().toLower()))
            fields.append(field);
    }
    QUrl clean = url;
    clean.setFragment(QString());
    if (fields.isEmpty())
        clean.setQuery(QString());
    else
        clean.setQuery(fields.join(QLatin1Char('&')));
    return clean;
}

} // namespace

bool isWebPage(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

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
    return withMailFieldsOnly(url);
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
    // The pane shows web pages; mail and file transfer go to the desktop's programs.
    if (opensInPane() && isWebPage(url)) {
        pane_->navigate(url);
        if (showTab)
            pane_->showWebTab();
    } else {
        // An address the desktop cannot open gives no message, as before.
        launcher_.openUrl(withMailFieldsOnly(url));
    }
    return true;
}

} // namespace scrapwell
