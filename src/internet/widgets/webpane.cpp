#include "internet/widgets/webpane.h"

#include "internet/widgets/webbrowser.h"
#include "platform/moduledirs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

QT_BEGIN_NAMESPACE
// Qt's own hooks for the context the engine shares, which QtWebEngine declares the same way.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace scrapwell {

void AddressBox::showPopup() {
    emit popupOpened();
    QComboBox::showPopup();
}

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

const QString kModuleFile = QStringLiteral("scrapwell_webengine.so");

std::optional<QStringList>& chosenModuleDirs() {
    static std::optional<QStringList> dirs;
    return dirs;
}

// The module's path, found by its metadata alone: the library is not loaded. Empty with the
// reason in problem when there is none.
QString findModule(QString* problem) {
    QStringList looked;
    for (const QString& dir : TWebPane::moduleDirs()) {
        const QString path = dir + QLatin1Char('/') + kModuleFile;
        looked << path;
        if (!QFileInfo(path).isFile())
            continue;
        const QJsonObject meta = QPluginLoader(path).metaData();
        if (meta.value(QLatin1String("IID")).toString() ==
            QLatin1String(ScrapwellWebBrowserModule_iid))
            return path;
        if (problem)
            *problem = kWebBrowserNotFoundMessage.arg(
                path + QStringLiteral(" is not a web browser module of this version"));
        return {};
    }
    if (problem)
        *problem = kWebBrowserNotFoundMessage.arg(QStringLiteral("looked for ") +
                                                  looked.join(QStringLiteral(", ")));
    return {};
}

// The engine draws into an OpenGL context shared with the application's, which Qt makes at
// start when Qt::AA_ShareOpenGLContexts is set; that would load the OpenGL driver into every
// start, so it is made here, before the module, instead. False when there is no OpenGL.
bool makeSharedOpenGlContext() {
    if (qt_gl_global_share_context())
        return true;
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create())
        return false;
    // Lives as long as the application, as Qt's own would.
    qt_gl_set_global_share_context(context.release());
    return true;
}

} // namespace

bool TWebPane::available(QString* problem) {
#if SCRAPWELL_HAVE_WEBENGINE
    return !findModule(problem).isEmpty();
#else
    Q_UNUSED(problem);
    return false;
#endif
}

QStringList TWebPane::moduleDirs() {
    if (chosenModuleDirs())
        return *chosenModuleDirs();
    return scrapwell::moduleDirs(QStringLiteral(SCRAPWELL_BUILD_MODULE_DIR));
}

void TWebPane::setModuleDirs(std::optional<QStringList> dirs) {
    chosenModuleDirs() = std::move(dirs);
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
    connect(tbWBBack, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->back();
    });
    connect(tbWBForward, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->forward();
    });
    connect(tbStop, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->stop();
    });
    connect(tbWBReload, &QAction::triggered, this, [this] {
        if (browser_)
            browser_->reload();
    });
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
    // The browser goes first: nothing of its pages reaches the pane (or the model it refers
    // to) while they go, and the clip page's file outlives it.
    browser_.reset();
}

QWidget* TWebPane::view() const {
    return browser_ ? browser_->view() : nullptr;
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
    if (!homeShown_ && !browser_)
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

bool TWebPane::ensureBrowser() {
    if (browser_)
        return true;
    if (browserFailed_)
        return false;
    QString error;
    WebBrowserModule* module = nullptr;
    const QString path = findModule(&error);
    if (!path.isEmpty()) {
        // The context first, so that the engine finds it when loaded.
        const bool openGl = makeSharedOpenGlContext();
        // Never unloaded: the browser's code lives there as long as the process.
        QPluginLoader loader(path);
        module = qobject_cast<WebBrowserModule*>(loader.instance());
        if (!module) {
            error = kWebBrowserNotLoadedMessage.arg(
                loader.isLoaded() ? path + QStringLiteral(" is not a web browser module")
                                  : loader.errorString());
        } else if (!openGl) {
            // The engine would end the program without one.
            module = nullptr;
            error = kWebBrowserNotLoadedMessage.arg(QStringLiteral("no OpenGL"));
        }
    }
    if (!module) {
        browserFailed_ = true;
        messages_.showMessage(error, MessageIcon::Error);
        emit browserUnavailable();
        return false;
    }
    WebBrowserEvents events;
    events.loadStarted = [this] { loading_ = true; };
    events.loadFinished = [this] {
        loading_ = false;
        navigationComplete();
    };
    events.linkHovered = [this](const QString& url) { WebStatus->showMessage(url); };
    events.linkRequested = [this](const QUrl& url) { emit linkRequested(url); };
    events.isWebPage = [](const QUrl& url) { return isWebPage(url); };
    browser_ = module->createBrowser(std::move(events));
    layout_->insertWidget(1, browser_->view(), 1);
    if (QLayoutItem* stretch = layout_->itemAt(2); stretch && stretch->spacerItem())
        delete layout_->takeAt(2);
    return true;
}

void TWebPane::navigate(const QUrl& url) {
    // Only web pages and the pane's own files show here; mail and file transfer addresses go
    // to the desktop through LaunchURL.
    if (!isWebPage(url) && !url.isLocalFile()) {
        emit linkRequested(url);
        return;
    }
    if (!ensureBrowser())
        return;
    homeShown_ = true;
    browser_->open(url);
}

void TWebPane::navigationComplete() {
    const QString location = browser_->url().toString();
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
    if (!ensureBrowser())
        return;
    homeShown_ = true;
    // The file of a page shown before goes.
    clipFile_.reset();
    const QByteArray bytes = html.toUtf8();
    if (percentEncodedSize(bytes) <= kLongestDataUrl) {
        browser_->showClipHtml(html);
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
    clipFile_ = std::move(file);
    browser_->showClipFile(url);
}

} // namespace scrapwell
