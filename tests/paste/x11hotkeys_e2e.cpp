// Clip hotkeys end to end: the scrapwell executable on a private X server with openbox, its
// store holding two clips with hotkeys of their own; xdotool presses them while a line edit of
// the test holds the focus, which receives exactly the clip's text, pasted and typed.

#include "model/detailrecord.h"
#include "paste/hotkeyrecord.h"
#include "store/qdb.h"
#include "testprofile.h"
#include "x11/xsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <list>

namespace scrapwell {
namespace {

constexpr int kWaitMs = 60000;

bool waitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A line edit of the test's own: its window and every text it shows.
class TargetWindow {
public:
    explicit TargetWindow(const QProcessEnvironment& env) { process_.setProcessEnvironment(env); }
    ~TargetWindow() { stop(process_); }

    QString start(const QString& title) {
        process_.start(QStringLiteral(SCRAPWELL_X11_INPUT_HELPER), {title});
        if (!process_.waitForStarted(kWaitMs))
            return {};
        waitUntil([&] {
            read();
            return !window_.isEmpty() || process_.state() == QProcess::NotRunning;
        });
        return window_;
    }
    QString text() {
        read();
        return texts_.isEmpty() ? QString() : texts_.back();
    }
    const QStringList& texts() {
        read();
        return texts_;
    }

private:
    void read() {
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

    QProcess process_;
    QByteArray out_;
    QString window_;
    QStringList texts_;
};

class X11ClipHotkeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "openbox", "xauth"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is not installed";
        QString error;
        ASSERT_TRUE(session.start(&error)) << error.toStdString();
        env = profile.environment();
        env.insert(QStringLiteral("DISPLAY"), session.display());
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromLocal8Bit(qgetenv("XAUTHORITY")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override {
        stop(app);
        for (QProcess& p : children)
            stop(p);
        session.stop();
    }

    QByteArray run(const QStringList& arguments) {
        QProcess& p = children.emplace_back();
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), arguments);
        EXPECT_TRUE(p.waitForFinished(kWaitMs));
        return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed() : QByteArray();
    }

    void startApplication() {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] {
            return !run({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
        })) << "the main window did not show";
        ASSERT_EQ(app.state(), QProcess::Running);
    }
    void endApplication() {
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(30000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    }

    // Adds a text clip with its hotkey to the store files while the application is not
    // running; it files the clip like the welcome clip.
    void storeClip(const std::string& key, const QString& text, const HotkeyRecord& hotkey) {
        qdb::TQDB details, data, hotkeys;
        details.SetFileName(profile.dataFile(QStringLiteral("scrapwell.qdb")).toStdString());
        data.SetFileName(profile.dataFile(QStringLiteral("clipdata.qdb")).toStdString());
        hotkeys.SetFileName(profile.dataFile(QStringLiteral("hotkeys.qdb")).toStdString());
        ASSERT_GT(details.ItemCount(), 0);
        details.MoveFirst();
        std::string welcome;
        details.ReadItem(welcome);
        DetailRecord record = parseDetailRecord(QByteArray::fromStdString(welcome));
        const QByteArray content = text.toUtf8();
        record.name = text;
        record.size = QString::number(content.size());
        record.window = QStringLiteral("e2e");
        record.type = QStringLiteral("Text");
        record.url.clear();
        details.AddItem(serializeDetailRecord(record).toStdString(), key);
        data.AddItem(content.toStdString(), key);
        hotkeys.AddItem(encodeHotkeyRecord(hotkey).toStdString(), key);
    }

    // A target window in front with the keyboard focus.
    void focus(TargetWindow& target, const QString& title) {
        const QString id = target.start(title);
        ASSERT_FALSE(id.isEmpty()) << "the target window did not show";
        run({"windowactivate", "--sync", id});
        ASSERT_TRUE(waitUntil([&] { return run({"getactivewindow"}) == id.toLatin1(); }));
    }

    // The target shows text and nothing changes after it for a while.
    static void expectExactly(TargetWindow& target, const QString& text) {
        EXPECT_TRUE(waitUntil([&] { return target.text() == text; }, 20000))
            << "the target shows \"" << target.text().toStdString() << '"';
        const qsizetype changes = target.texts().size();
        QThread::msleep(1000);
        EXPECT_EQ(target.texts().size(), changes) << target.text().toStdString();
        EXPECT_EQ(target.text(), text);
    }

    test::TestProfile profile;
    test::XSession session;
    QProcessEnvironment env;
    QProcess app;
    std::list<QProcess> children;
};

TEST_F(X11ClipHotkeysTest, ClipsWithTheirOwnHotkeysArePastedAndTypedIntoTheWindowInFront) {
    // The first run makes the data directory and its stores.
    ASSERT_NO_FATAL_FAILURE(startApplication());
    ASSERT_NO_FATAL_FAILURE(endApplication());
    const QString pasted = QStringLiteral("Pasted by its own hotkey: Ctrl+Alt+P");
    const QString typed = QStringLiteral("Typed key by key, Mixed Case & symbols #42!");
    ASSERT_NO_FATAL_FAILURE(
        storeClip("202612130400001", pasted, {QStringLiteral("1P"), true, false}));
    ASSERT_NO_FATAL_FAILURE(
        storeClip("202612130400002", typed, {QStringLiteral("3T"), false, true}));
    ASSERT_NO_FATAL_FAILURE(startApplication());

    TargetWindow pasteTarget(env);
    ASSERT_NO_FATAL_FAILURE(focus(pasteTarget, QStringLiteral("Paste target")));
    run({"key", "--clearmodifiers", "ctrl+alt+p"});
    expectExactly(pasteTarget, pasted);
    // One change: the whole text at once, as a paste gives it.
    EXPECT_EQ(pasteTarget.texts(), QStringList{pasted});

    TargetWindow typeTarget(env);
    ASSERT_NO_FATAL_FAILURE(focus(typeTarget, QStringLiteral("Typing target")));
    run({"key", "--clearmodifiers", "ctrl+shift+t"});
    expectExactly(typeTarget, typed);
    // Typed: a change per character.
    EXPECT_EQ(typeTarget.texts().size(), typed.size());
    // The first target got nothing more.
    EXPECT_EQ(pasteTarget.texts(), QStringList{pasted});
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

} // namespace
} // namespace scrapwell

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
