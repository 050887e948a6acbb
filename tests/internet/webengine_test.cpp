// The web pane's browser for real, under a private Xvfb: clip HTML rendered without its scripts
// and without loading anything from outside; a completed navigation goes into the history.
#include "internet/widgets/webpane.h"
#include "scriptedmessages.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace scrapwell {
namespace {

class WebEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane =
            std::make_unique<TWebPane>(model, new QToolBar, new QStatusBar, home.path(), messages);
        pane->resize(640, 480);
    }
    void TearDown() override { pane.reset(); }

    static QString plainText(QWebEnginePage* page) {
        QString text;
        bool done = false;
        page->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        for (int i = 0; i < 200 && !done; ++i)
            QTest::qWait(25);
        return text;
    }

    QTemporaryDir data;
    QTemporaryDir home;
    WebPaneModel model{[this] { return data.path(); }};
    ScriptedUserMessages messages;
    std::unique_ptr<TWebPane> pane;
};

TEST_F(WebEngineTest, ClipHtmlShowsItsTextRunsNoScriptAndLoadsNothing) {
    QTcpServer outside;
    ASSERT_TRUE(outside.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(outside.serverPort());
    pane->show();
    pane->showHtml(
        QStringLiteral("<html><head><link rel=stylesheet href=\"%1/s.css\"></head><body>"
                       "<p>Visible clip text</p>"
                       "<script>document.body.appendChild(document.createTextNode('SCRIPT RAN'))"
                       "</script><img src=\"%1/pixel.png\"><iframe src=\"file:///etc/hostname\">"
                       "</iframe></body></html>")
            .arg(origin));
    QSignalSpy loaded(pane->clipPage(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(pane->view()->page(), pane->clipPage());
    const QString text = plainText(pane->clipPage());
    EXPECT_TRUE(text.contains(QStringLiteral("Visible clip text"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT RAN")));
    QTest::qWait(500);
    EXPECT_FALSE(outside.hasPendingConnections());
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(WebEngineTest, ACompletedNavigationFillsTheAddressBoxAndTheHistoryOnce) {
    const QString page = home.filePath(QStringLiteral("page.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body>page</body></html>");
    f.close();
    const QUrl url = QUrl::fromLocalFile(page);
    for (int visit = 0; visit < 2; ++visit) {
        pane->navigate(url);
        QSignalSpy loaded(pane->view()->page(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(loaded.wait(30000));
    }
    EXPECT_EQ(pane->cboURL->currentText(), url.toString());
    EXPECT_EQ(model.history().entries(), QStringList{url.toString()});
    EXPECT_EQ(pane->cboURL->findText(url.toString()), 0);
}

} // namespace
} // namespace scrapwell
