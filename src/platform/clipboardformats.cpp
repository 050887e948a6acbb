#include "platform/clipboardformats.h"

#include <QStringDecoder>
#include <QUrl>

namespace scrapwell {

bool isPseudoTarget(const QString& format) {
    static const QStringList kPseudo = {
        QStringLiteral("TARGETS"),         QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),       QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),          QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"), QStringLiteral("INCR")};
    return kPseudo.contains(format);
}

QStringList dataFormats(const QStringList& formats) {
    QStringList result;
    for (const QString& format : formats) {
        if (!format.isEmpty() && !isPseudoTarget(format))
            result.append(format);
    }
    return result;
}

QString decodeClipboardText(const QByteArray& data) {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    if (data.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (data.size() >= 2 && (data[0] == 0) != (data[1] == 0)) {
        // UTF-16 without a mark: the text starts with an ASCII character, so one of its first
        // two bytes is NUL, which UTF-8 text never has there.
        encoding = data[1] == 0 ? QStringConverter::Utf16LE : QStringConverter::Utf16BE;
    }
    QByteArrayView bytes = QByteArrayView(data).sliced(skip);
    if (encoding != QStringConverter::Utf8) {
        // Up to the first NUL character, whole units only.
        qsizetype end = bytes.size() & ~qsizetype(1);
        for (qsizetype i = 0; i + 1 < end; i += 2) {
            if (bytes[i] == 0 && bytes[i + 1] == 0) {
                end = i;
                break;
            }
        }
        bytes = bytes.first(end);
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

QString decodeSourceUrl(const QByteArray& data) {
    // Four bytes per character at most: more than that cannot be an address we keep.
    const QString text =
        decodeClipboardText(data.left(std::min(data.size(), kMaxSourceUrlLength * 4 + 4)));
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') &&
           text.at(end) != QLatin1Char('\n'))
        ++end;
    QString url;
    for (QChar c : QStringView(text).first(end)) {
        if (c.unicode() >= 32 && c.unicode() != 127)
            url.append(c);
    }
    url = url.trimmed();
    if (url.size() > kMaxSourceUrlLength)
        return {};
    return url;
}

namespace {

QByteArray offset(qsizetype value, int digits) {
    return QByteArray::number(value).rightJustified(digits, '0');
}

} // namespace

QByteArray buildHtmlFormat(const QString& html, const QString& sourceUrl) {
    QString cleanHtml = html;
    cleanHtml.remove(QChar(0));
    QString url = sourceUrl;
    url.remove(QChar(0));
    url.remove(QLatin1Char('\r'));
    url.remove(QLatin1Char('\n'));

    static const QByteArray kStartMarker = "<!--StartFragment-->";
    static const QByteArray kEndMarker = "<!--EndFragment-->";
    QByteArray document = cleanHtml.toUtf8();
    qsizetype fragmentStart = -1;
    qsizetype fragmentEnd = -1;
    const qsizetype startMarker = document.indexOf(kStartMarker);
    const qsizetype endMarker =
        startMarker >= 0 ? document.indexOf(kEndMarker, startMarker + kStartMarker.size()) : -1;
    if (endMarker >= 0) {
        fragmentStart = startMarker + kStartMarker.size();
        fragmentEnd = endMarker;
    } else {
        const QByteArray lower = document.toLower();
        const qsizetype body = lower.indexOf("<body");
        const qsizetype bodyOpenEnd = body >= 0 ? lower.indexOf('>', body) : -1;
        if (bodyOpenEnd >= 0) {
            fragmentStart = bodyOpenEnd + 1;
            const qsizetype bodyClose = lower.lastIndexOf("</body");
            fragmentEnd = bodyClose >= fragmentStart ? bodyClose : document.size();
        }
    }
    if (fragmentStart < 0) {
        const QByteArray before = "<html><body>\r\n" + kStartMarker;
        fragmentStart = before.size();
        fragmentEnd = fragmentStart + document.size();
        document = before + document + kEndMarker + "\r\n</body>\r\n</html>";
    }

    // The header's length does not depend on the offsets: every one has a fixed width.
    const QByteArray sourceLine =
        url.isEmpty() ? QByteArray() : "SourceURL:" + url.toUtf8() + "\r\n";
    auto header = [&](qsizetype startHtml) {
        return "Version:0.9\r\nStartHTML:" + offset(startHtml, 9) +
               "\r\nEndHTML:" + offset(startHtml + document.size(), 10) +
               "\r\nStartFragment:" + offset(startHtml + fragmentStart, 10) +
               "\r\nEndFragment:" + offset(startHtml + fragmentEnd, 10) + "\r\n" + sourceLine;
    };
    const qsizetype startHtml = header(0).size();
    return header(startHtml) + document;
}

namespace {

QStringList localFilesFromLines(const QList<QByteArray>& lines) {
    QStringList files;
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url(QString::fromUtf8(line), QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive))
            continue;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive))
            continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
            continue;
        files.append(path);
    }
    return files;
}

QList<QByteArray> splitLines(const QByteArray& data) {
    QByteArray text = data;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    text.replace('\r', '\n');
    return text.split('\n');
}

} // namespace

QStringList localFilesFromUriList(const QByteArray& data) {
    return localFilesFromLines(splitLines(data));
}

QStringList localFilesFromGnomeCopiedFiles(const QByteArray& data) {
    QList<QByteArray> lines = splitLines(data);
    if (!lines.isEmpty()) {
        const QByteArray action = lines.first().trimmed();
        if (action == "copy" || action == "cut")
            lines.removeFirst();
    }
    return localFilesFromLines(lines);
}

bool isPasswordManagerSecret(const QByteArray& data) {
    QByteArray value = data.left(64);
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    return value.trimmed() == "secret";
}

} // namespace scrapwell
