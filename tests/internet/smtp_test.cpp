// Sending a clip by e-mail against a real SMTP server (aiosmtpd) on loopback, started by each
// test on a free port: plain, STARTTLS with a certificate the test makes, AUTH, refusals.
#include "accessiblenames.h"
#include "content/bmp.h"
#include "internet/clipmailer.h"
#include "internet/widgets/smtp.h"
#include "platform/fake/fakesecretstore.h"
#include "scriptedmessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

// aiosmtpd on 127.0.0.1, writing each accepted message as JSON into a folder of its own.
class SmtpServer {
public:
    // Closing the write channel ends the server's standard input, and the process then gets 5 s to
    // exit on its own. If it is still running after that it is killed and given 2 s more, so the
    // helper does not outlive the test that started it.
    ~SmtpServer() {
        // Nothing to stop when start failed or was never called.
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    // Starts the server script with the output folder as its first argument and any options after
    // it. The server is expected to print a line "PORT n" once it listens. Returns false if the
    // process does not start, if that line never arrives, or if the port is not a positive number.
    bool start(const QStringList& options) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(SCRAPWELL_SMTP_SERVER), out_.path()} + options);
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray line;
        // Output can arrive in pieces, so chunks are collected until a newline appears or 15 s
        // pass with no new output.
        while (!line.contains('\n') && process_.waitForReadyRead(15000))
            line += process_.readAllStandardOutput();
        // Any other first line, or a timeout with nothing read, fails the test and shows both
        // stdout and stderr so the cause is visible.
        if (!line.startsWith("PORT ")) {
            ADD_FAILURE() << "SMTP server did not start: " << line.constData()
                          << process_.readAllStandardError().constData();
            return false;
        }
        // mid(5) skips the five characters of "PORT ", so "PORT 40123\n" gives 40123. toInt yields
        // 0 for anything unparsable, and the check below turns that into a failed start.
        port_ = line.mid(5).trimmed().toInt();
        return port_ > 0;
    }

    // The host:port form is what the mailer takes as its server setting, and also the key under
    // which the secret store keeps the password.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // Reads every message*.json file sorted by name. The tests compare the i-th file with the i-th
    // send, which relies on the server's file names sorting in the order the messages arrived. An
    // unreadable file is skipped; malformed JSON gives an empty object.
    QList<QJsonObject> messages() const {
        QList<QJsonObject> out;
        const QDir dir(out_.path());
        for (const QString& name :
             dir.entryList({QStringLiteral("message*.json")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out.append(QJsonDocument::fromJson(f.readAll()).object());
        }
        return out;
    }

private:
    // Removed with its contents when the server object goes, together with the messages it holds.
    QTemporaryDir out_;
    QProcess process_;
    int port_ = 0;
};

// A self-signed certificate for localhost and 127.0.0.1.
struct Certificate {
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    bool make() {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()});
        // The 60 s limit leaves time for generating the 2048-bit RSA key.
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
};

class SmtpTest : public ::testing::Test {
protected:
    // Every mailer shares the fixture's data and work folders, the fixed sender and the fake
    // secret store. Each statusChanged text is appended to statuses, so tests can check the whole
    // sequence of status messages and not only the last one.
    std::unique_ptr<ClipMailer> mailer(const QString& server, const QString& user = {},
                                       const QString& caFile = {}) {
        auto m = std::make_unique<ClipMailer>(
            data.path(), work.path(),
            MailSettings{QStringLiteral("sender@example.org"), server, user, caFile}, &secrets);
        QObject::connect(m.get(), &ClipMailer::statusChanged,
                         [this](const QString& text) { statuses.append(text); });
        return m;
    }

