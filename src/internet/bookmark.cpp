#include "internet/bookmark.h"

namespace scrapwell {

QString bookmarkCommandCaption() {
    return QStringLiteral("Post to &") + kBookmarkServiceName;
}

QString bookmarkMissingUserMessage() {
    return QStringLiteral("You need to enter your ") + kBookmarkServiceName +
           QStringLiteral(" username in Settings \r\nbefore you can post to ") +
           kBookmarkServiceName + QStringLiteral(".  Select Tools/Options and then Internet.");
}

QUrl bookmarkPostAddress(const QString& url, const QString& title, const QString& notes) {
    const auto value = [](const QString& text) { return QUrl::toPercentEncoding(text); };
    const QByteArray address = kBookmarkAddAddress.toUtf8() + "?url=" + value(url) +
                               "&title=" + value(title) + "&description=" + value(notes);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

} // namespace scrapwell
