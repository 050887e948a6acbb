/*
 * Text helpers the capture runs on clipboard data: clip names with control and format characters
 * blanked, the HTML and SourceURL of an "HTML Format" header, a web address at the start of a
 * name, and the quoted address in a browser's reply. None keeps state, and each returns empty or
 * nothing where its marker is missing.
 */
#include "capture/capturetext.h"

#include <QByteArray>
#include <QStringView>

namespace scrapwell {

namespace {

// Ordinary spaces stay; a surrogate only reaches this test unpaired, since pairs are judged by
// their full code point.
bool replacedInName(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Blanks and control characters at both ends, as the header's readers trim.
QByteArrayView trimControls(QByteArrayView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    // Every byte up to 0x20 counts, so space, TAB, CR and LF all go.
    while (begin < end && static_cast<unsigned char>(s[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(s[end - 1]) <= ' ')
        --end;
    return s.sliced(begin, end - begin);
}

} // namespace

QString MakeClipName(const QString& text, int limit) {
    QString name;
    name.reserve(std::min<qsizetype>(text.size(), qsizetype(limit) * 2));
    int taken = 0;
    // taken counts characters, once per pass whether one unit or a pair was consumed: limit 2 over
    // "a😀b" gives "a😀", three UTF-16 units.
    for (qsizetype i = 0; i < text.size() && taken < limit; ++taken) {
        const QChar c = text.at(i);
        // A high surrogate without a low one after it, or a lone low one, falls to the single-unit
        // path below and becomes a space.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (replacedInName(code)) {
                name.append(QLatin1Char(' '));
            } else {
                name.append(c);
                name.append(text.at(i + 1));
            }
            i += 2;
            continue;
        }
        name.append(replacedInName(c.unicode()) ? QChar(QLatin1Char(' ')) : c);
        ++i;
    }
    return name;
}

QString bitmapClipName(int width, int height) {
    return QStringLiteral("Image %1 x %2").arg(width).arg(height);
}

HtmlFormatSource readHtmlFormat(QByteArrayView block) {
    HtmlFormatSource result;
    const qsizetype nul = block.indexOf('\0');
    const QByteArrayView s = nul >= 0 ? block.first(nul) : block;

    const qsizetype start = s.indexOf("StartHTML");
    if (start >= 0) {
        // The nine characters after "StartHTML" and its separator.
        const qsizetype first = std::min(s.size(), start + 10);
        const QByteArrayView digits = s.sliced(first, std::min<qsizetype>(9, s.size() - first));
        qint64 offset = 0;
        // Non-digits are skipped, not ended on: "StartHTML:105\r\nEndH" reads "105\r\nEndH" and
        // gives offset 105, so the HTML starts at byte 104.
        for (char c : digits)
            if (c >= '0' && c <= '9')
                offset = offset * 10 + (c - '0');
        // From the byte before the offset (the header's last line break, which the trim drops);
        // offset 0 gives the whole block.
        const qint64 from = offset > 0 ? offset - 1 : 0;
        // An offset past the block's end gives no HTML at all.
        if (from < s.size())
            result.html = QString::fromUtf8(trimControls(s.sliced(qsizetype(from))));
    }

    static constexpr QByteArrayView kSourceUrl("SourceURL:");
    // The first "SourceURL:" anywhere in the block is taken, wherever it stands.
    const qsizetype source = s.indexOf(kSourceUrl);
    if (source >= 0) {
        const QByteArrayView rest = s.sliced(source + kSourceUrl.size());
        // A line ends at CR or LF: blocks written with bare LF line breaks must not give an
        // address that runs on into the HTML.
        qsizetype lineEnd = -1;
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (rest[i] == '\r' || rest[i] == '\n') {
                lineEnd = i;
                break;
            }
        // Without a line break url stays unset, so the caller keeps the address it already had; an
        // empty line gives a set but empty url.
        if (lineEnd >= 0)
            result.url = QString::fromUtf8(trimControls(rest.first(lineEnd)));
    }
    return result;
}

QString urlFromText(const QString& name) {
    static const QLatin1StringView kPrefixes[] = {
        QLatin1StringView("http://"), QLatin1StringView("mailto:"), QLatin1StringView("https://"),
        QLatin1StringView("ftp://")};
    for (QLatin1StringView prefix : kPrefixes)
        if (name.startsWith(prefix, Qt::CaseSensitive)) {
            const qsizetype space = name.indexOf(QLatin1Char(' '));
            return space < 0 ? name : name.left(space);
        }
    return {};
}

QString browserUrlFromReply(const QString& reply) {
    const qsizetype open = reply.indexOf(QLatin1Char('"'));
    if (open < 0)
        return {};
    const QStringView after = QStringView(reply).sliced(open + 1);
    const qsizetype close = after.first(std::min<qsizetype>(255, after.size())).indexOf(u'"');
    return close < 0 ? QString() : after.first(close).toString();
}

} // namespace scrapwell
