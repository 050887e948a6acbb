// What the start leaves for first use, end to end: the scrapwell executable on a private X
// server with openbox starts without the browser engine, an OpenGL driver, the print system
// (whose plug-in asks the print server), the mail, secret store and sound libraries, and loads the
// engine when "View as HTML" first shows the selected clip, which keeps it running.

#include "mappedlibraries.h"
#include "testprofile.h"
#include "x11/appsession.h"

#include <QThread>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

using test::waitUntil;

class X11WebTabTest : public test::X11AppTest {};

TEST_F(X11WebTabTest, TheStartLeavesTheEngineAndThePrintSystemToFirstUse) {
    ASSERT_NO_FATAL_FAILURE(startApplication());
    const qint64 pid = app.processId();
    // The first start selects the welcome clip.
    EXPECT_EQ(test::mappedLibraries(test::kBrowserLibraries, pid).join(" ").toStdString(), "");
    EXPECT_EQ(
        test::mappedLibraries({QStringLiteral("printersupport"), QStringLiteral("libcups")}, pid)
            .join(" ")
            .toStdString(),
        "");
    // Nor the mail library with the TLS, LDAP and SSH libraries it brings, nor the secret
    // store's: the first e-mail opens them; nor the sound library, loaded by the first sound.
    EXPECT_EQ(test::mappedLibraries({QStringLiteral("libcurl"), QStringLiteral("libgnutls"),
                                     QStringLiteral("libldap"), QStringLiteral("libssh2"),
                                     QStringLiteral("libsecret"), QStringLiteral("libgio"),
                                     QStringLiteral("Qt6Multimedia"), QStringLiteral("libpulse")},
                                    pid)
                  .join(" ")
                  .toStdString(),
              "");

    // Tools > View as HTML.
    xdotool({"windowactivate", "--sync", mainWindow});
    xdotool({"key", "--window", mainWindow, "alt+t"});
    xdotool({"key", "--window", mainWindow, "h"});
    EXPECT_TRUE(waitUntil(
        [&] { return !test::mappedLibraries({QStringLiteral("WebEngineCore")}, pid).isEmpty(); },
        30000))
        << "the engine was not loaded";
    QThread::msleep(1000);
    ASSERT_EQ(app.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(endApplication());
}

} // namespace
} // namespace scrapwell
