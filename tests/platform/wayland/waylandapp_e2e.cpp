// The scrapwell executable in a Wayland session end to end: headless sway or KWin with data
// control, a native GTK window in front, wl-copy as the other program. Qt runs offscreen:
// everything tested here goes through the compositor protocols.
#include "gtkentrywindow.h"
#include "platform/wayland/waylandsession.h"
#include "storedclip.h"
#include "testprofile.h"
#include "x11/xsession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::GtkEntryWindow;
constexpr int kWaitMs = 60000;

class WaylandAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = profile.environment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
        // Every clip goes to the store file at once.
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Settings/SaveWhen"), QStringLiteral("2"));
        ini.sync();
    }
    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        for (QProcess& copier : copiers) {
            copier.terminate();
            copier.waitForFinished(10000);
        }
    }
    // Starts the application and waits until it has chosen its backends.
    void start() {
        app.setProcessEnvironment(env);
        app.start(executable, {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                log += app.readAllStandardError();
                return log.contains("scrapwell.platform:") || app.state() == QProcess::NotRunning;
            },
            kWaitMs))
            << log.constData();
        ASSERT_EQ(app.state(), QProcess::Running) << log.constData();
        // The main window is up once its lock names it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return QFileInfo(profile.lockFile()).size() > 0; }, kWaitMs));
    }
    void stop() {
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(30000));
    }
    void copy(const QString& text) {
        QProcess& copier = copiers.emplace_back();
        copier.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), text});
        ASSERT_TRUE(copier.waitForStarted(10000));
    }
    // The stored clip named text; nothing while there is none.
    std::optional<DetailRecord> stored(const QString& text) {
        for (const DetailRecord& record :
             test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
            if (record.name == text)
                return record;
        return std::nullopt;
    }
    QString storedNames() {
        QStringList names;
        for (const DetailRecord& record :
             test::detailRecords(profile.dataFile(QStringLiteral("scrapwell.qdb"))))
            names.append(record.name + QStringLiteral(" (") + record.window + QLatin1Char(')'));
        return names.join(QStringLiteral(", "));
    }
    int second(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(SCRAPWELL_EXECUTABLE), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return process.exitCode();
    }

    QString executable = QStringLiteral(SCRAPWELL_EXECUTABLE);
    test::TestProfile profile;
    QProcessEnvironment env;
    QProcess app;
    QByteArray log;
    std::list<QProcess> copiers;
};

// Copies of a native program with a native window in front are each captured at once, as text
// named after that window; a clip hotkey bound in the compositor as a command pastes into it.
TEST_F(WaylandAppTest, NativeCopiesAreCapturedAndClipCommandsPasteIntoTheNativeWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(log.contains("Wayland backends")) << log.constData();
    ASSERT_NO_FATAL_FAILURE(stop());
    const QString pasted = QStringLiteral("Pasted into GTK by a command");
    ASSERT_NO_FATAL_FAILURE(test::storeTextClip(profile, "202612140000001", pasted,
                                                {QStringLiteral("1Q"), true, false}));

    // The window takes the keyboard focus once there is a keyboard: the application's.
    ASSERT_NO_FATAL_FAILURE(start());
    GtkEntryWindow target(QStringLiteral("Native target"));
    ASSERT_TRUE(target.ready());
    const QString first = QStringLiteral("First native copy");
    const QString secondCopy = QStringLiteral("Second native copy, right after");
    // One after the other, as a user copies: an owner that is replaced before anyone read it
    // (wl-copy ends then) has nothing left to capture, on X11 as here.
    for (const QString& text : {first, secondCopy}) {
        copy(text);
        std::optional<DetailRecord> record;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (record = stored(text)).has_value(); }, kWaitMs) ||
                    (log += app.readAllStandardError(), false))
            << "not captured: " << text.toStdString() << "; stored: " << storedNames().toStdString()
            << "\n"
            << log.constData();
        EXPECT_EQ(record->type.trimmed(), QStringLiteral("Text"));
        EXPECT_EQ(record->window, QStringLiteral("Native target"));
    }

    EXPECT_EQ(second({QStringLiteral("--clip-hotkey"), QStringLiteral("1Q")}), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.text() == pasted; }, kWaitMs))
        << "the target shows \"" << target.text().toStdString() << '"';
    ASSERT_NO_FATAL_FAILURE(stop());
}

