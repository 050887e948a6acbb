#include "internet/widgets/webpane.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>
#include <unistd.h>

#if SCRAPWELL_HAVE_WEBENGINE
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#endif
#include <QDir>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>

namespace scrapwell {

namespace {

// The one local file a clip page may load: the page itself when it is too long for data:.
class ClipFile {
public:
    void set(const QUrl& url) {
        const QMutexLocker lock(&mutex_);
        url_ = url;
    }
    bool is(const QUrl& url) const {
        const QMutexLocker lock(&mutex_);
        return !url_.isEmpty() && url.isLocalFile() && url.adjusted(QUrl::RemoveFragment) == url_;
    }

private:
    mutable QMutex mutex_;
    QUrl url_;
};

} // namespace

struct TWebPane::ClipFiles {
    ClipFile allowed;
    std::unique_ptr<QTemporaryFile> file;
};

void AddressBox::showPopup() {
    emit popupOpened();
    QComboBox::showPopup();
}

#if SCRAPWELL_HAVE_WEBENGINE
namespace {

// Chromium refuses data: addresses longer than 2 MiB, and setHtml() makes one of the
// percent-encoded page; past this many bytes the page goes through a file instead.
constexpr qsizetype kLongestDataUrl = 2 * 1024 * 1024 - 1024;

qsizetype percentEncodedSize(const QByteArray& bytes) {
    qsizetype size = bytes.size();
    for (const char c : bytes) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (!unreserved)
            size += 2;
    }
    return size;
}

bool isEngineOwn(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
           scheme == QLatin1String("blob");
}

// Clip HTML may load nothing: no remote pictures, scripts or style sheets, no local files.
class BlockOutsideRequests : public QWebEngineUrlRequestInterceptor {
public:
    BlockOutsideRequests(const ClipFile& file, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), file_(file) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("data") && scheme != QLatin1String("about") &&
            !(info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
              file_.is(info.requestUrl())))
            info.block(true);
    }

private:
    const ClipFile& file_;
};

// The page for clip HTML: its own document only; a clicked link is handed on.
class ClipHtmlPage : public QWebEnginePage {
public:
    ClipHtmlPage(QWebEngineProfile* profile, TWebPane* pane, const ClipFile& file)
        : QWebEnginePage(profile, pane), pane_(pane), file_(file) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            emit pane_->linkRequested(url);
            return false;
        }
        const QString scheme = url.scheme();
        return mainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
                             file_.is(url));
    }

private:
    TWebPane* pane_;
    const ClipFile& file_;
};

// The page for the web. It shows http and https pages, the engine's own documents and the
// local files the pane opened itself; a link to anything else goes through LaunchURL's checks
// instead of to whatever program the desktop has for it.
class BrowsingPage : public QWebEnginePage {
public:
    BrowsingPage(QWebEngineProfile* profile, TWebPane* pane)
        : QWebEnginePage(profile, pane), pane_(pane) {}
    void allowFile(const QUrl& url) { ownFiles_.insert(url.adjusted(QUrl::RemoveFragment)); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        if (isWebPage(url) || isEngineOwn(url) ||
            (mainFrame && url.isLocalFile() &&
             ownFiles_.contains(url.adjusted(QUrl::RemoveFragment))))
            return true;
        // Only what the user clicked: a page that keeps sending itself elsewhere gets no
        // message each time.
        if (type == NavigationTypeLinkClicked)
            emit pane_->linkRequested(url);
        return false;
    }

private:
    TWebPane* pane_;
    QSet<QUrl> ownFiles_;
};

} // namespace
#endif

