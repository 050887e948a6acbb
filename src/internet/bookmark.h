#pragma once
// Posting a clip's page to the bookmarking service: the service's add-bookmark address with
// the page address, the title and the notes filled in, opened like any address.

#include <QString>
#include <QUrl>

namespace scrapwell {

inline const QString kBookmarkServiceName = QStringLiteral("Pinboard");
// Takes url, title and description (the notes) for the account signed in.
inline const QString kBookmarkAddAddress = QStringLiteral("https://pinboard.in/add");

// "Post to &Pinboard"
QString bookmarkCommandCaption();
// The message for an empty "delicious" setting.
QString bookmarkMissingUserMessage();

// Each value is percent-encoded, so "&", "#", "?" and line breaks stay inside their value.
QUrl bookmarkPostAddress(const QString& url, const QString& title, const QString& notes);

} // namespace scrapwell
