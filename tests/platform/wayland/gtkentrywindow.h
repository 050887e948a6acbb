#pragma once
// gtkentry.py as a child process of a test: a native Wayland GTK window on the compositor of
// WAYLAND_DISPLAY.

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace scrapwell::test {

inline constexpr int kGtkWaitMs = 30000;

// A native Wayland GTK window with a text entry, in front once started.
class GtkEntryWindow {
public:
    explicit GtkEntryWindow(const QString& title) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(SCRAPWELL_GTK_ENTRY), title});
    }
    ~GtkEntryWindow() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool ready() {
        return QTest::qWaitFor(
                   [&] {
                       read();
                       return ready_ || process_.state() == QProcess::NotRunning;
                   },
                   kGtkWaitMs) &&
               ready_;
    }
    // ready() without running this program's event loop meanwhile: what the compositor tells
    // this program's own connections stays unread.
    bool readyWithoutEvents() {
        QDeadlineTimer deadline(kGtkWaitMs);
        while (!ready_ && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            read();
        }
        return ready_;
    }
    QString text() {
        read();
        return text_;
    }

private:
    void read() {
        out_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = out_.indexOf('\n')) >= 0) {
            const QByteArray line = out_.left(end);
            out_.remove(0, end + 1);
            if (line == "ready")
                ready_ = true;
            else if (line.startsWith("text "))
                text_ = QJsonDocument::fromJson("[" + line.mid(5) + "]").array().at(0).toString();
        }
    }

    QTemporaryDir runtime_;
    QProcess process_;
    QByteArray out_;
    bool ready_ = false;
    QString text_;
};

} // namespace scrapwell::test
