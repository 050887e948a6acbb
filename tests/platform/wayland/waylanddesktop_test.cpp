// Windows and typing under sway: native GTK windows (gtkentry.py) are the toplevels and the
// target of the keys of the virtual keyboard.
#include "platform/keystring.h"
#include "platform/wayland/waylandsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace scrapwell;

namespace {

constexpr int kWaitMs = 30000;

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
                   kWaitMs) &&
               ready_;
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

class WaylandDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session->toplevels.available());
        ASSERT_TRUE(input.ready());
    }
    // Reads the compositor's events until condition holds.
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(
            [&] {
                session->connection.roundtrip();
                return condition();
            },
            kWaitMs);
    }

    std::shared_ptr<WaylandSession> session = std::make_shared<WaylandSession>();
    WaylandDesktopWindows windows{session};
    WaylandDesktopInput input{session};
};

// The window in front is known with its title and app id, found by its title, and activated
// by its handle.
TEST_F(WaylandDesktopTest, ToplevelsInFrontAreNamedFoundAndActivated) {
    GtkEntryWindow first(QStringLiteral("First GTK window"));
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(waitFor([&] {
        return windows.windowTitle(windows.foregroundWindow()) == QLatin1String("First GTK window");
    }));
    const WindowHandle firstHandle = windows.foregroundWindow();
    EXPECT_EQ(windows.windowClass(firstHandle), QStringLiteral("gtkentry.py"));
    EXPECT_FALSE(windows.isOwnProcessWindow(firstHandle));

    GtkEntryWindow second(QStringLiteral("Second GTK window"));
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(waitFor([&] { return windows.foregroundWindow() != firstHandle; }));
    EXPECT_EQ(windows.windowTitle(windows.foregroundWindow()), QStringLiteral("Second GTK window"));
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("First GTK window")), firstHandle);
    EXPECT_EQ(windows.HandleFromTitle(QStringLiteral("No such window")), kNoWindow);

    input.MakeWindowActive(firstHandle, nullptr);
    EXPECT_EQ(windows.foregroundWindow(), firstHandle);
}

// Ctrl+V through the virtual keyboard pastes the clipboard into the GTK window in front, and
// text is typed key by key with the layout's Shift.
TEST_F(WaylandDesktopTest, PasteKeysAndTypedTextReachTheWindowInFront) {
    GtkEntryWindow target(QStringLiteral("Paste target"));
    ASSERT_TRUE(target.ready());
    WaylandClipboard& clipboard = session->clipboard;
    auto mime = std::make_unique<QMimeData>();
    mime->setText(QStringLiteral("Pasted through Ctrl+V"));
    clipboard.setMimeData(std::move(mime));

    input.TypeKeys(kCtrlVKeys);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return target.text() == QLatin1String("Pasted through Ctrl+V"); }, kWaitMs))
        << qPrintable(target.text());

    input.TypeKeys(QByteArray(" & Typed: A-Z!"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return target.text() == QLatin1String("Pasted through Ctrl+V & Typed: A-Z!"); },
        kWaitMs))
        << qPrintable(target.text());
}

} // namespace
