#pragma once
// What the capture reads out of clipboard texts: clip names, the source of an "HTML Format"
// block, a web address at the start of copied text, and the address in a browser's answer.
// Everything here takes untrusted clipboard bytes.

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace scrapwell {

inline constexpr int kClipNameLength = 200;

// The first limit characters of text, each control or format character (line breaks, TAB,
// bidirectional overrides, zero-width marks, lone surrogates) replaced by a space; nothing is
// trimmed. Characters, not UTF-16 units: a pair is never cut in half.
QString MakeClipName(const QString& text, int limit = kClipNameLength);

// "Image 640 x 480".
QString bitmapClipName(int width, int height);

struct HtmlFormatSource {
    QString html;               // the HTML from StartHTML on, trimmed; empty without StartHTML
    std::optional<QString> url; // the SourceURL line, only when it ends with a line break
};

// Reads the header of an "HTML Format" block. The block counts up to its first NUL. The nine
// characters after "StartHTML:" give the offset by their digits (ten-digit offsets lose their
// last digit, as every reader of this header does); the HTML is taken from the byte before that
// offset and decoded as UTF-8.
HtmlFormatSource readHtmlFormat(QByteArrayView block);

// The web address a clip name starts with ("http://", "mailto:", "https://", "ftp://", exact
// case, at the first character) up to its first space; empty when it starts otherwise.
QString urlFromText(const QString& name);

// A browser's window-info answer: the text between the first double quote and the next one,
// looked for within 255 characters; empty without a closing quote.
QString browserUrlFromReply(const QString& reply);

} // namespace scrapwell
