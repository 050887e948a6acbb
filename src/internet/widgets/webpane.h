#pragma once
// The "Web Browser" page of the viewer's tabs: webbar, the browser and WebStatus. The browser
// (QtWebEngine, some 200 MB) is created when the page is first shown or first navigated.
// Clip HTML is shown in a page of its own that runs no script and loads nothing from outside.

#include "internet/urllaunching.h"
#include "internet/webpanemodel.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <memory>

class QAction;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class QWebEngineView;
class QWebEnginePage;
class QWebEngineProfile;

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

class TWebPane : public QWidget, public WebPaneHost {
    Q_OBJECT
public:
    // This build has the browser engine.
    static bool available();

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
    bool browserCreated() const { return view_ != nullptr; }
    QWebEngineView* view() const { return view_; }
    QWebEnginePage* clipPage() const { return clipPage_; }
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ensureView();
    void navigateTo(const QString& address);
    void navigationComplete();
    void loadAddressList();

    WebPaneModel& model_;
    QString homeFolder_;
    UserMessages& messages_;
    QVBoxLayout* layout_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QWebEngineProfile* clipProfile_ = nullptr;
    QWebEnginePage* webPage_ = nullptr;
    QWebEnginePage* clipPage_ = nullptr;
    struct ClipFiles;
    std::unique_ptr<ClipFiles> clipFiles_;
    bool loading_ = false;
    bool homeShown_ = false;
    bool listLoaded_ = false;
};

} // namespace scrapwell
