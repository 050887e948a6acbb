/*
 * Looks for an address in the child texts of the browser's top-level entry, falls back to the
 * title, and then drops a trailing "..".
 */
#include "platform/addressbar.h"

namespace scrapwell {

namespace {

const QString kPrefixes[] = {QStringLiteral("http://"), QStringLiteral("ftp://"),
                             QStringLiteral("https://"), QStringLiteral("file://")};

// The address that text holds, from the first prefix found (in the order above) to the
// end; empty when it holds none.
QString addressIn(const QString& text) {
    for (const QString& prefix : kPrefixes) {
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0)
            return text.mid(at);
    }
    return {};
}

QString cutAtBlank(const QString& address) {
    // The address runs up to, but not including, the first whitespace character.
    for (qsizetype i = 0; i < address.size(); ++i) {
        if (address.at(i).isSpace())
            return address.left(i);
    }
    return address;
}

} // namespace

QString urlFromWindowTexts(const QList<WindowText>& texts, const QString& title,
                           const QString& currentUrl) {
    QString result = currentUrl;
    // An empty title matches no window, so currentUrl comes back as it is.
    if (title.isEmpty())
        return result;
    const bool lastWins = title.contains(QStringLiteral("MyIE2"));
    bool inBrowser = false;
    bool found = false;
    bool browserSeen = false;
    for (const WindowText& entry : texts) {
        if (entry.topLevel) {
            // The next top-level entry ends the browser's children, so only the first entry whose
            // text equals the title is searched.
            if (inBrowser)
                break;
            inBrowser = entry.text == title;
            browserSeen = browserSeen || inBrowser;
            continue;
        }
        if (!inBrowser)
            continue;
        const QString address = addressIn(entry.text);
        if (address.isEmpty())
            continue;
        result = address;
        found = true;
        if (!lastWins)
            break;
    }
    if (!found && browserSeen) {
        const QString address = cutAtBlank(addressIn(title));
        if (!address.isEmpty())
            result = address;
    }
    if (result.size() > 2 && result.endsWith(QStringLiteral("..")))
        result.chop(2);
    return result;
}

} // namespace scrapwell
