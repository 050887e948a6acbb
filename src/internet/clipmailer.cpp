#include "internet/clipmailer.h"

#include "content/privatefile.h"

#include <QFile>
#include <stdexcept>

namespace scrapwell {

QString smtpStatusText(SmtpEvent kind, const QString& detail) {
    switch (kind) {
    case SmtpEvent::Connected:
        return QStringLiteral("Connected - ") + detail;
    case SmtpEvent::Disconnected:
        return QStringLiteral("Disconnected");
    case SmtpEvent::MessageAccepted:
        return QStringLiteral("Message Accepted");
    case SmtpEvent::ProcessingAttachment:
        return QStringLiteral("Processing Attachment : ") + detail;
    case SmtpEvent::InvalidAddress:
        return QStringLiteral("Invalid Address : ") + detail;
    case SmtpEvent::RecipientAccepted:
        return QStringLiteral("RCPT To - ") + detail;
    case SmtpEvent::SendingMessage:
        return QStringLiteral("Sending Message");
    case SmtpEvent::ResolvingAddress:
        return QStringLiteral("Resolving Address - ") + detail;
    case SmtpEvent::MessageProgress:
        break;
    }
    return {};
}

ClipMailer::ClipMailer(const QString& dataDir, const QString& workFolder, MailSettings settings,
                       SecretStore* secrets, QObject* parent)
    : QObject(parent), history_(dataDir + QLatin1Char('/') + kEmailHistoryFileName),
      workFolder_(workFolder), settings_(std::move(settings)), secrets_(secrets),
      sender_(std::make_unique<SmtpSender>()) {
    connect(sender_.get(), &SmtpSender::progress, this, &ClipMailer::onProgress);
    connect(sender_.get(), &SmtpSender::done, this, [this] { end(true); });
    connect(sender_.get(), &SmtpSender::error, this, [this](const QString& detail) {
        setStatus(QStringLiteral("Error - ") + detail);
        end(false);
    });
}

ClipMailer::~ClipMailer() {
    // The sender waits for its worker, which may still read the attachment: it ends before the
    // file goes.
    sender_.reset();
    removeAttachment();
}

bool ClipMailer::needsPassword() const {
    if (settings_.smtpUser.isEmpty())
        return false;
    return !secrets_ || !secrets_->password(settings_.smtpServer, settings_.smtpUser);
}

bool ClipMailer::send(const QString& recipientText, const MailContent& content,
                      const QString& password) {
    const QString recipient = recipientText.trimmed();
    if (sender_->busy())
        return false;
    for (const QString& address : {recipientText, settings_.email}) {
        if (!isOneLine(address)) {
            setStatus(QStringLiteral("Error - ") + kLineBreakInAddress.arg(address.simplified()));
            return false;
        }
    }
    if (recipient.isEmpty()) {
        setStatus(QStringLiteral("Error - Enter the recipient's address."));
        return false;
    }
    const std::optional<SmtpServerAddress> server = parseSmtpServer(settings_.smtpServer);
    if (!server) {
        setStatus(QStringLiteral("Error - The SMTP server \"%1\" is not a host name with an "
                                 "optional :port.")
                      .arg(settings_.smtpServer.simplified()));
        return false;
    }
    SmtpJob job;
    if (!settings_.smtpUser.isEmpty()) {
        std::optional<QString> kept =
            secrets_ ? secrets_->password(settings_.smtpServer, settings_.smtpUser) : std::nullopt;
        if (!password.isEmpty()) {
            kept = password;
            QString error;
            // A password the store cannot keep still serves this send.
            if (secrets_)
                secrets_->storePassword(settings_.smtpServer, settings_.smtpUser, password, &error);
        }
        if (!kept) {
            setStatus(kPasswordMissingText.arg(settings_.smtpUser));
            return false;
        }
        job.user = settings_.smtpUser;
        job.password = *kept;
    }

    if (history_.addRecipient(recipient))
        emit recipientsChanged();
    setProgress(100, 0);
    setSendEnabled(false);

    const QString name = content.bitmap ? kImageAttachmentName : kTextAttachmentName;
    attachment_ = workFolder_ + QLatin1Char('/') + name;
    const QString error = writePrivateFile(attachment_, content.attachment);
    if (!error.isEmpty()) {
        attachment_.clear();
        setSendEnabled(true);
        throw std::runtime_error(
            QStringLiteral("Cannot write the attachment %1: %2").arg(name, error).toStdString());
    }

    job.serverUrl = server->url();
    job.host = server->host;
    job.caFile = settings_.caFile;
    job.from = settings_.email;
    job.to = recipient;
    job.subject = kEmailSubject;
    job.body = emailBody(content.text, content.bitmap);
    job.attachmentPath = attachment_;
    job.attachmentName = name;
    setStatus(kConnectingText);
    sender_->send(job);
    return true;
}

void ClipMailer::cancel() {
    sender_->cancel();
}

void ClipMailer::onProgress(SmtpEvent kind, const QString& detail) {
    if (kind == SmtpEvent::SendingMessage)
        setProgress(detail.toInt(), 0);
    else if (kind == SmtpEvent::MessageProgress)
        setProgress(progressMax_, detail.toInt());
    const QString text = smtpStatusText(kind, detail);
    if (!text.isEmpty())
        setStatus(text);
}

void ClipMailer::end(bool ok) {
    setSendEnabled(true);
    setProgress(progressMax_, 0);
    removeAttachment();
    emit finished(ok);
}

void ClipMailer::removeAttachment() {
    // Both names go, whichever this send wrote: a crash of an earlier run may have left one.
    for (const QString& name : {kTextAttachmentName, kImageAttachmentName})
        QFile::remove(workFolder_ + QLatin1Char('/') + name);
    attachment_.clear();
}

void ClipMailer::setStatus(const QString& text) {
    status_ = text;
    emit statusChanged(text);
}

void ClipMailer::setProgress(int maximum, int position) {
    progressMax_ = maximum;
    progressPos_ = position;
    emit progressChanged(maximum, position);
}

void ClipMailer::setSendEnabled(bool on) {
    sendEnabled_ = on;
    emit sendEnabledChanged(on);
}

} // namespace scrapwell
