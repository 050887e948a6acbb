#include "content/showntext.h"

#include "content/rtfreader.h"
#include "content/rtfwriter.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace scrapwell {

QString decodeStoredPlainText(QByteArrayView bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes = bytes.first(nul);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

QString clipShownText(const QByteArray& data) {
    if (isRtf(data)) {
        if (std::string ascii; readAsciiRtfText(data, ascii))
            return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
        if (std::optional<QString> text = readRtfText(data))
            return *std::move(text);
        // Tables and pictures: only the document knows their text.
        QTextDocument doc;
        readRtf(data, doc);
        return doc.toPlainText();
    }
    // The editor takes CR LF, CR and LF as line ends, and its plain text gives '\n' for them,
    // for paragraph and line separators, and a space for a no-break space.
    QString text = decodeStoredPlainText(data);
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto special = [](char16_t c) {
        return c == u'\r' || c == 0x00A0 || c == 0x2028 || c == 0x2029 || c == 0xFDD0 ||
               c == 0xFDD1;
    };
    while (i < n && !special(text[i].unicode()))
        ++i;
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    appendShownText(out, text);
    return out;
}

} // namespace scrapwell