    // Sends and waits for the end; true when the send was done without error.
    bool sendAndWait(ClipMailer& m, const QString& to, const MailContent& content,
                     const QString& password = {}) {
        // The spy is made before send so that a finished signal emitted early is still caught.
        QSignalSpy finished(&m, &ClipMailer::finished);
        // A false return means the send was refused before it started, for example over a missing
        // password or a bad address; no finished signal is awaited then.
        if (!m.send(to, content, password))
            return false;
        // Sending stays disabled for as long as a send is running.
        EXPECT_FALSE(m.sendEnabled());
        if (!finished.wait(30000)) {
            ADD_FAILURE() << "the send did not end";
            return false;
        }
        // The first emission's first argument is the success flag.
        return finished.first().first().toBool();
    }

    // The work folder holds the attachment written for a send; an empty folder means it was
    // removed afterwards.
    bool attachmentsRemain() const { return !QDir(work.path()).entryList(QDir::Files).isEmpty(); }

    // A text clip: the flag is false (the bitmap case sets it true), the text has \n line breaks
    // and non-ASCII letters, and the RTF bytes are expected to arrive as the clip.rtf attachment.
    static MailContent textClip() {
        return {false, QStringLiteral("First line\nSecond line, \u00e9t\u00e9"),
                QByteArray("{\\rtf1\\ansi First line\\par Second line}")};
    }

    QTemporaryDir data;
    QTemporaryDir work;
    FakeSecretStore secrets;
    QStringList statuses;
};

TEST_F(SmtpTest, TextAndBitmapClipsArriveWithSubjectBodyFooterAndAttachment) {
    SmtpServer server;
    ASSERT_TRUE(server.start({}));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const MailContent bitmap{true, {}, writeBmp(picture)};
    // Each case pairs a clip with the attachment name and the body start the server should
    // receive. For text, the \n breaks must arrive as \r\n; a bitmap gets a fixed body line.
    struct Case {
        MailContent content;
        const char* attachment;
        QString body;
    } cases[] = {
        {textClip(), "clip.rtf", QStringLiteral("First line\r\nSecond line, \u00e9t\u00e9")},
        {bitmap, "clip.bmp", QStringLiteral("Scrapwell Image Clip Attached ... ")},
    };
    // One mailer serves both sends, so the recipient history checked at the end shows that a
    // repeated address is kept once.
    auto m = mailer(server.address());
    for (const Case& c : cases) {
        // Cleared for each case so that the status checks see only that send's messages.
        statuses.clear();
        ASSERT_TRUE(sendAndWait(*m, QStringLiteral("anna@example.org"), c.content))
            << m->statusText().toStdString();
        EXPECT_TRUE(m->sendEnabled());
        EXPECT_EQ(m->progressPosition(), 0);
        EXPECT_FALSE(attachmentsRemain());
        for (const char* expected :
             {"Connecting to server ... ", "Resolving Address - 127.0.0.1",
              "RCPT To - anna@example.org", "Sending Message", "Message Accepted", "Disconnected"})
            EXPECT_TRUE(statuses.contains(QString::fromUtf8(expected)))
                << expected << " in " << statuses.join(QStringLiteral(" | ")).toStdString();
        // Exactly one "Connected - " line per send, whatever text follows it.
        EXPECT_TRUE(statuses.filter(QStringLiteral("Connected - ")).size() == 1);
        EXPECT_EQ(m->statusText(), QStringLiteral("Disconnected"));
    }
    // Read after both sends; got[i] is compared with cases[i].
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject& msg = got[i];
        EXPECT_EQ(msg[QStringLiteral("subject")].toString(), QStringLiteral("Scrapwell Clip"));
        EXPECT_EQ(msg[QStringLiteral("mail_from")].toString(),
                  QStringLiteral("sender@example.org"));
        EXPECT_EQ(msg[QStringLiteral("rcpt_tos")].toArray(),
                  QJsonArray{QStringLiteral("anna@example.org")});
        // The To header repeats the address as a quoted display name.
        EXPECT_EQ(msg[QStringLiteral("to")].toString(),
                  QStringLiteral("\"anna@example.org\" <anna@example.org>"));
        EXPECT_FALSE(msg[QStringLiteral("date")].toString().isEmpty());
        const QString body = msg[QStringLiteral("body")].toString();
        EXPECT_TRUE(body.startsWith(cases[i].body)) << body.toStdString();
        // The footer follows the body after a blank line, with CRLF line ends throughout.
        EXPECT_TRUE(body.contains(QStringLiteral(
            "\r\n\r\nA clipping sent directly from Scrapwell - THE clipboard extender and web "
            "enabled information manager. Available from https://scrapwell.org/\r\n")))
            << body.toStdString();
        const QJsonArray attachments = msg[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(attachments.size(), 1);
        const QJsonObject a = attachments[0].toObject();
        EXPECT_EQ(a[QStringLiteral("filename")].toString(), QString::fromUtf8(cases[i].attachment));
        EXPECT_EQ(a[QStringLiteral("content_type")].toString(),
                  QStringLiteral("application/octet-stream"));
        // After base64 decoding, the attachment must equal the clip's bytes exactly.
        EXPECT_EQ(QByteArray::fromBase64(a[QStringLiteral("data")].toString().toLatin1()),
                  cases[i].content.attachment);
        // The plain server offers no STARTTLS, so the session stays unencrypted.
        EXPECT_FALSE(msg[QStringLiteral("tls")].toBool());
    }
    // One history line for the two sends.
    EXPECT_EQ(m->recipients(), QStringList{QStringLiteral("anna@example.org")});
}