bool TWebPane::available() {
#if SCRAPWELL_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

TWebPane::TWebPane(WebPaneModel& model, QToolBar* webbar, QStatusBar* webStatus, QString homeFolder,
                   UserMessages& messages, QWidget* parent)
    : QWidget(parent), WebStatus(webStatus), model_(model), homeFolder_(std::move(homeFolder)),
      messages_(messages) {
    setObjectName(QStringLiteral("WebPane"));
    const auto tool = [webbar](const QString& name, const QString& hint) {
        auto* action = webbar->addAction(hint.section(QLatin1Char('|'), 0, 0));
        action->setObjectName(name);
        action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        action->setStatusTip(hint.section(QLatin1Char('|'), 1));
        return action;
    };
    LaunchLocal =
        tool(QStringLiteral("LaunchLocal"), QStringLiteral("Launch Clip URL|Launch Clip URL"));
    tbWBBack = tool(QStringLiteral("tbWBBack"), QStringLiteral("Back|Previous Page"));
    tbWBForward = tool(QStringLiteral("tbWBForward"), QStringLiteral("Forward|Next Page"));
    cboURL = new AddressBox(webbar);
    cboURL->setObjectName(QStringLiteral("cboURL"));
    cboURL->setEditable(true);
    cboURL->setInsertPolicy(QComboBox::NoInsert);
    cboURL->setMinimumWidth(190);
    cboURL->setMaximumWidth(395);
    webbar->addWidget(cboURL);
    tbStop = tool(QStringLiteral("tbStop"), QStringLiteral("Stop|Stop Loading page"));
    tbWBReload = tool(QStringLiteral("tbWBReload"), QStringLiteral("Refresh|Refresh page"));
    tbFS = tool(QStringLiteral("tbFS"), QStringLiteral("Toggle full view|Zoom to full view"));
    webbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(webbar);
    layout_->addStretch(1);
    layout_->addWidget(webStatus);
    webbar->show();
    webStatus->show();

    connect(LaunchLocal, &QAction::triggered, this, [this] { emit launchLocalRequested(); });
    connect(tbFS, &QAction::triggered, this, [this] { emit fullViewRequested(); });
#if SCRAPWELL_HAVE_WEBENGINE
    // The browser's own errors (no page to go back to) are of no concern.
    connect(tbWBBack, &QAction::triggered, this, [this] {
        if (view_)
            view_->back();
    });
    connect(tbWBForward, &QAction::triggered, this, [this] {
        if (view_)
            view_->forward();
    });
    connect(tbStop, &QAction::triggered, this, [this] {
        if (view_)
            view_->stop();
    });
    connect(tbWBReload, &QAction::triggered, this, [this] {
        if (view_)
            view_->reload();
    });
#endif
    connect(cboURL, &AddressBox::popupOpened, this, [this] { model_.dropDownOpened(); });
    connect(cboURL, &QComboBox::textActivated, this, [this](const QString& text) {
        if (const std::optional<QString> address = model_.addressChanged(text))
            navigateTo(*address);
    });
    connect(cboURL->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const std::optional<QString> replaced = WebPaneModel::addressTyped(text)) {
            cboURL->lineEdit()->setText(*replaced);
            cboURL->lineEdit()->setCursorPosition(int(replaced->size()));
        }
    });
    connect(cboURL->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { navigateTo(cboURL->currentText()); });
}

TWebPane::~TWebPane() {
#if SCRAPWELL_HAVE_WEBENGINE
    // Nothing of the pages reaches the pane (or the model it refers to) while they go; pages go
    // before their profile.
    for (QWebEnginePage* page : {webPage_, clipPage_})
        if (page)
            page->disconnect(this);
    delete view_;
    delete clipPage_;
    delete webPage_;
    // The profile's interceptor refers to the clip file's address.
    delete clipProfile_;
#endif
}

void TWebPane::loadAddressList() {
    model_.reloadAddresses();
    const QString typed = cboURL->currentText();
    const QSignalBlocker block(cboURL);
    cboURL->clear();
    cboURL->addItems(model_.addresses());
    cboURL->setEditText(typed);
}

void TWebPane::deleteHistory() {
    model_.deleteHistory();
    loadAddressList();
}

void TWebPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first look at the page loads the address list and opens the home page, unless
    // something was opened already.
    if (!listLoaded_) {
        listLoaded_ = true;
        loadAddressList();
    }
    if (!homeShown_ && !view_)
        showHome();
}

void TWebPane::navigateTo(const QString& address) {
    // Typed addresses may lack the scheme; a typed local file or script address is refused.
    const std::optional<QUrl> url = launchableAddress(address);
    if (!url) {
        messages_.showMessage(kRefusedAddressMessage.arg(address), MessageIcon::Warning);
        return;
    }
    navigate(*url);
}

