#pragma once
// "Send Clip to Email Recipient" without its window: the recipient history "_emails", the
// attachment file, the message, and the status line and progress bar texts of the send.

#include "internet/historyfile.h"
#include "internet/smtpmessage.h"
#include "internet/smtpsender.h"
#include "platform/secretstore.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace scrapwell {

// What is mailed of the selected clip.
struct MailContent {
    bool bitmap = false;
    // The viewer's plain text (text clips).
    QString text;
    // clip.rtf (the viewer's content as RTF) or clip.bmp (the picture).
    QByteArray attachment;
};

struct MailSettings {
    QString email;      // "email": the sender
    QString smtpServer; // "smtpserver": host[:port]
    QString smtpUser;   // "smtpuser": empty sends without logging in
    QString caFile;     // extra trusted CA certificates; empty for the system's
};

inline const QString kConnectingText = QStringLiteral("Connecting to server ... ");
inline const QString kPasswordMissingText =
    QStringLiteral("Error - Enter the password of %1 at the SMTP server.");

// The status line text of an SMTP event; empty when the event leaves it unchanged.
QString smtpStatusText(SmtpEvent kind, const QString& detail);

class ClipMailer : public QObject {
    Q_OBJECT
public:
    // dataDir holds "_emails"; workFolder gets the attachment while it is sent. secrets may
    // be null (no password can be kept).
    ClipMailer(const QString& dataDir, const QString& workFolder, MailSettings settings,
               SecretStore* secrets, QObject* parent = nullptr);
    // Cancels a send in progress; the attachment goes.
    ~ClipMailer() override;

    // The recipient box's list: the history, sorted.
    QStringList recipients() const { return history_.sortedEntries(); }
    // A user name is set and the secret store keeps no password for it.
    bool needsPassword() const;

    // Sends content to recipient. password, when given, is used and kept in the secret store.
    // Input that cannot be sent (a line break in an address, a bad server setting, no
    // password) gives "Error - ..." in the status line and false; nothing is written then.
    // Throws std::runtime_error when the history or the attachment cannot be written.
    bool send(const QString& recipient, const MailContent& content, const QString& password = {});
    // Stops a send in progress.
    void cancel();

    QString statusText() const { return status_; }
    int progressMaximum() const { return progressMax_; }
    int progressPosition() const { return progressPos_; }
    bool sendEnabled() const { return sendEnabled_; }
    bool busy() const { return sender_->busy(); }
    QString attachmentPath() const { return attachment_; }

signals:
    void statusChanged(const QString& text);
    void progressChanged(int maximum, int position);
    void sendEnabledChanged(bool enabled);
    void recipientsChanged();
    // The send ended: done (true) or with an error (false).
    void finished(bool ok);

private:
    void setStatus(const QString& text);
    void setProgress(int maximum, int position);
    void setSendEnabled(bool on);
    void onProgress(SmtpEvent kind, const QString& detail);
    void end(bool ok);
    void removeAttachment();

    HistoryFile history_;
    QString workFolder_;
    MailSettings settings_;
    SecretStore* secrets_;
    std::unique_ptr<SmtpSender> sender_;
    QString status_;
    QString attachment_;
    int progressMax_ = 100;
    int progressPos_ = 0;
    bool sendEnabled_ = true;
};

} // namespace scrapwell
