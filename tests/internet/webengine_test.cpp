// The web pane's browser for real, under a private Xvfb: clip HTML rendered without its scripts
// and without loading anything from outside; a completed navigation goes into the history.
#include "internet/widgets/webpane.h"
#include "scriptedmessages.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace scrapwell {
namespace {

class WebEngineTest : public ::testing::Test {
protected:
    // A new pane for each test gets a fresh toolbar, status bar and home folder.
    void SetUp() override {
        pane =
            std::make_unique<TWebPane>(model, new QToolBar, new QStatusBar, home.path(), messages);
        pane->resize(640, 480);
    }
    // The pane is destroyed here, while the fixture's other members still exist.
    void TearDown() override { pane.reset(); }

    // The browser's view, made by its module on first use.
    QWebEngineView* view() const { return qobject_cast<QWebEngineView*>(pane->view()); }
    // The page on show now; tests compare it with an earlier one to see whether it was replaced.
    QWebEnginePage* shownPage() const { return view()->page(); }

    // toPlainText answers through a callback, so this polls every 25 ms, at most 200 times (5 s).
    // It returns an empty string if no answer comes.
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
    // The model is given the data folder through a function returning its path.
    WebPaneModel model{[this] { return data.path(); }};
    ScriptedUserMessages messages;
    std::unique_ptr<TWebPane> pane;
};

TEST_F(WebEngineTest, ClipHtmlShowsItsTextRunsNoScriptAndLoadsNothing) {
    // Listens but never serves. Any stylesheet or image request from the clip would show up as a
    // pending connection.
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
    // The view exists only after showHtml has made it.
    ASSERT_NE(view(), nullptr);
    QWebEnginePage* clipPage = shownPage();
    QSignalSpy loaded(clipPage, &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    // The same page is still shown, so loading the clip did not navigate elsewhere.
    EXPECT_EQ(shownPage(), clipPage);
    const QString text = plainText(clipPage);
    EXPECT_TRUE(text.contains(QStringLiteral("Visible clip text"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT RAN")));
    // Gives any late subresource request half a second to connect before the check.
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
        // Navigates to the same file twice; the history must still hold it once.
        pane->navigate(url);
        // The spy is made after navigate, on whatever page is shown by then.
        QSignalSpy loaded(shownPage(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(loaded.wait(30000));
    }
    EXPECT_EQ(pane->cboURL->currentText(), url.toString());
    EXPECT_EQ(model.history().entries(), QStringList{url.toString()});
    EXPECT_EQ(pane->cboURL->findText(url.toString()), 0);
}

// A web server on loopback that answers every request with the same page.
class OnePageServer : public QTcpServer {
public:
    // Replies once a request's headers end with the blank line, giving a Content-Length, then
    // closes the connection.
    explicit OnePageServer(QByteArray page) : page_(std::move(page)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
                    socket->disconnectFromHost();
                });
                // Each socket deletes itself once the peer is gone.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    QByteArray page_;
};

// Stands for the desktop's handler of a scheme: what QDesktopServices hands it.
class DesktopHandler : public QObject {
    Q_OBJECT
public:
    // The URLs that QDesktopServices handed over instead of opening them on the real desktop.
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl& url) { opened.append(url); }
};

TEST_F(WebEngineTest, LinksToOtherSchemesGoThroughLaunchUrlNotTheDesktopsHandlers) {
    // With margin 0 and links 100 px high, clicks at y 50, 150 and 250 land on the ssh, mailto and
    // web links in that order.
    OnePageServer server(
        "<html><body style='margin:0'>"
        "<a href='ssh://example.invalid/x' style='display:block;height:100px'>ssh</a>"
        "<a href='mailto:anna@example.org?attach=/etc/passwd' "
        "style='display:block;height:100px'>mail</a>"
        "<a href='/second' style='display:block;height:100px'>web</a></body></html>");
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    DesktopHandler desktop;
    for (const char* scheme : {"ssh", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop, "openUrl");
    // Unsets the handlers however the test ends, including on a failed ASSERT.
    const auto unset = qScopeGuard([] {
        for (const char* scheme : {"ssh", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    });
    QSignalSpy handedOn(pane.get(), &TWebPane::linkRequested);

    pane->show();
    const QUrl page(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
    pane->navigate(page);
    QSignalSpy loaded(shownPage(), &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(loaded.takeFirst().at(0).toBool());
    // The focus proxy is the widget that receives the view's mouse events.
    QWidget* surface = view()->focusProxy();
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    // The page takes input once it has been drawn.
    QTest::qWait(1000);

    // Counts both routes, so each wait ends whichever way a link is handed on; the checks below
    // then say which route was taken.
    const auto reached = [&] { return handedOn.size() + desktop.opened.size(); };
    for (int y : {50, 150}) {
        const qsizetype before = reached();
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, y));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reached() > before; }, 5000)) << y;
    }
    // Leaves time for a late direct hand-off to show up before the lists are checked.
    QTest::qWait(500);
    QStringList straight;
    for (const QUrl& url : desktop.opened)
        straight << url.toString();
    EXPECT_TRUE(straight.isEmpty()) << straight.join(' ').toStdString();
    ASSERT_EQ(handedOn.size(), 2);
    EXPECT_EQ(handedOn[0].at(0).toUrl(), QUrl(QStringLiteral("ssh://example.invalid/x")));
    EXPECT_EQ(handedOn[1].at(0).toUrl().scheme(), QStringLiteral("mailto"));

    // A web link opens in the pane as before.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(40, 250));
    // The spy is still on the same page, so this waits for the /second load.
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(shownPage()->url().path(), QStringLiteral("/second"));
    EXPECT_EQ(handedOn.size(), 2);
}

// Clip files in the temporary folder, hidden files included.
QStringList clipFiles() {
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("scrapwell-clip-*")}, QDir::Files | QDir::Hidden);
}

TEST_F(WebEngineTest, ClipHtmlLongerThanADataAddressShowsFromAnOwnerOnlyFile) {
    QTcpServer outside;
    ASSERT_TRUE(outside.listen(QHostAddress::LocalHost));
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(outside.serverPort());
    // A snapshot taken first, so clip files already there from other runs are ignored.
    const QStringList before = clipFiles();
    QString html = QStringLiteral("<html><head><link rel=stylesheet href=\"%1/s.css\"></head>"
                                  "<body><p>Visible clip text, Gr\u00fc\u00dfe</p><p>")
                       .arg(origin);
    // Makes the page long enough that the pane has to show it from a file rather than a data:
    // address.
    html += QString(2300000, QLatin1Char('x'));
    html += QStringLiteral("</p><script>document.body.appendChild(document.createTextNode("
                           "'SCRIPT RAN'))</script><img src=\"%1/pixel.png\">"
                           "<iframe src=\"file:///etc/hostname\"></iframe></body></html>")
                .arg(origin);
    pane->show();
    pane->showHtml(html);
    ASSERT_NE(view(), nullptr);
    QWebEnginePage* clipPage = shownPage();
    QSignalSpy loaded(clipPage, &QWebEnginePage::loadFinished);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    const QString text = plainText(clipPage);
    EXPECT_TRUE(text.contains(QStringLiteral("Visible clip text, Gr\u00fc\u00dfe")))
        << text.left(200).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCRIPT RAN")));
    QTest::qWait(500);
    EXPECT_FALSE(outside.hasPendingConnections());
    EXPECT_TRUE(messages.shown().isEmpty());

    QStringList made = clipFiles();
    for (const QString& name : before)
        made.removeAll(name);
    // Exactly one new clip file for this page.
    ASSERT_EQ(made.size(), 1);
    const QString path = QDir(QDir::tempPath()).filePath(made[0]);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The permission bits must be 0600: read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The next page, just short enough for a data: address, needs no file: this one goes.
    pane->showHtml(QStringLiteral("<p>just short enough</p><p>") +
                   QString(2000000, QLatin1Char('y')));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.takeFirst().at(0).toBool());
    // Showing a page that fits in a data: address deletes the previous file, and the folder
    // matches the snapshot again.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(clipFiles(), before);
    EXPECT_TRUE(plainText(clipPage).contains(QStringLiteral("just short enough")));
}

} // namespace
} // namespace scrapwell

#include "webengine_test.moc"