void TWebPane::ensureView() {
#if SCRAPWELL_HAVE_WEBENGINE
    if (view_)
        return;
    // Chromium's sandbox cannot run as root; for everyone else it stays on.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    view_ = new QWebEngineView;
    view_->setObjectName(QStringLiteral("WebBrowser"));
    // The pane owns both pages, so switching between them deletes neither.
    webPage_ = new BrowsingPage(QWebEngineProfile::defaultProfile(), this);
    view_->setPage(webPage_);
    layout_->insertWidget(1, view_, 1);
    if (QLayoutItem* stretch = layout_->itemAt(2); stretch && stretch->spacerItem())
        delete layout_->takeAt(2);
    QWebEnginePage* page = webPage_;
    connect(page, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        loading_ = false;
        navigationComplete();
    });
    connect(page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { WebStatus->showMessage(url); });
#endif
}

void TWebPane::navigate(const QUrl& url) {
#if SCRAPWELL_HAVE_WEBENGINE
    // Only web pages and the pane's own files show here; mail and file transfer addresses go
    // to the desktop through LaunchURL.
    if (!isWebPage(url) && !url.isLocalFile()) {
        emit linkRequested(url);
        return;
    }
    ensureView();
    homeShown_ = true;
    if (url.isLocalFile())
        static_cast<BrowsingPage*>(webPage_)->allowFile(url);
    if (view_->page() != webPage_)
        view_->setPage(webPage_);
    webPage_->load(url);
#else
    Q_UNUSED(url);
#endif
}

void TWebPane::navigationComplete() {
#if SCRAPWELL_HAVE_WEBENGINE
    const QString location = webPage_->url().toString();
    cboURL->setEditText(location);
    try {
        if (model_.navigationComplete(location)) {
            const QSignalBlocker block(cboURL);
            cboURL->clear();
            cboURL->addItems(model_.addresses());
            cboURL->setEditText(location);
        }
    } catch (const std::exception& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
#endif
}

void TWebPane::showHome() {
    homeShown_ = true;
    try {
        navigate(QUrl::fromLocalFile(ensureHomePage(homeFolder_)));
    } catch (const std::exception& e) {
        messages_.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
}

void TWebPane::showHtml(const QString& html) {
#if SCRAPWELL_HAVE_WEBENGINE
    ensureView();
    homeShown_ = true;
    if (!clipPage_) {
        clipFiles_ = std::make_unique<ClipFiles>();
        clipProfile_ = new QWebEngineProfile(this);
        clipProfile_->setUrlRequestInterceptor(
            new BlockOutsideRequests(clipFiles_->allowed, clipProfile_));
        clipPage_ = new ClipHtmlPage(clipProfile_, this, clipFiles_->allowed);
        QWebEngineSettings* s = clipPage_->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        connect(clipPage_, &QWebEnginePage::linkHovered, this,
                [this](const QString& url) { WebStatus->showMessage(url); });
    }
    if (view_->page() != clipPage_)
        view_->setPage(clipPage_);
    // The file of a page shown before goes.
    clipFiles_->allowed.set(QUrl());
    clipFiles_->file.reset();
    const QByteArray bytes = html.toUtf8();
    if (percentEncodedSize(bytes) <= kLongestDataUrl) {
        clipPage_->setHtml(html, QUrl(QStringLiteral("about:blank")));
        return;
    }
    // Too long for a data: address: an owner-only file that lives while the page shows.
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/scrapwell-clip-XXXXXX.html"));
    // The byte order mark makes the engine read UTF-8 whatever the page says.
    if (!file->open() || file->write("\xEF\xBB\xBF") != 3 || file->write(bytes) != bytes.size() ||
        !file->flush()) {
        messages_.showMessage(kClipPageNotShownMessage.arg(file->errorString()),
                              MessageIcon::Error);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(file->fileName());
    clipFiles_->file = std::move(file);
    clipFiles_->allowed.set(url);
    clipPage_->load(url);
#else
    Q_UNUSED(html);
#endif
}

} // namespace scrapwell
