#pragma once
// Notes (NoteData store): plain text whose lines are separated and ended by CR LF.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace scrapwell {

// Every line (split at CR LF, CR or LF) followed by CR LF, as UTF-8. A final line break adds no
// empty line; an empty text gives no bytes.
QByteArray encodeNote(const QString& text);
// Lines joined by "\n", without the final line end; bytes that are not UTF-8 read as
// Windows-1252.
QString decodeNote(QByteArrayView bytes);

} // namespace scrapwell
