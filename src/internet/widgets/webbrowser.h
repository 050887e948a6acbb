#pragma once
// The browser of the web pane, made by a module of its own (scrapwell_webengine) that is loaded
// on first use: QtWebEngine and the OpenGL it brings (some 200 MB mapped) stay out of a start
// that never shows a web page. Nothing here names QtWebEngine.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace scrapwell {

// What the browser tells the pane.
struct WebBrowserEvents {
    // The web page (not a clip page) starts and ends a load.
    std::function<void()> loadStarted;
    std::function<void()> loadFinished;
    std::function<void(const QString& url)> linkHovered;
    // A link clicked that the browser does not open itself.
    std::function<void(const QUrl& url)> linkRequested;
    // The addresses the web page opens from the web.
    std::function<bool(const QUrl& url)> isWebPage;
};

class WebBrowser {
public:
    virtual ~WebBrowser() = default;
    // The view, object name "WebBrowser"; the pane puts it into its layout.
    virtual QWidget* view() = 0;
    // Opens an address of the web, or a local file the pane wrote itself, in the web page.
    virtual void open(const QUrl& url) = 0;
    // Shows clip HTML in the page that runs no script and loads nothing.
    virtual void showClipHtml(const QString& html) = 0;
    // The same from a file: the one local file the clip page may load.
    virtual void showClipFile(const QUrl& file) = 0;
    // The web page's address.
    virtual QUrl url() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
};

// The module's root object.
class WebBrowserModule {
public:
    virtual ~WebBrowserModule() = default;
    virtual std::unique_ptr<WebBrowser> createBrowser(WebBrowserEvents events) = 0;
};

} // namespace scrapwell

// The interface's version: a module of another version is not loaded.
#define ScrapwellWebBrowserModule_iid "org.scrapwell.WebBrowserModule/1"
Q_DECLARE_INTERFACE(scrapwell::WebBrowserModule, ScrapwellWebBrowserModule_iid)