TEST_F(SmtpTest, StartTlsIsUsedWhenOffered) {
    Certificate certificate;
    ASSERT_TRUE(certificate.make());
    SmtpServer server;
    // --require-tls makes the server refuse mail before STARTTLS, so a delivered message proves
    // the upgrade happened. The test's own certificate is passed as the CA file so that
    // verification succeeds.
    ASSERT_TRUE(server.start({QStringLiteral("--tls"), certificate.cert(), certificate.key(),
                              QStringLiteral("--require-tls")}));
    auto m = mailer(server.address(), {}, certificate.cert());
    ASSERT_TRUE(sendAndWait(*m, QStringLiteral("anna@example.org"), textClip()))
        << m->statusText().toStdString();
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0][QStringLiteral("tls")].toBool());
}

TEST_F(SmtpTest, AnUntrustedCertificateStopsTheSend) {
    Certificate certificate;
    ASSERT_TRUE(certificate.make());
    SmtpServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--tls"), certificate.cert(), certificate.key()}));
    // No CA file is given, so the self-signed certificate is not trusted and the handshake fails
    // before any mail is sent.
    auto m = mailer(server.address());
    EXPECT_FALSE(sendAndWait(*m, QStringLiteral("anna@example.org"), textClip()));
    EXPECT_TRUE(m->statusText().startsWith(QStringLiteral("Error - ")))
        << m->statusText().toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
    // The attachment is removed on failure as well.
    EXPECT_FALSE(attachmentsRemain());
}

