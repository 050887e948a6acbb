// The internet features in the main window: the "Web Browser" tab, LaunchURL, sending a clip by
// e-mail and posting a bookmark. The features live in src/internet; this connects them.

#include "content/bmp.h"
#include "content/reformat.h"
#include "content/rtfwriter.h"
#include "internet/bookmark.h"
#include "internet/clipmailer.h"
#include "internet/productlinks.h"
#include "internet/urllaunching.h"
#include "internet/webpanemodel.h"
#include "internet/widgets/smtp.h"
#include "internet/widgets/webpane.h"
#include "platform/platformfactory.h"
#include "platform/secretstore.h"
#include "ui/clipcommands.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace scrapwell {

struct InternetFeatures {
    InternetFeatures(UrlLauncher& launcher, UserMessages& messages,
                     std::function<QString()> dataDir)
        : launching(launcher, messages), webModel(std::move(dataDir)),
          secrets(PlatformFactory().createSecretStore()) {}
    UrlLaunching launching;
    WebPaneModel webModel;
    TWebPane* pane = nullptr;
    std::unique_ptr<SecretStore> secrets;
};

TWebPane* TfrmMain::webPane() const {
    return internet_ ? internet_->pane : nullptr;
}

void TfrmMain::SetUpWebPane() {
    QString problem;
    WebBrowserAvailable = TWebPane::available(&problem);
    if (!WebBrowserAvailable) {
        // A build with the engine but without its module: said where it would be seen first.
        if (!problem.isEmpty())
            qWarning("%s", qPrintable(problem));
        return;
    }
    auto* pane = new TWebPane(internet_->webModel, webbar, WebStatus, applicationFolder(),
                              services_.messages);
    internet_->pane = pane;
    internet_->launching.setWebPane(pane);
    tc1->addTab(pane, QStringLiteral("Web Browser"));
    pane->setStatusTip(longHint(kPressF1Hint));
    connect(pane, &TWebPane::fullViewRequested, this, [this] { FullPane(); });
    connect(pane, &TWebPane::webTabRequested, this, [this] {
        tc1->setCurrentIndex(int(ViewerTab::WebBrowser));
        tc1Change();
    });
    connect(pane, &TWebPane::launchLocalRequested, this, [this] {
        const int row = selectedClipRow();
        if (row < 0)
            return;
        const QString address = clipList->packedRow(row).text(kUrlColumn);
        if (const std::optional<QUrl> url = launchableAddress(address))
            internet_->pane->navigate(*url);
        else if (!address.isEmpty())
            services_.messages.showMessage(kRefusedAddressMessage.arg(address),
                                           MessageIcon::Warning);
    });
    connect(pane, &TWebPane::linkRequested, this,
            [this](const QUrl& url) { LaunchURL(url.toString()); });
    // A module that does not load leaves the window as a build without the engine: no tab,
    // addresses go to the desktop, no "View as HTML". Queued: the pane may be showing itself.
    connect(
        pane, &TWebPane::browserUnavailable, this,
        [this, pane] {
            WebBrowserAvailable = false;
            internet_->pane = nullptr;
            internet_->launching.setWebPane(nullptr);
            if (const int tab = tc1->indexOf(pane); tab >= 0)
                tc1->removeTab(tab);
            webbar->hide();
            WebStatus->hide();
            for (QAction* action : {mnuViewAsHTML, vpViewAsHTML})
                if (action)
                    action->setEnabled(false);
        },
        Qt::QueuedConnection);
}

void TfrmMain::LaunchURL(const QString& address, bool showTab) {
    internet_->launching.setUrlLaunch(settings_.urlLaunch);
    internet_->launching.LaunchURL(address, showTab);
}

void TfrmMain::mnuSMTPClick() {
    if (settings_.email.isEmpty() || settings_.smtpServer.isEmpty()) {
        services_.messages.showMessage(kEmailSettingsMissingMessage, MessageIcon::Information);
        return;
    }
    const int row = selectedClipRow();
    if (row < 0)
        return;
    MailContent content;
    content.bitmap =
        clipTypeFromName(clipList->packedRow(row).text(kTypeColumn)) == ClipType::Bitmap;
    if (content.bitmap) {
        content.attachment = writeBmp(ShownImage);
    } else {
        content.text = EditView->toPlainText();
        content.attachment = writeRtf(*EditView->document());
    }
    MailSettings mail{
        settings_.email, settings_.smtpServer, services_.settings.readString(kSmtpUserSetting), {}};
    SecretStore* secrets = services_.secrets ? services_.secrets : internet_->secrets.get();
    ClipMailer mailer(dataDir(), applicationFolder(), std::move(mail), secrets);
    TfrmSMTP dialog(mailer, std::move(content), services_.messages, this);
    dialog.exec();
}

void TfrmMain::mnudeliciousClick() {
    if (settings_.delicious.isEmpty()) {
        services_.messages.showMessage(bookmarkMissingUserMessage(), MessageIcon::Information);
        return;
    }
    const int row = selectedClipRow();
    if (row < 0)
        return;
    const PackedClipRow& r = clipList->packedRow(row);
    internet_->launching.setUrlLaunch(settings_.urlLaunch);
    internet_->launching.LaunchURL(
        bookmarkPostAddress(r.text(kUrlColumn), r.text(kNameColumn), EditView->toPlainText()));
}

void TfrmMain::mnuViewHTMLClick() {
    TWebPane* pane = webPane();
    if (!pane)
        return;
    pane->showHtml(viewAsHtmlSource(memoComments->toPlainText(), EditView->toPlainText()));
    tc1->setCurrentIndex(int(ViewerTab::WebBrowser));
    tc1Change();
}

void TfrmMain::connectInternetCommands() {
    UrlLauncher& launcher = services_.urlLauncher ? *services_.urlLauncher : desktopLauncher();
    internet_ = std::make_shared<InternetFeatures>(launcher, services_.messages,
                                                   [this] { return dataDir(); });
    const auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    on(mnuEmail, [this] { mnuSMTPClick(); });
    on(popEmail, [this] { mnuSMTPClick(); });
    mnuPostBookmark->setText(bookmarkCommandCaption());
    mnuPostBookmark->setStatusTip(QStringLiteral("Post the clip's web address to ") +
                                  kBookmarkServiceName);
    on(mnuPostBookmark, [this] { mnudeliciousClick(); });
    on(mnuLaunchURL, [this] {
        const int row = selectedClipRow();
        if (row >= 0)
            LaunchURL(clipList->packedRow(row).text(kUrlColumn));
    });
    on(mnuViewAsHTML, [this] { mnuViewHTMLClick(); });
    on(vpViewAsHTML, [this] { mnuViewHTMLClick(); });
    for (const auto& [action, address] : {std::pair{mnuDonate, kDonateAddress},
                                          std::pair{mnuOtherSoftware, kOtherSoftwareAddress}}) {
        action->setEnabled(true);
        on(action, [this, address] { LaunchURL(address); });
    }
}

} // namespace scrapwell
