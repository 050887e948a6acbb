// The caret of the program in front from the accessibility bus: a private session bus with
// at-spi2's bus launcher, and a Qt line edit that exposes its accessibility.
#include "children.h"
#include "platform/x11/atspicaret.h"
#include "platform/x11/x11desktopinput.h"
#include "platform/x11/x11desktopwindows.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace scrapwell;
using namespace scrapwell::test;

namespace {

const char* const kBusLauncher = "/usr/libexec/at-spi-bus-launcher";

void end(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

class X11Caret : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(kBusLauncher)))
            << "at-spi2-core is not installed";
        previousBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus.waitForStarted(kWaitMs));
        ASSERT_TRUE(waitUntil([&] {
            bus.waitForReadyRead(100);
            return bus.canReadLine();
        }));
        const QByteArray address = bus.readLine().trimmed();
        ASSERT_FALSE(address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // The launcher starts the accessibility bus and, on demand, its registry.
        launcher.start(QString::fromLatin1(kBusLauncher), {"--launch-immediately"});
        ASSERT_TRUE(launcher.waitForStarted(kWaitMs));
        ASSERT_TRUE(input.connected());
        input.setPendingEventsHandler([] { QCoreApplication::processEvents(); });
    }
    void TearDown() override {
        end(edit);
        end(launcher);
        end(bus);
        // The launcher leaves the address of its bus on the root window, where toolkits look
        // first; the next test's programs must not find the bus that is gone.
        QProcess::execute(QStringLiteral("xprop"), {"-root", "-remove", "AT_SPI_BUS"});
        if (previousBus.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", previousBus);
    }

    // A line edit whose accessibility is on; its window.
    WindowHandle startEdit() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        edit.setProcessEnvironment(env);
        edit.start(QStringLiteral(SCRAPWELL_X11_INPUT_HELPER), {"Caret target"});
        if (!edit.waitForStarted(kWaitMs))
            return kNoWindow;
        QByteArray out;
        waitUntil([&] {
            out += edit.readAllStandardOutput();
            return out.contains('\n') || edit.state() == QProcess::NotRunning;
        });
        return out.startsWith("ready ") ? out.mid(6, out.indexOf('\n') - 6).toULongLong()
                                        : kNoWindow;
    }
    bool activate(WindowHandle window, QPoint* caret = nullptr) {
        input.MakeWindowActive(window, caret);
        return waitUntil([&] { return windows.foregroundWindow() == window; });
    }

    QByteArray previousBus;
    QProcess bus, launcher, edit;
    X11DesktopInput input;
    X11DesktopWindows windows;
};

TEST_F(X11Caret, CaretOfTheFocusedTextInsteadOfThePointer) {
    const WindowHandle window = startEdit();
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(activate(window));
    input.TypeKeys("caret here");
    QCursor::setPos(3, 3);
    ASSERT_TRUE(waitUntil([] { return QCursor::pos() == QPoint(3, 3); }));

    // The line edit registers with the bus on its own time.
    std::optional<QPoint> atEnd;
    ASSERT_TRUE(waitUntil([&] {
        atEnd = atspiCaretOfProcess(edit.processId(), 500);
        return atEnd.has_value();
    })) << "the line edit never told its caret";

    // Where the line edit is on the screen.
    const QRect frame = [&] {
        QProcess geometry;
        geometry.start(QStringLiteral("xdotool"),
                       {"getwindowgeometry", "--shell", QString::number(window)});
        geometry.waitForFinished(kWaitMs);
        int x = 0, y = 0, w = 0, h = 0;
        for (const QByteArray& line : geometry.readAllStandardOutput().split('\n')) {
            const int value = line.mid(line.indexOf('=') + 1).toInt();
            x = line.startsWith("X=") ? value : x;
            y = line.startsWith("Y=") ? value : y;
            w = line.startsWith("WIDTH=") ? value : w;
            h = line.startsWith("HEIGHT=") ? value : h;
        }
        return QRect(x, y, w, h);
    }();
    ASSERT_FALSE(frame.isEmpty());
    // Qt counts from the window manager's frame until it learns better: allow for the frame.
    const QRect near = frame.adjusted(-32, -32, 32, 32);
    EXPECT_TRUE(near.contains(*atEnd))
        << atEnd->x() << "," << atEnd->y() << " frame " << frame.x() << "," << frame.y() << " "
        << frame.width() << "x" << frame.height();

    // Home moves it to the left edge of the text; MakeWindowActive reports it.
    input.TypeKeys("\xF0");
    QPoint caret(-1, -1);
    ASSERT_TRUE(waitUntil([&] {
        input.MakeWindowActive(window, &caret);
        return caret.x() < atEnd->x();
    })) << caret.x()
        << " not left of " << atEnd->x();
    EXPECT_TRUE(near.contains(caret)) << caret.x() << ',' << caret.y();
    EXPECT_NE(caret, QPoint(3, 3));
    EXPECT_EQ(caret.y(), atEnd->y());
}

TEST_F(X11Caret, SilentOrMissingAnswersFallBackQuickly) {
    // A process on no bus: nothing, without waiting out the time.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(atspiCaretOfProcess(QCoreApplication::applicationPid() + 100000, 300));
    EXPECT_LT(clock.elapsed(), 1000);

    // No bus at the address, and a bus that takes the connection but never answers: both
    // bounded by the time given.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    clock.restart();
    EXPECT_FALSE(atspiCaretOfProcess(1, 300));
    EXPECT_LT(clock.elapsed(), 1000);

    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("bus")).toLocal8Bit();
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    clock.restart();
    EXPECT_FALSE(atspiCaretOfProcess(1, 300));
    EXPECT_LT(clock.elapsed(), 1000);
    close(silent);
}

} // namespace