TEST_F(SmtpTest, LoginWithThePasswordFromTheSecretStore) {
    Certificate certificate;
    ASSERT_TRUE(certificate.make());
    SmtpServer server;
    // The server demands TLS and a login as anna with exactly this password.
    ASSERT_TRUE(server.start({QStringLiteral("--tls"), certificate.cert(), certificate.key(),
                              QStringLiteral("--auth"), QStringLiteral("anna"),
                              QStringLiteral("s3cret pass")}));
    auto m = mailer(server.address(), QStringLiteral("anna"), certificate.cert());
    // No password kept yet: the dialog has to ask, and nothing is sent without one.
    EXPECT_TRUE(m->needsPassword());
    // Without a password the send is refused at once, so plain send is called here instead of
    // sendAndWait. The status names the user.
    EXPECT_FALSE(m->send(QStringLiteral("bo@example.org"), textClip()));
    EXPECT_EQ(m->statusText(), kPasswordMissingText.arg(QStringLiteral("anna")));
    EXPECT_FALSE(attachmentsRemain());

    // The password typed is used and kept for the next send.
    ASSERT_TRUE(sendAndWait(*m, QStringLiteral("bo@example.org"), textClip(),
                            QStringLiteral("s3cret pass")))
        << m->statusText().toStdString();
    EXPECT_FALSE(m->needsPassword());
    // No password is passed this time; the send can succeed only because the first send stored the
    // password in secrets.
    ASSERT_TRUE(sendAndWait(*m, QStringLiteral("bo@example.org"), textClip()));
    const QList<QJsonObject> got = server.messages();
    ASSERT_EQ(got.size(), 2);
    // got[1] comes from the second send, so this shows the stored password was used to log in.
    EXPECT_EQ(got[1][QStringLiteral("login")].toString(), QStringLiteral("anna"));
    EXPECT_TRUE(got[1][QStringLiteral("tls")].toBool());
    // The password never reaches the status line.
    EXPECT_TRUE(statuses.filter(QStringLiteral("s3cret")).isEmpty());
}

TEST_F(SmtpTest, CredentialsAreNeverSentWithoutTls) {
    SmtpServer server;
    ASSERT_TRUE(server.start({}));
    // Kept under the server's address, so the mailer has credentials to use. The plain server
    // offers no STARTTLS, and the send must fail without delivering anything.
    secrets.storePassword(server.address(), QStringLiteral("anna"), QStringLiteral("pw"), nullptr);
    auto m = mailer(server.address(), QStringLiteral("anna"));
    EXPECT_FALSE(sendAndWait(*m, QStringLiteral("bo@example.org"), textClip()));
    EXPECT_TRUE(m->statusText().startsWith(QStringLiteral("Error - ")));
    EXPECT_TRUE(server.messages().isEmpty());
}

