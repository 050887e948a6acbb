// Start-up of the main window: settings, the data directory, the six stores and the
// category tree, in the order the rest of the application relies on.

#include "ui/main.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <exception>

namespace scrapwell {

void TfrmMain::FormCreate() {
    try {
        // Data of an older version is converted before anything reads it; on the very first
        // start there is no data directory yet and nothing to convert.
        const QString chosenDataDir = services_.settings.readString(QStringLiteral("DataDir"));
        if (!chosenDataDir.isEmpty()) {
            // Damaged categories are left as they are; the start goes on with what reads.
            const UpgradeResult upgrade = UpgradeDataFiles(chosenDataDir, services_.settings);
            if (!upgrade.damaged.isEmpty())
                services_.messages.showMessage(upgrade.damaged, MessageIcon::Warning);
            UpgradeRuleRecords(chosenDataDir);
        }

        // Without the browser engine the tab pane keeps "Clip" and "Comments".
        SetUpWebPane();
        LoadSettingsOptions options = services_.settingsOptions;
        options.webBrowserAvailable = WebBrowserAvailable;
        settings_ = LoadSettings(services_.settings, this, options);
        FirstRun = settings_.firstRun;
    } catch (const std::exception& e) {
        // Going on without the settings or with half-converted data would write over the
        // user's files at close: end the start like a store failure.
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
        failStartup();
        return;
    }

    if (!QFileInfo(settings_.dataDir).isDir())
        services_.messages.showMessage(kDataDirMissingMessage, MessageIcon::Warning);

    if (!openStores())
        return;
    checkReadOnlyData();

    try {
        CopyingClip = false;
        // "Left"'s default: where the window was when start-up began.
        startLeft_ = x();
        if (settings_.startMin != 1) {
            LoadWindowLayout();
            RePosition(paneLayout().hSplitTop());
        }
        splashProgress(10);
        // Purging would change stores that cannot be written; it runs at the next start.
        if (!dataReadOnly_)
            purgeAtStart();
        splashProgress(80);
        LoadCategoryTree();
        returnFreedHeap();
        startCapture();
        startHotkeys();
        BulkOperation = false;
        DraggingClips = false;
        splashProgress(90);
        FullPaneOn = false;
        splashProgress(100);

        if (services_.settings.readString(QStringLiteral("ExpandOnStart")) ==
                QLatin1String("True") &&
            etCategories->topLevelItemCount() > 0) {
            etCategories->topLevelItem(0)->setExpanded(true);
            ExpandedOnStart = true;
        }
    } catch (const std::exception& e) {
        // The stores are open: show the error and let the run go on, as for any command.
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
}

bool TfrmMain::openStores() {
    DatabaseFailed = false;
    stores_ = std::make_unique<DataStores>();
    maintenance_ =
        std::make_unique<StoreMaintenance>(*stores_, services_.messages, services_.settings);
    stores_->setProgressHandler([this](const QString& name, int percentage) {
        ShowStoreProgress(name, percentage, BulkOperation, *this);
    });
    const DataStores::OpenResult opened = stores_->open(settings_.dataDir);
    if (!opened.ok) {
        failStartup();
        return false;
    }
    const ClipClock& clock = services_.clock ? *services_.clock : systemClock_;
    clipCreator_ = std::make_unique<ClipCreator>(
        ClipStores{stores_->Details, stores_->ClipData, stores_->NoteData}, EditCache, ImageCache,
        services_.messages, clock);
    clipCreator_->setListView(this);
    clipCreator_->setCommentsPrompt(services_.commentsPrompt ? services_.commentsPrompt
                                                             : &commentsPrompt_);
    return true;
}

void TfrmMain::checkReadOnlyData() {
    QStringList readOnly;
    for (const StoreFile& f : kStoreFiles)
        if (stores_->store(f.id).ReadOnly())
            readOnly.append(QString::fromLatin1(f.fileName));
    dataReadOnly_ = !readOnly.isEmpty();
    if (!dataReadOnly_)
        return;
    // Every clip would fail at the stores with a message of its own: no capture this run. The
    // stored "CaptureOff" stays as the user set it, for the next run.
    applyCapture(false);
    mnuCapOn->setEnabled(false);
    const QString text = kReadOnlyDataMessage.arg(QDir::toNativeSeparators(stores_->dataDir()),
                                                  readOnly.join(QStringLiteral(", ")));
    qWarning("%s", qUtf8Printable(text));
    // A box that waits for nobody: the start goes on, and a termination signal can end the run
    // while it shows. Posted, so that it comes up over the window rather than under it.
    QTimer::singleShot(0, this, [this, text] {
        if (!closed())
            services_.messages.showNotice(text, MessageIcon::Warning);
    });
}

void TfrmMain::failStartup() {
    // No backup of a damaged data set at close.
    settings_.backup = false;
    services_.messages.showMessage(kDatabaseProblemMessage, MessageIcon::Information);
    StartupFailed = true;
    DatabaseFailed = true;
    closeOrderly();
}

} // namespace scrapwell
