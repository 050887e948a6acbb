#pragma once
// The e-mail of a clip: settings checks, server address, message texts.

#include <QString>
#include <optional>

namespace scrapwell {

inline const QString kEmailSubject = QStringLiteral("Scrapwell Clip");
inline const QString kEmailImageBody = QStringLiteral("Scrapwell Image Clip Attached ... ");
inline const QString kEmailSettingsMissingMessage =
    QStringLiteral("You need to set your email address and SMTP server in Settings \r\nbefore "
                   "you can send email.  Select Tools/Options and then Internet.");
inline const QString kTextAttachmentName = QStringLiteral("clip.rtf");
inline const QString kImageAttachmentName = QStringLiteral("clip.bmp");
inline const QString kLineBreakInAddress =
    QStringLiteral("An e-mail address cannot hold a line break: %1");
// The user name at the SMTP server; its password lives in the desktop's secret store.
inline const QString kSmtpUserSetting = QStringLiteral("smtpuser");

// "host", "host:port" or "[v6address]:port"; port 25 when none is given.
struct SmtpServerAddress {
    QString host;
    int port = 25;
    // Port 465 speaks TLS from the start; every other port may upgrade with STARTTLS.
    bool implicitTls() const { return port == 465; }
    QString url() const;
};
std::optional<SmtpServerAddress> parseSmtpServer(const QString& setting);

// The body as sent: the clip's text (or the image text), then the footer with the product's
// address; line ends CR LF.
QString emailBody(const QString& clipText, bool bitmapClip);

// "a@b.c" <a@b.c>: the address as its own display name, quoted.
QString mailboxHeader(const QString& address);

// Header fields may not hold CR or LF (a second header or recipient would ride along).
bool isOneLine(const QString& text);

} // namespace scrapwell
