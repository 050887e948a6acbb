#include "internet/smtpsender.h"

#include "internet/smtpmessage.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <curl/curl.h>
#include <functional>

namespace scrapwell {

namespace {

// What the worker learns from libcurl's callbacks, turned into events for the GUI thread.
struct Transfer {
    std::function<void(SmtpEvent, QString)> report;
    std::atomic<bool>* cancelled = nullptr;
    QString lastCommand;
    QString recipient;
    QString lastReply;
    bool greeted = false;
    bool inData = false;
    bool accepted = false;
    curl_off_t total = -1;
    curl_off_t sent = -1;
};

QString commandName(const QString& line) {
    const QString upper = line.trimmed().toUpper();
    for (const char* name : {"RCPT", "MAIL", "DATA", "QUIT", "EHLO", "HELO", "STARTTLS", "AUTH"})
        if (upper.startsWith(QLatin1String(name)))
            return QString::fromLatin1(name);
    return {};
}

void serverReply(Transfer& t, const QString& line) {
    if (line.size() < 3)
        return;
    const int code = line.left(3).toInt();
    // Continuation lines ("250-...") carry the capabilities; the last line settles.
    if (line.size() > 3 && line.at(3) == QLatin1Char('-'))
        return;
    t.lastReply = line.trimmed();
    if (!t.greeted) {
        t.greeted = true;
        t.report(SmtpEvent::Connected, line.mid(4).trimmed());
        return;
    }
    if (t.lastCommand == QLatin1String("RCPT")) {
        t.report(code >= 200 && code < 300 ? SmtpEvent::RecipientAccepted
                                           : SmtpEvent::InvalidAddress,
                 t.recipient);
    } else if (t.lastCommand == QLatin1String("DATA")) {
        if (code == 354) {
            t.inData = true;
            // The size comes with the first transfer report, when libcurl knows it.
            if (t.total <= 0)
                t.report(SmtpEvent::SendingMessage, QStringLiteral("0"));
        } else if (t.inData) {
            t.inData = false;
            if (code >= 200 && code < 300) {
                t.accepted = true;
                t.report(SmtpEvent::MessageAccepted, t.lastReply);
            }
        }
    }
}

int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
        return 0;
    const QString text = QString::fromUtf8(data, qsizetype(size));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (type == CURLINFO_HEADER_IN) {
            serverReply(t, line);
            continue;
        }
        // Only the command's name is kept: an AUTH line carries the credentials.
        const QString name = commandName(line);
        if (name.isEmpty())
            continue;
        t.lastCommand = name;
        if (name == QLatin1String("RCPT")) {
            const qsizetype open = line.indexOf(QLatin1Char('<'));
            const qsizetype close = line.lastIndexOf(QLatin1Char('>'));
            t.recipient = open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : line;
        }
    }
    return 0;
}

int transferCallback(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.cancelled->load())
        return 1;
    if (ultotal > 0 && t.total != ultotal) {
        t.total = ultotal;
        t.report(SmtpEvent::SendingMessage, QString::number(ultotal));
    }
    if (t.total > 0 && ulnow != t.sent) {
        t.sent = ulnow;
        t.report(SmtpEvent::MessageProgress, QString::number(ulnow));
    }
    return 0;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

QByteArray dateHeader() {
    return "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
}

} // namespace

SmtpSender::SmtpSender(QObject* parent) : QObject(parent) {
    static CurlGlobal global;
    qRegisterMetaType<SmtpEvent>("scrapwell::SmtpEvent");
}

SmtpSender::~SmtpSender() {
    cancel();
    join();
}

void SmtpSender::join() {
    if (worker_.joinable())
        worker_.join();
}

bool SmtpSender::send(const SmtpJob& job) {
    if (busy())
        return false;
    join();
    cancelled_ = false;
    finished_ = false;
    worker_ = std::thread([this, job] { run(job); });
    return true;
}

void SmtpSender::cancel() {
    cancelled_ = true;
}

void SmtpSender::post(std::function<void()> f) {
    // Queued to the sender's thread; dropped when the sender is gone.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void SmtpSender::run(SmtpJob job) {
    Transfer t;
    t.cancelled = &cancelled_;
    t.report = [this](SmtpEvent kind, QString detail) {
        post([this, kind, detail] { emit progress(kind, detail); });
    };
    const auto finish = [this](const QString& failure) {
        finished_ = true;
        post([this, failure] {
            if (failure.isEmpty())
                emit done();
            else
                emit error(failure);
        });
    };

    t.report(SmtpEvent::ResolvingAddress, job.host);
    CURL* curl = curl_easy_init();
    if (!curl) {
        finish(QStringLiteral("The mail library could not start"));
        return;
    }
    curl_mime* mime = curl_mime_init(curl);
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    const QByteArray url = job.serverUrl.toUtf8();
    const QByteArray from = '<' + job.from.toUtf8() + '>';
    recipients = curl_slist_append(recipients, ('<' + job.to.toUtf8() + '>').constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    const QByteArray caFile = job.caFile.toUtf8();
    if (!job.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    } else {
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    }
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const QByteArray messageId =
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@scrapwell>";
    for (const QByteArray& header :
         {dateHeader(), "From: " + mailboxHeader(job.from).toUtf8(),
          "To: " + mailboxHeader(job.to).toUtf8(), "Subject: " + job.subject.toUtf8(), messageId})
        headers = curl_slist_append(headers, header.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const QByteArray body = job.body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(mime);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    QString failure;
    if (!job.attachmentPath.isEmpty()) {
        t.report(SmtpEvent::ProcessingAttachment, job.attachmentName);
        curl_mimepart* file = curl_mime_addpart(mime);
        const QByteArray path = job.attachmentPath.toLocal8Bit();
        const QByteArray name = job.attachmentName.toUtf8();
        if (curl_mime_filedata(file, path.constData()) != CURLE_OK)
            failure = QStringLiteral("Cannot read the attachment %1").arg(job.attachmentName);
        curl_mime_filename(file, name.constData());
        curl_mime_type(file, "application/octet-stream");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);

    if (failure.isEmpty()) {
        const CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_ABORTED_BY_CALLBACK)
            failure = QStringLiteral("Sending cancelled");
        else if (code != CURLE_OK) {
            failure = errorText[0] ? QString::fromUtf8(errorText)
                                   : QString::fromUtf8(curl_easy_strerror(code));
            // The server's own words say why (a refused recipient, a full mailbox).
            const int reply = t.lastReply.left(3).toInt();
            if (reply >= 400 && !failure.contains(t.lastReply))
                failure += QStringLiteral(" (") + t.lastReply + QLatin1Char(')');
        } else if (t.greeted) {
            t.report(SmtpEvent::Disconnected, {});
        }
    }
    curl_easy_cleanup(curl);
    curl_mime_free(mime);
    curl_slist_free_all(recipients);
    curl_slist_free_all(headers);
    finish(failure);
}

} // namespace scrapwell
