#pragma once
// End-to-end tests of the scrapwell executable: a private X session with openbox, a private
// profile, the application and the short tools (xdotool, xclip) the test runs against it.
// The files that use it are built with SCRAPWELL_EXECUTABLE naming the executable.

#include "testprofile.h"
#include "x11/xsession.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <list>
#include <utility>

namespace scrapwell::test {

constexpr int kWaitMs = 60000;

// Polls condition every stepMs until it holds; false after milliseconds.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = kWaitMs, int stepMs = 50);

// Terminates a process, killing it when it does not end.
void stopProcess(QProcess& process);

// The next line process prints, trimmed; empty when none comes within milliseconds or it ends.
QByteArray nextLine(QProcess& process, int milliseconds = 30000);

// A line edit of the test's own (the input helper): its window and every text it shows.
class TargetWindow {
public:
    TargetWindow(const QProcessEnvironment& env, const QString& helper);
    ~TargetWindow() { stopProcess(process_); }

    // Shows the window; its id, empty when it did not show.
    QString start(const QString& title);
    QString text();
    const QStringList& texts();

private:
    void read();

    QString helper_;
    QProcess process_;
    QByteArray out_;
    QString window_;
    QStringList texts_;
};

class X11AppTest : public ::testing::Test {
protected:
    // The tools the test runs besides Xvfb, openbox, xauth and xdotool.
    explicit X11AppTest(QStringList moreTools = {}) : moreTools_(std::move(moreTools)) {}

    void SetUp() override;
    void TearDown() override;

    // A process in the session's environment, stopped at the end of the test.
    QProcess& child();
    // Runs a short tool to its end, expecting success; its standard output.
    QByteArray run(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {});
    // xdotool's answer; empty when it fails (no window in front, a window vanished).
    QByteArray xdotool(const QStringList& arguments);

    // Settings for the next start: the Paste Picker on Ctrl+V, every clip written to the store
    // file at once.
    void usePastePickerOnCtrlV();
    // Another program copies text (xclip keeps owning it in the background); waits until the
    // application has stored it.
    void copyText(const QString& text);
    // Starts the application and waits for its main window (mainWindow).
    void startApplication();
    // A target window in front with the keyboard focus; its id in targetId.
    void focus(TargetWindow& target, const QString& title);
    // SIGTERM, which saves the store files as the session's end does.
    void endApplication();

    test::TestProfile profile;
    test::XSession session;
    QProcessEnvironment env;
    QProcess app;
    std::list<QProcess> children;
    QString mainWindow;
    QByteArray targetId;

private:
    QStringList moreTools_;
};

} // namespace scrapwell::test