TEST_F(SmtpTest, ARefusedRecipientShowsTheErrorAndSendCanBeRetried) {
    SmtpServer server;
    // --refuse makes the server reject this one recipient; the test then expects a 550 code in the
    // status.
    ASSERT_TRUE(server.start({QStringLiteral("--refuse"), QStringLiteral("nobody@example.org")}));
    auto m = mailer(server.address());
    // Records each change of sendEnabled, so the test can see it turn off during the send and back
    // on at the end.
    QSignalSpy enabled(m.get(), &ClipMailer::sendEnabledChanged);
    EXPECT_FALSE(sendAndWait(*m, QStringLiteral("nobody@example.org"), textClip()));
    EXPECT_TRUE(m->statusText().startsWith(QStringLiteral("Error - ")));
    EXPECT_TRUE(m->statusText().contains(QStringLiteral("550"))) << m->statusText().toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Invalid Address : nobody@example.org")));
    EXPECT_TRUE(m->sendEnabled());
    // At least two changes, disabling and re-enabling, and the last one must leave sending on.
    ASSERT_GE(enabled.size(), 2);
    EXPECT_TRUE(enabled.last().first().toBool());
    EXPECT_FALSE(attachmentsRemain());
    EXPECT_TRUE(server.messages().isEmpty());
    // A retry on the same mailer with an accepted recipient goes through.
    ASSERT_TRUE(sendAndWait(*m, QStringLiteral("anna@example.org"), textClip()));
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(SmtpTest, LineBreaksInAddressesAreRefusedBeforeAnythingIsWritten) {
    SmtpServer server;
    ASSERT_TRUE(server.start({}));
    auto m = mailer(server.address());
    // A CRLF, a bare LF and a bare CR are each refused at once. Otherwise they could add header
    // lines such as the Bcc in the first case.
    for (const char* to : {"anna@example.org\r\nBcc: eve@example.org", "anna@example.org\nx",
                           "anna@example.org\r"}) {
        EXPECT_FALSE(m->send(QString::fromUtf8(to), textClip())) << to;
        EXPECT_TRUE(m->statusText().startsWith(QStringLiteral("Error - "))) << to;
        EXPECT_TRUE(m->sendEnabled());
    }
    // The sender comes from MailSettings, so checking it needs a mailer of its own.
    auto badSender = std::make_unique<ClipMailer>(
        data.path(), work.path(),
        MailSettings{
            QStringLiteral("me@example.org\r\nBcc: eve@example.org"), server.address(), {}, {}},
        &secrets);
    EXPECT_FALSE(badSender->send(QStringLiteral("anna@example.org"), textClip()));
    // No history file is written, so a refused address is never recorded.
    EXPECT_FALSE(QFile::exists(data.filePath(kEmailHistoryFileName)));
    EXPECT_FALSE(attachmentsRemain());
    EXPECT_TRUE(server.messages().isEmpty());
}

// The QTcpServer listens and accepts connections but never writes, so the SMTP greeting never
// comes.
TEST_F(SmtpTest, CancelEndsASendThatHangsAndRemovesTheAttachment) {
    // A server that accepts the connection and never greets.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto m = mailer(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()));
    QSignalSpy finished(m.get(), &ClipMailer::finished);
    ASSERT_TRUE(m->send(QStringLiteral("anna@example.org"), textClip()));
    // The attachment is written when send starts, before any connection is made.
    EXPECT_TRUE(QFile::exists(work.filePath(kTextAttachmentName)));
    QSignalSpy connected(&silent, &QTcpServer::newConnection);
    // Waits until the mailer has connected, so that cancel hits a transfer that is under way.
    ASSERT_TRUE(connected.wait(10000));
    m->cancel();
    ASSERT_TRUE(finished.wait(10000));
    // Cancelling ends the send with failure.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(m->statusText().startsWith(QStringLiteral("Error - ")));
    EXPECT_FALSE(attachmentsRemain());
}

// The mail library is opened on the first send: one that is missing or is not libcurl fails
// that send with a clear error and leaves the dialog ready; the real one sends after it.
TEST_F(SmtpTest, AMissingOrBrokenMailLibraryFailsTheSendClearly) {
    // Each case points the mail library setting at something that is not a usable libcurl and
    // expects that send to fail with the given text in its error.
    SmtpServer server;
    ASSERT_TRUE(server.start({}));
    QTemporaryDir dir;
    // A text file with the library's name, so loading it fails with a message that names the file.
    const QString notElf = dir.filePath(QStringLiteral("libcurl.so.4"));
    QFile text(notElf);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();
    struct Case {
        QString library;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing/libcurl.so.4")), "No such file"},
        {notElf, "libcurl.so.4"},
        // A real library, but not libcurl.
        {QStringLiteral("libz.so.1"), "libz.so.1 lacks curl_"},
    };
    auto m = mailer(server.address());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.toStdString());
        // setMailLibrary is static and applies to every mailer, which is why the real library is
        // set again at the end of the test.
        SmtpSender::setMailLibrary(c.library);
        EXPECT_FALSE(sendAndWait(*m, QStringLiteral("anna@example.org"), textClip()));
        EXPECT_TRUE(m->statusText().startsWith(
            QStringLiteral("Error - The mail library is not available: ")))
            << m->statusText().toStdString();
        // Matches the case's reason: the loader's "No such file", the file's name, or the "lacks
        // curl_" text for a real library without curl's functions.
        EXPECT_TRUE(m->statusText().contains(QLatin1String(c.reason)))
            << m->statusText().toStdString();
        EXPECT_TRUE(m->sendEnabled());
        EXPECT_FALSE(attachmentsRemain());
    }
    EXPECT_TRUE(server.messages().isEmpty());
    // Restores the real library; sending works again after the failures without making a new
    // mailer.
    SmtpSender::setMailLibrary(QStringLiteral("libcurl.so.4"));
    ASSERT_TRUE(sendAndWait(*m, QStringLiteral("anna@example.org"), textClip()));
    EXPECT_EQ(server.messages().size(), 1);
}