#ifdef SCRAPWELL_UNDER_KWIN
// A copy KWin does not know by a desktop entry still captures natively, and its log tells
// what KWin wants before it gives windows and typing.
TEST_F(WaylandAppTest, UnlistedExecutableCapturesAndSaysWhatKWinWants) {
    QTemporaryDir elsewhere;
    executable = QDir(elsewhere.path()).filePath(QStringLiteral("scrapwell"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SCRAPWELL_EXECUTABLE), executable));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(log.contains("Wayland backends")) << log.constData();
    EXPECT_TRUE(log.contains("X-KDE-Wayland-Interfaces")) << log.constData();
    const QString text = QStringLiteral("Copied for an unlisted Scrapwell");
    copy(text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored(text).has_value(); }, kWaitMs))
        << storedNames().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop());
}
#else // weston is the test's own: once, in sway's run, is enough
// A compositor without data control (weston): the application says in its log that it
// captures through XWayland, and why.
TEST_F(WaylandAppTest, WithoutDataControlTheLogSaysX11ThroughXWayland) {
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Its log goes to a file in the folder.
    pid_t weston = test::spawn(
        {QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("XDG_RUNTIME_DIR=\"$0\" exec weston --backend=headless-backend.so "
                        "--socket=wayland-weston --idle-time=0 >\"$0/weston.log\" 2>&1"),
         runtime.path()});
    const auto endWeston = qScopeGuard([&] { test::end(weston); });
    const QString socket = QDir(runtime.path()).filePath(QStringLiteral("wayland-weston"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, kWaitMs));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(
        log.contains("X11 backends through XWayland: the compositor offers no data control"))
        << log.constData();
    ASSERT_NO_FATAL_FAILURE(stop());
}
#endif

// The Paste Picker opened by the command bound in the compositor: its windows on XWayland as in
// a desktop session, the keys of a keyboard (this test's virtual one) pick the older clip, and
// it is pasted into the native GTK window that was in front, with Magic Paste on as off.
class WaylandPickerTest : public WaylandAppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaylandPickerTest, PastePickerCommandPastesThePickedClipIntoTheNativeWindow) {
    const bool magicPaste = GetParam();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no XWayland";
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    ASSERT_NO_FATAL_FAILURE(start());
    auto session = std::make_shared<WaylandSession>();
    WaylandDesktopWindows windows(session);
    WaylandDesktopInput keyboard(session);
    const auto inFront = [&] {
        session->connection.roundtrip();
        return windows.windowTitle(windows.foregroundWindow());
    };
    const QString targetTitle = QStringLiteral("Native target");
    GtkEntryWindow target(targetTitle);
    ASSERT_TRUE(target.ready());
    const QString older = QStringLiteral("The older copy, picked");
    const QString newer = QStringLiteral("The newer copy, on the clipboard");
    for (const QString& text : {older, newer}) {
        copy(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored(text).has_value(); }, kWaitMs))
            << text.toStdString();
    }

    // The native window must be the one in front before the picker comes: the compositor may
    // have handed the focus to Scrapwell's own window, mapped after it, under load.
    WindowHandle targetWindow = kNoWindow;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            session->connection.roundtrip();
            const WindowHandle front = windows.foregroundWindow();
            if (windows.windowTitle(front) == targetTitle)
                return true;
            if (targetWindow == kNoWindow)
                targetWindow = windows.HandleFromTitle(targetTitle);
            if (targetWindow != kNoWindow)
                keyboard.MakeWindowActive(targetWindow, nullptr);
            return false;
        },
        kWaitMs))
        << "in front: " << inFront().toStdString();
    if (magicPaste) {
        // Magic Paste pastes into the last window of another program it saw in front.
        EXPECT_EQ(second({QStringLiteral("--magic-paste")}), 0);
        // The running copy takes the command a moment after the second start ends: on once its
        // setting is written, then it looks at the window in front every half second.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return QSettings(profile.iniFile(), QSettings::IniFormat)
                           .value(QStringLiteral("Settings/MagicPaste")) == QLatin1String("1");
            },
            kWaitMs));
        QTest::qWait(1500);
    }
    EXPECT_EQ(second({QStringLiteral("--paste-picker")}), 0);
    // The compositor may call the picker active before XWayland hands it the X input focus:
    // a key typed in between is lost.
    const auto xFocus = [] {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")});
        xdotool.waitForFinished(10000);
        return QString::fromUtf8(xdotool.readAllStandardOutput().trimmed());
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return inFront().startsWith(QLatin1String("PastePicker")) &&
                   xFocus().startsWith(QLatin1String("PastePicker"));
        },
        kWaitMs))
        << "in front: " << inFront().toStdString() << "; X focus: " << xFocus().toStdString();
    // The picker stays in front over more than one of Magic Paste's window checks: a window of
    // Scrapwell's own must not become the target.
    if (magicPaste)
        QTest::qWait(1200);
    // Down to the older clip, then Enter.
    keyboard.TypeKeys(QByteArray("\xF3\x0D"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.text() == older; }, kWaitMs))
        << "the target shows \"" << target.text().toStdString()
        << "\"; in front: " << inFront().toStdString();
    ASSERT_NO_FATAL_FAILURE(stop());
}

INSTANTIATE_TEST_SUITE_P(MagicPaste, WaylandPickerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace scrapwell
