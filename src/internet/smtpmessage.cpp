#include "internet/smtpmessage.h"

#include "internet/productlinks.h"

namespace scrapwell {

QString SmtpServerAddress::url() const {
    const QString scheme = implicitTls() ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QStringLiteral("://") + shownHost + QLatin1Char(':') + QString::number(port);
}

std::optional<SmtpServerAddress> parseSmtpServer(const QString& setting) {
    const QString text = setting.trimmed();
    if (text.isEmpty() || !isOneLine(text) || text.contains(QLatin1Char(' ')) ||
        text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('@')))
        return std::nullopt;
    SmtpServerAddress address;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        address.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return std::nullopt;
            portText = rest.mid(1);
        }
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && text.indexOf(QLatin1Char(':')) == colon) {
            address.host = text.left(colon);
            portText = text.mid(colon + 1);
        } else {
            // No port, or a bare IPv6 address.
            address.host = text;
        }
    }
    if (address.host.isEmpty())
        return std::nullopt;
    if (!portText.isNull()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        address.port = port;
    }
    return address;
}

QString emailBody(const QString& clipText, bool bitmapClip) {
    QString body = bitmapClip ? kEmailImageBody : clipText;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    body.replace(QChar::LineSeparator, QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return body +
           QStringLiteral("\r\n\r\nA clipping sent directly from Scrapwell - THE clipboard "
                          "extender and web enabled information manager. Available from ") +
           kProductAddress + QStringLiteral("\r\n\r\n");
}

QString mailboxHeader(const QString& address) {
    QString quoted = address;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QStringLiteral("\" <") + address + QLatin1Char('>');
}

bool isOneLine(const QString& text) {
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

} // namespace scrapwell
