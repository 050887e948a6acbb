#pragma once
// Writes a QTextDocument as RTF the way a rich-text editor saves it. Deterministic: the same
// document always gives the same bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>

class QTextDocument;

namespace scrapwell {

// Lengths in QTextDocument are pixels at 96 dpi; RTF measures in twips (1/1440 inch).
inline constexpr int kTwipsPerPixel = 15;

QByteArray writeRtf(const QTextDocument& doc);
// The document as a paste gets it: a last empty paragraph, which only ends the final line of
// the text, is left out, so the rich text has as many paragraphs as the plain text has lines.
QByteArray writeClipboardRtf(const QTextDocument& doc);

// The bytes writeRtf gives for a document holding only text in one font, size and colour
// (lines ended by LF; U+2028 a line break inside a paragraph), without building the document.
// family must not be empty and color must be valid.
QByteArray writePlainTextRtf(QStringView text, const QString& family, qreal pointSize,
                             const QColor& color);

// The characters at which a text cursor's insertText starts a new paragraph.
constexpr bool endsParagraph(char16_t c) {
    return c == u'\n' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// The Windows-1252 byte of a UTF-16 code unit, or -1 when the code page has none.
int toWindows1252(char16_t c);
// Bytes of code page 1252 as text; the five unassigned bytes map to the C1 controls.
QString fromWindows1252(QByteArrayView bytes);

} // namespace scrapwell
