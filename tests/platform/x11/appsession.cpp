#include "x11/appsession.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace scrapwell::test {

bool waitUntil(const std::function<bool()>& condition, int milliseconds, int stepMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(stepMs);
    }
    return true;
}

void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QByteArray nextLine(QProcess& process, int milliseconds) {
    process.waitForStarted(10000);
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < milliseconds &&
           process.state() == QProcess::Running)
        process.waitForReadyRead(200);
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

TargetWindow::TargetWindow(const QProcessEnvironment& env, const QString& helper)
    : helper_(helper) {
    process_.setProcessEnvironment(env);
}

QString TargetWindow::start(const QString& title) {
    process_.start(helper_, {title});
    if (!process_.waitForStarted(kWaitMs))
        return {};
    waitUntil([&] {
        read();
        return !window_.isEmpty() || process_.state() == QProcess::NotRunning;
    });
    return window_;
}

QString TargetWindow::text() {
    read();
    return texts_.isEmpty() ? QString() : texts_.back();
}

const QStringList& TargetWindow::texts() {
    read();
    return texts_;
}

void TargetWindow::read() {
    process_.waitForReadyRead(10);
    out_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = out_.indexOf('\n')) >= 0) {
        const QByteArray line = out_.left(end).trimmed();
        out_.remove(0, end + 1);
        if (line.startsWith("ready "))
            window_ = QString::fromLatin1(line.mid(6));
        else if (line.startsWith("text "))
            texts_.append(QString::fromUtf8(QByteArray::fromHex(line.mid(5))));
    }
}

void X11AppTest::SetUp() {
    // The test command installs these; a missing one is a broken set-up, not a pass.
    QStringList tools{"Xvfb", "xdotool", "openbox", "xauth"};
    tools += moreTools_;
    for (const QString& tool : tools)
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty())
            << tool.toStdString() << " is not installed";
    QString error;
    ASSERT_TRUE(session.start(&error)) << error.toStdString();
    env = profile.environment();
    env.insert(QStringLiteral("DISPLAY"), session.display());
    env.insert(QStringLiteral("XAUTHORITY"), QString::fromLocal8Bit(qgetenv("XAUTHORITY")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

void X11AppTest::TearDown() {
    stopProcess(app);
    for (QProcess& p : children)
        stopProcess(p);
    session.stop();
}

QProcess& X11AppTest::child() {
    QProcess& p = children.emplace_back();
    p.setProcessEnvironment(env);
    return p;
}

QByteArray X11AppTest::run(const QString& program, const QStringList& arguments,
                           const QByteArray& input) {
    QProcess& p = child();
    p.start(program, arguments);
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    EXPECT_TRUE(p.waitForFinished(kWaitMs)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ' ' << arguments.join(' ').toStdString();
    return p.readAllStandardOutput().trimmed();
}

QByteArray X11AppTest::xdotool(const QStringList& arguments) {
    QProcess& p = child();
    p.start(QStringLiteral("xdotool"), arguments);
    EXPECT_TRUE(p.waitForFinished(kWaitMs));
    return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed() : QByteArray();
}

void X11AppTest::usePastePickerOnCtrlV() {
    QSettings ini(profile.iniFile(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Settings"));
    ini.setValue(QStringLiteral("PastePicker"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+V"));
    ini.setValue(QStringLiteral("SaveWhen"), QStringLiteral("2"));
    ini.endGroup();
    ini.sync();
}

void X11AppTest::copyText(const QString& text) {
    run(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"}, text.toUtf8());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const DetailRecord& record :
                 detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
                if (record.name == text)
                    return true;
            return false;
        },
        kWaitMs, 20))
        << "not captured: " << text.toStdString();
}

void X11AppTest::startApplication() {
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    // The window shows once the capture is connected. xdotool's search gives up outright
    // when a window vanishes under it (the splash closing), so ask until it answers.
    ASSERT_TRUE(waitUntil([&] {
        mainWindow = QString::fromLatin1(
            xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).split('\n').value(0));
        return !mainWindow.isEmpty();
    })) << "the main window did not show";
    ASSERT_EQ(app.state(), QProcess::Running);
}

void X11AppTest::focus(TargetWindow& target, const QString& title) {
    const QString id = target.start(title);
    ASSERT_FALSE(id.isEmpty()) << "the target window did not show";
    xdotool({"windowactivate", "--sync", id});
    ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == id.toLatin1(); }));
    targetId = id.toLatin1();
}

void X11AppTest::endApplication() {
    // An application that ended has the process id 0: kill(0) would hit the test itself.
    const auto pid = pid_t(app.processId());
    ASSERT_GT(pid, 0) << "the application is not running (exit code " << app.exitCode() << ")";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
}

} // namespace scrapwell::test
