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
        if (std::optional<QString> text = readRtfText(data))
            return *std::move(text);
        // Tables and pictures: only the document knows their text.
        QTextDocument doc;
        readRtf(data, doc);
        return doc.toPlainText();
    }
    // The editor takes CR LF, CR and LF as line ends, and its plain text gives '\n' for them,
    // for paragraph and line separators, and a space for a no-break space.
    const QString text = decodeStoredPlainText(data);
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
            out.append(u'\n');
            break;
        case 0x2028:
        case 0x2029:
        case 0xFDD0:
        case 0xFDD1:
            out.append(u'\n');
            break;
        case 0x00A0:
            out.append(u' ');
            break;
        default:
            out.append(QChar(c));
        }
    }
    return out;
}

} // namespace scrapwell