// With no port, 25 is used, and port 465 selects smtps. IPv6 hosts are bracketed. Ports 0, 70000
// and non-numbers are refused. Surrounding whitespace and a trailing CRLF are trimmed, but an
// inner line break is refused. A scheme, a user part or an empty setting is refused.
TEST(SmtpServerSetting, HostWithOptionalPort) {
    struct Case {
        const char* setting;
        const char* url; // nullptr: refused
    } cases[] = {
        {"mail.example.org", "smtp://mail.example.org:25"},
        {" mail.example.org:587 ", "smtp://mail.example.org:587"},
        {"mail.example.org:465", "smtps://mail.example.org:465"},
        {"[::1]:2525", "smtp://[::1]:2525"},
        {"::1", "smtp://[::1]:25"},
        {"mail.example.org:0", nullptr},
        {"mail.example.org:70000", nullptr},
        {"mail.example.org:x", nullptr},
        {"mail.example.org\r\n", "smtp://mail.example.org:25"},
        {"mail.example.org\nRCPT", nullptr},
        {"smtp://mail.example.org", nullptr},
        {"user@mail.example.org", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // For example, "::1" has no brackets, and the table expects it to be taken as a whole
        // host, bracketed, with the default port 25.
        const std::optional<SmtpServerAddress> a = parseSmtpServer(QString::fromUtf8(c.setting));
        if (c.url) {
            ASSERT_TRUE(a) << c.setting;
            EXPECT_EQ(a->url(), QString::fromUtf8(c.url)) << c.setting;
        } else {
            EXPECT_FALSE(a) << c.setting;
        }
    }
}

TEST_F(SmtpTest, TheDialogSendsShowsProgressAndKeepsTheRecipient) {
    SmtpServer server;
    ASSERT_TRUE(server.start({}));
    auto m = mailer(server.address());
    ScriptedUserMessages messages;
    // The mailer has no user set, so the dialog is expected to keep its password field hidden.
    TfrmSMTP dialog(*m, textClip(), messages);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Send Clip to Email Recipient"));
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_TRUE(dialog.btnSend->isDefault());
    EXPECT_FALSE(dialog.txtPassword->isVisible());
    // A new data folder means no recipient history, so the combo box starts empty.
    EXPECT_EQ(dialog.cboEmail->count(), 0);
    dialog.cboEmail->setEditText(QStringLiteral("anna@example.org"));
    QSignalSpy finished(m.get(), &ClipMailer::finished);
    dialog.btnSend->click();
    // The button is disabled as soon as it is clicked, before the send finishes.
    EXPECT_FALSE(dialog.btnSend->isEnabled());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(dialog.btnSend->isEnabled());
    EXPECT_EQ(dialog.StatusBar->currentMessage(), QStringLiteral("Disconnected"));
    // The recipient that was used is put at index 0 of the combo box.
    EXPECT_EQ(dialog.cboEmail->findText(QStringLiteral("anna@example.org")), 0);
    EXPECT_EQ(server.messages().size(), 1);
    // The dialog stays open after a send; Cancel closes it.
    EXPECT_TRUE(dialog.isVisible());
    dialog.btnCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    // No message box was shown at any point.
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(SmtpTest, EveryControlOfTheDialogHasANameAScreenReaderCanSay) {
    // Port 1 is never contacted; the dialog is only built so its controls can be checked.
    auto m = mailer(QStringLiteral("127.0.0.1:1"));
    ScriptedUserMessages messages;
    TfrmSMTP dialog(*m, textClip(), messages);
    const QStringList unnamed = test::unnamedControls(dialog);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
}

} // namespace
} // namespace scrapwell
