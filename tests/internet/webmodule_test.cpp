// The web pane in a program that does not link the browser engine, as the application: the
// engine and its OpenGL driver come in with the pane's first use, after the application has
// started, and the page shows.
#include "internet/widgets/webpane.h"
#include "mappedlibraries.h"
#include "scriptedmessages.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

TEST(WebModuleTest, TheEngineComesWithTheFirstShowAndOpensTheHomePage) {
    ASSERT_EQ(test::mappedLibraries({QStringLiteral("WebEngine")}), QStringList());
    QTemporaryDir data;
    QTemporaryDir home;
    WebPaneModel model{[&] { return data.path(); }};
    ScriptedUserMessages messages;
    TWebPane pane(model, new QToolBar, new QStatusBar, home.path(), messages);
    pane.resize(640, 480);
    EXPECT_FALSE(pane.browserCreated());
    EXPECT_EQ(test::mappedLibraries(test::kBrowserLibraries).join(" ").toStdString(), "");

    pane.show();
    ASSERT_TRUE(pane.browserCreated()) << messages.messages().join('|').toStdString();
    QSignalSpy loaded(pane.view(), SIGNAL(loadFinished(bool)));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    EXPECT_TRUE(pane.cboURL->currentText().endsWith(QStringLiteral("/index.html")))
        << pane.cboURL->currentText().toStdString();
    EXPECT_FALSE(test::mappedLibraries({QStringLiteral("libQt6WebEngineCore")}).isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
}

} // namespace
} // namespace scrapwell
