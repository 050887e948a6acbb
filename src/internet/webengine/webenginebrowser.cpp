// The web pane's browser on QtWebEngine: a page for the web and a page for clip HTML, which runs
// no script and loads nothing from outside. Loaded by the pane on first use.

#include "internet/widgets/webbrowser.h"

#include <QMutex>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <unistd.h>

namespace scrapwell {

namespace {

// The one local file a clip page may load: the page itself when it is too long for data:.
// Asked from the engine's IO thread.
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
    ClipHtmlPage(QWebEngineProfile* profile, const WebBrowserEvents& events, const ClipFile& file)
        : QWebEnginePage(profile), events_(events), file_(file) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            events_.linkRequested(url);
            return false;
        }
        const QString scheme = url.scheme();
        return mainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("about") ||
                             file_.is(url));
    }

private:
    const WebBrowserEvents& events_;
    const ClipFile& file_;
};

// The page for the web. It shows web pages, the engine's own documents and the local files the
// pane opened itself; a link to anything else goes through LaunchURL's checks instead of to
// whatever program the desktop has for it.
class BrowsingPage : public QWebEnginePage {
public:
    BrowsingPage(QWebEngineProfile* profile, const WebBrowserEvents& events)
        : QWebEnginePage(profile), events_(events) {}
    void allowFile(const QUrl& url) { ownFiles_.insert(url.adjusted(QUrl::RemoveFragment)); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        if (events_.isWebPage(url) || isEngineOwn(url) ||
            (mainFrame && url.isLocalFile() &&
             ownFiles_.contains(url.adjusted(QUrl::RemoveFragment))))
            return true;
        // Only what the user clicked: a page that keeps sending itself elsewhere gets no
        // message each time.
        if (type == NavigationTypeLinkClicked)
            events_.linkRequested(url);
        return false;
    }

private:
    const WebBrowserEvents& events_;
    QSet<QUrl> ownFiles_;
};

class WebEngineBrowser : public WebBrowser {
public:
    explicit WebEngineBrowser(WebBrowserEvents events) : events_(std::move(events)) {
        // Chromium's sandbox cannot run as root; for everyone else it stays on.
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        view_ = new QWebEngineView;
        view_->setObjectName(QStringLiteral("WebBrowser"));
        // The browser owns both pages, so switching between them deletes neither.
        webPage_ = new BrowsingPage(QWebEngineProfile::defaultProfile(), events_);
        view_->setPage(webPage_);
        QObject::connect(webPage_, &QWebEnginePage::loadStarted, view_,
                         [this] { events_.loadStarted(); });
        QObject::connect(webPage_, &QWebEnginePage::loadFinished, view_,
                         [this] { events_.loadFinished(); });
        QObject::connect(webPage_, &QWebEnginePage::linkHovered, view_,
                         [this](const QString& url) { events_.linkHovered(url); });
    }

    ~WebEngineBrowser() override {
        // Nothing of the pages reaches the pane while they go; pages go before their profile,
        // whose interceptor refers to the clip file.
        for (QWebEnginePage* page :
             {static_cast<QWebEnginePage*>(webPage_), static_cast<QWebEnginePage*>(clipPage_)})
            if (page)
                page->disconnect(view_);
        delete view_;
        delete clipPage_;
        delete webPage_;
        delete clipProfile_;
    }

    QWidget* view() override { return view_; }

    void open(const QUrl& url) override {
        if (url.isLocalFile())
            webPage_->allowFile(url);
        if (view_->page() != webPage_)
            view_->setPage(webPage_);
        webPage_->load(url);
    }

    void showClipHtml(const QString& html) override {
        showClipPage(QUrl());
        clipPage_->setHtml(html, QUrl(QStringLiteral("about:blank")));
    }

    void showClipFile(const QUrl& file) override {
        showClipPage(file);
        clipPage_->load(file);
    }

    QUrl url() const override { return webPage_->url(); }
    // The browser's own errors (no page to go back to) are of no concern.
    void back() override { view_->back(); }
    void forward() override { view_->forward(); }
    void stop() override { view_->stop(); }
    void reload() override { view_->reload(); }

private:
    void showClipPage(const QUrl& file) {
        if (!clipPage_) {
            clipProfile_ = new QWebEngineProfile;
            clipProfile_->setUrlRequestInterceptor(
                new BlockOutsideRequests(clipFile_, clipProfile_));
            clipPage_ = new ClipHtmlPage(clipProfile_, events_, clipFile_);
            QWebEngineSettings* s = clipPage_->settings();
            s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
            s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
            s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
            s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
            QObject::connect(clipPage_, &QWebEnginePage::linkHovered, view_,
                             [this](const QString& url) { events_.linkHovered(url); });
        }
        if (view_->page() != clipPage_)
            view_->setPage(clipPage_);
        clipFile_.set(file);
    }

    WebBrowserEvents events_;
    ClipFile clipFile_;
    QWebEngineView* view_ = nullptr;
    BrowsingPage* webPage_ = nullptr;
    QWebEngineProfile* clipProfile_ = nullptr;
    ClipHtmlPage* clipPage_ = nullptr;
};

} // namespace

class WebEngineModule : public QObject, public WebBrowserModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ScrapwellWebBrowserModule_iid)
    Q_INTERFACES(scrapwell::WebBrowserModule)
public:
    std::unique_ptr<WebBrowser> createBrowser(WebBrowserEvents events) override {
        return std::make_unique<WebEngineBrowser>(std::move(events));
    }
};

} // namespace scrapwell

#include "webenginebrowser.moc"
