// The Paste Picker end to end: the scrapwell executable on a private X server with openbox
// captures two texts; with a line edit of the test in front, xdotool presses the picker's
// hotkey (Ctrl+V), picks a row and presses Enter, and the line edit receives exactly that
// clip's text. A hotkey another client holds leaves the application running without it.

#include "testprofile.h"
#include "x11/xsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace scrapwell {
namespace {

constexpr int kWaitMs = 60000;

bool waitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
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

class X11PastePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xclip", "openbox", "xauth"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is not installed";
        QString error;
        ASSERT_TRUE(session.start(&error)) << error.toStdString();
        env = profile.environment();
        env.insert(QStringLiteral("DISPLAY"), session.display());
        env.insert(QStringLiteral("XAUTHORITY"), QString::fromLocal8Bit(qgetenv("XAUTHORITY")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The picker on Ctrl+V; every clip written to the store file at once.
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Settings"));
        ini.setValue(QStringLiteral("PastePicker"), QStringLiteral("1"));
        ini.setValue(QStringLiteral("PPickerHK"), QStringLiteral("Ctrl+V"));
        ini.setValue(QStringLiteral("SaveWhen"), QStringLiteral("2"));
        ini.endGroup();
        ini.sync();
    }
    void TearDown() override {
        stop(app);
        for (QProcess& p : children)
            stop(p);
        session.stop();
    }

    QByteArray run(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {}) {
        QProcess& p = children.emplace_back();
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        if (!input.isNull()) {
            p.write(input);
            p.closeWriteChannel();
        }
        EXPECT_TRUE(p.waitForFinished(kWaitMs));
        return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed() : QByteArray();
    }
    QByteArray xdotool(const QStringList& arguments) {
        return run(QStringLiteral("xdotool"), arguments);
    }

    void startApplication() {
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(SCRAPWELL_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] {
            return !xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty();
        })) << "the main window did not show";
        ASSERT_EQ(app.state(), QProcess::Running);
    }

    // A target window in front with the keyboard focus.
    void focus(TargetWindow& target, const QString& title) {
        const QString id = target.start(title);
        ASSERT_FALSE(id.isEmpty()) << "the target window did not show";
        xdotool({"windowactivate", "--sync", id});
        ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == id.toLatin1(); }));
        targetId = id.toLatin1();
    }

    // Another program copies text (xclip keeps owning it in the background); waits until the
    // application has stored it.
    void copy(const QString& text) {
        run(QStringLiteral("xclip"), {"-selection", "clipboard", "-i"}, text.toUtf8());
        ASSERT_TRUE(waitUntil([&] {
            for (const DetailRecord& record :
                 test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
                if (record.name == text)
                    return true;
            return false;
        })) << "not captured: "
            << text.toStdString();
    }

    // The picker is in front with the focus.
    bool pickerInFront() {
        return waitUntil([&] {
            // The window system shows the application's name after the caption.
            return xdotool({"getactivewindow", "getwindowname"}).startsWith("PastePicker");
        });
    }

    test::TestProfile profile;
    test::XSession session;
    QProcessEnvironment env;
    QProcess app;
    std::list<QProcess> children;
    QByteArray targetId;
};

TEST_F(X11PastePickerTest, PickedClipIsPastedIntoTheWindowInFront) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    TargetWindow target(env);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));
    const QString first = QStringLiteral("First copy, older");
    const QString second = QStringLiteral("Second copy, newest");
    ASSERT_NO_FATAL_FAILURE(copy(first));
    ASSERT_NO_FATAL_FAILURE(copy(second));
    // The clipboard holds the newest text: only the picker can bring the older one.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker; in front: "
                                 << xdotool({"getactivewindow", "getwindowname"}).toStdString()
                                 << "; pickers: "
                                 << xdotool({"search", "--name", "^PastePicker"}).toStdString()
                                 << "; target: " << target.text().toStdString();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(waitUntil([&] { return target.text() == first; }, 20000))
        << "the target shows \"" << target.text().toStdString()
        << "\"; in front: " << xdotool({"getactivewindow", "getwindowname"}).toStdString()
        << "; pickers: " << xdotool({"search", "--name", "^PastePicker"}).toStdString()
        << "; clipboard: " << run("xclip", {"-selection", "clipboard", "-o"}).toStdString();
    // Exactly that text, in one change, and the focus back in the target.
    QThread::msleep(500);
    EXPECT_EQ(target.texts(), QStringList{first});
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == targetId; }));

    // Enter takes the newest row; the hotkey works again after the paste.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker the second time";
    xdotool({"key", "Return"});
    EXPECT_TRUE(waitUntil([&] { return target.text() == first + second; }, 20000))
        << "the target shows \"" << target.text().toStdString() << '"';

    // Escape leaves the target alone.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront());
    xdotool({"key", "Escape"});
    QThread::msleep(500);
    EXPECT_EQ(target.text(), first + second);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(X11PastePickerTest, HotkeyHeldByAnotherClientIsNotFatal) {
    // This test process holds Ctrl+V (with every lock variant) before the application starts.
    xcb_connection_t* c = xcb_connect(qPrintable(session.display()), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'v');
    const xcb_keycode_t keycode = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    ASSERT_NE(keycode, 0);
    for (const int lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                           int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 0, root, uint16_t(XCB_MOD_MASK_CONTROL | lock), keycode,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        ASSERT_EQ(error, nullptr);
    }
    ASSERT_NO_FATAL_FAILURE(startApplication());
    TargetWindow target(env);
    ASSERT_NO_FATAL_FAILURE(focus(target, QStringLiteral("Paste target")));
    ASSERT_NO_FATAL_FAILURE(copy(QStringLiteral("never picked")));
    xdotool({"key", "ctrl+v"});
    // The press went to the client holding it; the application lives on without a picker.
    EXPECT_TRUE(waitUntil([&] {
        bool pressed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            pressed = pressed || (event->response_type & 0x7F) == XCB_KEY_PRESS;
            free(event);
        }
        return pressed;
    }));
    QThread::msleep(1000);
    EXPECT_TRUE(xdotool({"search", "--name", "^PastePicker"}).isEmpty());
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_FALSE(xdotool({"search", "--onlyvisible", "--name", "^Scrapwell$"}).isEmpty());
    xcb_disconnect(c);
}

} // namespace
} // namespace scrapwell

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
