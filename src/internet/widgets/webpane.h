#pragma once
// The "Web Browser" page of the viewer's tabs: webbar, the browser and WebStatus. The browser
// (QtWebEngine, some 200 MB) is loaded from its module and created when the page is first shown
// or first navigated. Clip HTML is shown in a page of its own that runs no script and loads
// nothing from outside.

#include "internet/urllaunching.h"
#include "internet/webpanemodel.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QStatusBar;
class QTemporaryFile;
class QToolBar;
class QVBoxLayout;

namespace scrapwell {

// The address box: its drop-down opening is what makes a chosen entry navigate.
class AddressBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void popupOpened();
};

inline const QString kClipPageNotShownMessage =
    QStringLiteral("The clip could not be shown as HTML: its page could not be written to a "
                   "temporary file (%1).");
inline const QString kWebBrowserNotFoundMessage =
    QStringLiteral("The web browser module was not found (%1): the Web Browser tab is left out.");
inline const QString kWebBrowserNotLoadedMessage =
    QStringLiteral("The web browser could not be loaded (%1): the Web Browser tab is left out.");

class WebBrowser;

class TWebPane : public QWidget, public WebPaneHost {
    Q_OBJECT
public:
    // This build has the browser engine and its module is there. When not, problem (if given)
    // says why, or stays empty for a build without the engine. The module is not loaded here.
    static bool available(QString* problem = nullptr);
    // The folders the module is looked for in: the build tree's for a program of the build
    // tree, else the installed one relative to the executable. Tests point it elsewhere;
    // nullopt goes back to those.
    static QStringList moduleDirs();
    static void setModuleDirs(std::optional<QStringList> dirs);

    // Takes webbar and WebStatus into the page. homeFolder gets "index.html".
    TWebPane(WebPaneModel& model, QToolBar* webbar, QStatusBar* webStatus, QString homeFolder,
             UserMessages& messages, QWidget* parent = nullptr);
    ~TWebPane() override;

    // WebPaneHost
    void navigate(const QUrl& url) override;
    void showWebTab() override { emit webTabRequested(); }

    // "View as HTML": html rendered without scripts and without loading anything. A page too
    // long for a data: address is shown from an owner-only temporary file, removed when
    // another page is shown or the pane goes.
    void showHtml(const QString& html);
    // Opens the home page, writing it first when missing.
    void showHome();
    // A page is loading.
    bool busy() const { return loading_; }
    // The browser exists (it is made on first use).
    bool browserCreated() const { return browser_ != nullptr; }
    // The browser's view, "WebBrowser"; null before first use.
    QWidget* view() const;
    // "Delete Web History" of the options dialog: the file and the address list.
    void deleteHistory();

    QAction* LaunchLocal = nullptr;
    QAction* tbWBBack = nullptr;
    QAction* tbWBForward = nullptr;
    AddressBox* cboURL = nullptr;
    QAction* tbStop = nullptr;
    QAction* tbWBReload = nullptr;
    QAction* tbFS = nullptr;
    QStatusBar* WebStatus = nullptr;

signals:
    void launchLocalRequested();
    void fullViewRequested();
    void webTabRequested();
    // A link clicked in clip HTML or to an address other than a web page, and an address
    // other than a web page given to navigate(): opened like any address from a clip.
    void linkRequested(const QUrl& url);
    // The browser's module could not be loaded (the message has been shown): the pane is of
    // no use from now on.
    void browserUnavailable();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ensureBrowser();
    void navigateTo(const QString& address);
    void navigationComplete();
    void loadAddressList();

    WebPaneModel& model_;
    QString homeFolder_;
    UserMessages& messages_;
    QVBoxLayout* layout_ = nullptr;
    std::unique_ptr<WebBrowser> browser_;
    // The page too long for a data: address, while it is shown.
    std::unique_ptr<QTemporaryFile> clipFile_;
    bool loading_ = false;
    bool browserFailed_ = false;
    bool homeShown_ = false;
    bool listLoaded_ = false;
};

} // namespace scrapwell
