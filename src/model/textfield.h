#pragma once
// Stored texts: UTF-8 bytes in fixed-width fields and keys. Files made on Windows hold
// Windows-1252 bytes, which readers accept wherever the bytes are not valid UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace scrapwell {

// The longest prefix of at most maxBytes bytes that does not end inside a UTF-8 sequence.
QByteArray cutUtf8(QByteArrayView bytes, qsizetype maxBytes);

// The text as UTF-8, cut to width at a character boundary, padded with spaces to width.
QByteArray fixedWidthField(const QString& text, qsizetype width);

// UTF-8, with each byte that is not part of a valid UTF-8 sequence read as Windows-1252.
QString decodeStoredText(QByteArrayView bytes);

// Decoded field with surrounding spaces and control characters removed.
QString readFixedWidthField(QByteArrayView record, qsizetype offset, qsizetype width);

// Text without surrounding characters up to U+0020 (spaces, NUL padding, line ends).
QString trimStored(const QString& text);

} // namespace scrapwell
