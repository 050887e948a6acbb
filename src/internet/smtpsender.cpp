#include "internet/smtpsender.h"

#include "internet/smtpmessage.h"
#include "platform/sharedlibrary.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QUuid>
#include <curl/curl.h>
#include <functional>
#include <mutex>
#include <set>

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

// libcurl is opened on the first send, not linked: with the TLS, Kerberos and LDAP libraries
// it brings, its loading and set-up would cost every start for a feature used now and then.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_mime_init) mime_init;
    decltype(&curl_mime_addpart) mime_addpart;
    decltype(&curl_mime_data) mime_data;
    decltype(&curl_mime_type) mime_type;
    decltype(&curl_mime_encoder) mime_encoder;
    decltype(&curl_mime_filedata) mime_filedata;
    decltype(&curl_mime_filename) mime_filename;
    decltype(&curl_mime_free) mime_free;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The ABI's name of libcurl, which has kept its version 4 since 2006; tests name others.
QString gMailLibrary = QStringLiteral("libcurl.so.4");

// The library, loaded and set up once; null with the reason in problem when it cannot be.
const CurlLibrary* curlLibrary(QString* problem) {
    const auto* lib = loadSharedLibrary<CurlLibrary>(
        gMailLibrary, QStringLiteral("The mail library"),
        [](CurlLibrary& l, auto find) {
            find(l.global_init, "curl_global_init");
            find(l.easy_init, "curl_easy_init");
            find(l.easy_setopt, "curl_easy_setopt");
            find(l.easy_perform, "curl_easy_perform");
            find(l.easy_strerror, "curl_easy_strerror");
            find(l.easy_cleanup, "curl_easy_cleanup");
            find(l.mime_init, "curl_mime_init");
            find(l.mime_addpart, "curl_mime_addpart");
            find(l.mime_data, "curl_mime_data");
            find(l.mime_type, "curl_mime_type");
            find(l.mime_encoder, "curl_mime_encoder");
            find(l.mime_filedata, "curl_mime_filedata");
            find(l.mime_filename, "curl_mime_filename");
            find(l.mime_free, "curl_mime_free");
            find(l.slist_append, "curl_slist_append");
            find(l.slist_free_all, "curl_slist_free_all");
        },
        problem);
    if (!lib)
        return nullptr;
    static std::mutex mutex;
    static std::set<const CurlLibrary*> started;
    const std::lock_guard lock(mutex);
    if (!started.contains(lib)) {
        if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            *problem = QStringLiteral("The mail library could not start");
            return nullptr;
        }
        started.insert(lib);
    }
    return lib;
}

QByteArray dateHeader() {
    return "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1();
}

} // namespace

SmtpSender::SmtpSender(QObject* parent) : QObject(parent) {
    qRegisterMetaType<SmtpEvent>("scrapwell::SmtpEvent");
}

void SmtpSender::setMailLibrary(const QString& name) {
    gMailLibrary = name;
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

    QString problem;
    const CurlLibrary* lib = curlLibrary(&problem);
    if (!lib) {
        finish(problem);
        return;
    }
    t.report(SmtpEvent::ResolvingAddress, job.host);
    CURL* curl = lib->easy_init();
    if (!curl) {
        finish(QStringLiteral("The mail library could not start"));
        return;
    }
    curl_mime* mime = lib->mime_init(curl);
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    const QByteArray url = job.serverUrl.toUtf8();
    const QByteArray from = '<' + job.from.toUtf8() + '>';
    recipients = lib->slist_append(recipients, ('<' + job.to.toUtf8() + '>').constData());
    lib->easy_setopt(curl, CURLOPT_URL, url.constData());
    lib->easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    lib->easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    lib->easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    const QByteArray caFile = job.caFile.toUtf8();
    if (!job.user.isEmpty()) {
        lib->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        lib->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        lib->easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    } else {
        lib->easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    }
    if (!caFile.isEmpty())
        lib->easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    lib->easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugCallback);
    lib->easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    lib->easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferCallback);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const QByteArray messageId =
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@scrapwell>";
    for (const QByteArray& header :
         {dateHeader(), "From: " + mailboxHeader(job.from).toUtf8(),
          "To: " + mailboxHeader(job.to).toUtf8(), "Subject: " + job.subject.toUtf8(), messageId})
        headers = lib->slist_append(headers, header.constData());
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const QByteArray body = job.body.toUtf8();
    curl_mimepart* text = lib->mime_addpart(mime);
    lib->mime_data(text, body.constData(), size_t(body.size()));
    lib->mime_type(text, "text/plain; charset=utf-8");
    lib->mime_encoder(text, "quoted-printable");
    QString failure;
    if (!job.attachmentPath.isEmpty()) {
        t.report(SmtpEvent::ProcessingAttachment, job.attachmentName);
        curl_mimepart* file = lib->mime_addpart(mime);
        const QByteArray path = job.attachmentPath.toLocal8Bit();
        const QByteArray name = job.attachmentName.toUtf8();
        if (lib->mime_filedata(file, path.constData()) != CURLE_OK)
            failure = QStringLiteral("Cannot read the attachment %1").arg(job.attachmentName);
        lib->mime_filename(file, name.constData());
        lib->mime_type(file, "application/octet-stream");
        lib->mime_encoder(file, "base64");
    }
    lib->easy_setopt(curl, CURLOPT_MIMEPOST, mime);

    if (failure.isEmpty()) {
        const CURLcode code = lib->easy_perform(curl);
        if (code == CURLE_ABORTED_BY_CALLBACK)
            failure = QStringLiteral("Sending cancelled");
        else if (code != CURLE_OK) {
            failure = errorText[0] ? QString::fromUtf8(errorText)
                                   : QString::fromUtf8(lib->easy_strerror(code));
            // The server's own words say why (a refused recipient, a full mailbox).
            const int reply = t.lastReply.left(3).toInt();
            if (reply >= 400 && !failure.contains(t.lastReply))
                failure += QStringLiteral(" (") + t.lastReply + QLatin1Char(')');
        } else if (t.greeted) {
            t.report(SmtpEvent::Disconnected, {});
        }
    }
    lib->easy_cleanup(curl);
    lib->mime_free(mime);
    lib->slist_free_all(recipients);
    lib->slist_free_all(headers);
    finish(failure);
}

} // namespace scrapwell
