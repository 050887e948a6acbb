// Pasting into terminals end to end: the scrapwell executable on a private X server with
// openbox, and a real xterm and a real VTE terminal (lxterminal) whose shell writes what it
// receives to a file. Terminals paste the primary selection on Shift+Insert; another program
// holds an older text there, and the terminal must still receive the clip the user chose.
// The primary selection holds its earlier text again afterwards. The Paste Picker and Magic
// Paste are tried; clip hotkeys and rules paste through the same code.

#include "testprofile.h"
#include "x11/appsession.h"

#include <QFile>
#include <QSettings>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::kWaitMs;

bool waitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs) {
    return test::waitUntil(condition, milliseconds, 20);
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Terminal {
    const char* program;
    // The arguments before the command, which follows as one shell command line.
    QStringList options;
    bool commandAsOneArgument;
    friend void PrintTo(const Terminal& terminal, std::ostream* out) { *out << terminal.program; }
};

class X11TerminalPasteTest : public test::X11AppTest,
                             public ::testing::WithParamInterface<Terminal> {
protected:
    X11TerminalPasteTest() : X11AppTest({"xclip", GetParam().program}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(X11AppTest::SetUp());
        usePastePickerOnCtrlV();
    }
    // Another program holds text as the primary selection, as a mouse selection would.
    void select(const QByteArray& text) {
        const QString file = profile.tmpDir() + QStringLiteral("/selection");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        QProcess& xclip = child();
        xclip.start(QStringLiteral("xclip"), {"-quiet", "-selection", "primary", "-i", file});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return primary() == text; }));
    }
    QByteArray primary() {
        QProcess& p = child();
        p.start(QStringLiteral("xclip"), {"-o", "-selection", "primary"});
        return p.waitForFinished(kWaitMs) && p.exitCode() == 0 ? p.readAllStandardOutput()
                                                               : QByteArray();
    }

    // The terminal in front, its shell writing every byte it receives to received.
    void startTerminal() {
        received = profile.tmpDir() + QStringLiteral("/received");
        const QString ready = profile.tmpDir() + QStringLiteral("/ready");
        const QString shell = QStringLiteral("umask 077; stty raw -echo; : > '%1'; exec cat > '%2'")
                                  .arg(ready, received);
        const Terminal& t = GetParam();
        QStringList arguments = t.options;
        arguments << QStringLiteral("-e");
        if (t.commandAsOneArgument)
            arguments << QStringLiteral("sh -c \"%1\"").arg(shell);
        else
            arguments << QStringLiteral("sh") << QStringLiteral("-c") << shell;
        QProcess& terminal = child();
        terminal.start(QString::fromLatin1(t.program), arguments);
        ASSERT_TRUE(terminal.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(ready); }))
            << "the terminal's shell did not start";
        QString window;
        ASSERT_TRUE(waitUntil([&] {
            window = QString::fromLatin1(
                xdotool({"search", "--onlyvisible", "--name", "^Terminal paste$"})
                    .split('\n')
                    .value(0));
            return !window.isEmpty();
        })) << "no terminal window";
        xdotool({"windowactivate", "--sync", window});
        ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == window.toLatin1(); }));
        terminalWindow = window.toLatin1();
    }

    bool pickerInFront() {
        return waitUntil([&] {
            return xdotool({"getactivewindow", "getwindowname"}).startsWith("PastePicker");
        });
    }

    QString received;
    QByteArray terminalWindow;
};

TEST_P(X11TerminalPasteTest, PickedClipIsPastedNotTheMouseSelection) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    // Copies are captured while a window of another program is in front.
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    const QString first = QStringLiteral("echo first clip, older");
    const QString second = QStringLiteral("echo second clip, newest");
    ASSERT_NO_FATAL_FAILURE(copyText(first));
    ASSERT_NO_FATAL_FAILURE(copyText(second));
    const QByteArray selected = "ls selected-with-the-mouse";
    ASSERT_NO_FATAL_FAILURE(select(selected));
    ASSERT_EQ(xdotool({"getactivewindow"}), terminalWindow);

    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker; in front: "
                                 << xdotool({"getactivewindow", "getwindowname"}).toStdString();
    xdotool({"key", "Down", "Return"});
    EXPECT_TRUE(waitUntil([&] { return !fileContent(received).isEmpty(); }, 20000))
        << "the terminal received nothing";
    // Exactly the chosen clip, once.
    QThread::msleep(500);
    EXPECT_EQ(fileContent(received), first.toUtf8());
    EXPECT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == terminalWindow; }));
    // The mouse selection is there again for a middle click.
    EXPECT_TRUE(waitUntil([&] { return primary() == selected; }, 10000))
        << "the primary selection holds \"" << primary().toStdString() << '"';

    // Again with the newest clip: the hotkey works after the paste.
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(pickerInFront()) << "no picker the second time";
    xdotool({"key", "Return"});
    EXPECT_TRUE(
        waitUntil([&] { return fileContent(received) == (first + second).toUtf8(); }, 20000))
        << "the terminal received \"" << fileContent(received).toStdString() << '"';
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_P(X11TerminalPasteTest, MagicPasteFromTheMainWindowPastesTheClip) {
    {
        QSettings ini(profile.iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Settings/MagicPaste"), QStringLiteral("1"));
    }
    ASSERT_NO_FATAL_FAILURE(startApplication());
    // The terminal in front becomes the target; the copy made there is the selected clip.
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    const QString clip = QStringLiteral("echo magic");
    ASSERT_NO_FATAL_FAILURE(copyText(clip));
    const QByteArray selected = "ls selected-with-the-mouse";
    ASSERT_NO_FATAL_FAILURE(select(selected));
    // A timer tick with the terminal in front, then the main window's Copy.
    QThread::msleep(700);
    xdotool({"windowactivate", "--sync", mainWindow});
    ASSERT_TRUE(waitUntil([&] { return xdotool({"getactivewindow"}) == mainWindow.toLatin1(); }));
    QThread::msleep(700);
    xdotool({"key", "--clearmodifiers", "ctrl+c"});
    EXPECT_TRUE(waitUntil([&] { return !fileContent(received).isEmpty(); }, 20000))
        << "the terminal received nothing";
    QThread::msleep(500);
    EXPECT_EQ(fileContent(received), clip.toUtf8());
    EXPECT_TRUE(waitUntil([&] { return primary() == selected; }, 10000))
        << "the primary selection holds \"" << primary().toStdString() << '"';
    EXPECT_EQ(app.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, X11TerminalPasteTest,
    ::testing::Values(Terminal{"xterm", {"-T", "Terminal paste"}, false},
                      Terminal{"lxterminal", {"--no-remote", "-t", "Terminal paste"}, true}),
    [](const ::testing::TestParamInfo<Terminal>& info) { return std::string(info.param.program); });

} // namespace
} // namespace scrapwell
