#pragma once
// The text of a stored text-like clip as the clip editor shows it (its plain text), worked out
// without loading the clip into an editor: searching every clip must not build a document
// for each.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace scrapwell {

// Stored plain text: UTF-8, or Windows-1252 when the bytes are not valid UTF-8, up to the
// first NUL.
QString decodeStoredPlainText(QByteArrayView bytes);

// What QTextEdit::toPlainText gives after the clip's data is loaded as the viewer loads it:
// RTF read as a document, anything else as plain text (lines ended by '\n').
QString clipShownText(const QByteArray& data);

} // namespace scrapwell
