#pragma once
// The SMTP client: one message with one attachment through libcurl (loaded on the first send),
// sent on a worker thread whose events are queued to the thread that owns the sender (the GUI
// thread).
// STARTTLS is used whenever the server offers it, and required when a user name is given.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace scrapwell {

struct SmtpJob {
    QString serverUrl; // smtp://host:port or smtps://host:port
    QString host;
    QString user;     // empty: no authentication
    QString password; // never logged or shown
    // A CA file trusted besides the system's (a company relay with its own CA); empty for
    // the system's alone.
    QString caFile;
    QString from;
    QString to;
    QString subject;
    QString body;
    QString attachmentPath;
    QString attachmentName;
};

enum class SmtpEvent {
    Connected,
    Disconnected,
    MessageAccepted,
    ProcessingAttachment,
    InvalidAddress,
    RecipientAccepted,
    SendingMessage,
    MessageProgress,
    ResolvingAddress,
};

class SmtpSender : public QObject {
    Q_OBJECT
public:
    explicit SmtpSender(QObject* parent = nullptr);
    // Cancels a send in progress and waits for the worker to end.
    ~SmtpSender() override;

    // Starts sending; false when a send is still running.
    bool send(const SmtpJob& job);
    void cancel();
    bool busy() const { return worker_.joinable() && !finished_; }
    // The mail library opened by later sends (a file name or path for dlopen); tests name a
    // missing or broken one.
    static void setMailLibrary(const QString& name);

signals:
    void progress(scrapwell::SmtpEvent kind, const QString& detail);
    void error(const QString& detail);
    void done();

private:
    void run(SmtpJob job);
    void post(std::function<void()> f);
    void join();

    std::thread worker_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{true};
};

} // namespace scrapwell
