// The Options dialog and the tray icon: the window hidden to the notification area and
// brought back, the close button, "StartMin", and the settings applied after the dialog.

#include "internet/widgets/webpane.h"
#include "paste/pickerlist.h"
#include "platform/soundplayer.h"
#include "settings/autostart.h"
#include "settings/categorypurge.h"
#include "settings/datamove.h"
#include "settings/traybehaviour.h"
#include "settings/widgets/settingsdialog.h"
#include "settings/widgets/trayicon.h"
#include "ui/cliplistmodel.h"
#include "ui/main.h"
#include "ui/moveclip.h"
#include "ui/spellcheck.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

namespace scrapwell {

// Adapts the main window to the TrayWindow interface so that TrayBehaviour can hide, show, raise
// and move it. It also owns the tray icon and tracks the Options dialog while that dialog is open.
struct TfrmMain::SettingsFeature : TrayWindow {
    // Members are initialised in declaration order, so window is set before behaviour is built
    // from *this. TrayBehaviour's calls then come back through the overrides below.
    explicit SettingsFeature(TfrmMain& w) : window(w), behaviour(*this) {}

    // TrayWindow
    void hideWindow() override {
        // Without a notification area a hidden window could not be brought back.
        if (tray)
            window.hide();
        else
            window.showMinimized();
    }
    // show() alone leaves a minimized window minimized, so showNormal restores it first. raise and
    // activateWindow then bring it in front of other windows.
    void showWindow() override {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    }
    void raiseWindow() override {
        window.raise();
        window.activateWindow();
    }
    int windowLeft() const override { return window.x(); }
    // Returns the x just past the right edge of the virtual desktop that spans all screens. For
    // example, two 1920-wide screens side by side give a virtual geometry right of 3839, so the
    // result is 3840. It returns 0 when there is no screen at all.
    int screenWidth() const override {
        const QScreen* screen =
            window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        return screen ? screen->virtualGeometry().right() + 1 : 0;
    }
    void moveLeftEdge(int left) override { window.move(left, window.y()); }
    // True while the Options dialog is open or while any other modal widget is active.
    bool modalDialogOpen() const override {
        return dialog || QApplication::activeModalWidget() != nullptr;
    }

    TfrmMain& window;
    TrayBehaviour behaviour;
    // Stays null when no notification area is available; hideWindow then minimizes the window
    // instead.
    std::unique_ptr<TTrayIcon> tray;
    // Points at the dialog that lives on Options2Click's stack, and only for the length of its
    // exec. The QPointer turns null if that dialog is destroyed.
    QPointer<TfrmSettings> dialog;
};

// The deleter is defined here, where SettingsFeature is a complete type, so that delete sees its
// full definition.
void TfrmMain::SettingsFeatureDeleter::operator()(SettingsFeature* feature) const {
    delete feature;
}

void TfrmMain::connectSettingsCommands() {
    // Created before anything else here: trayBehaviour, mnuHideClick, closeButtonHides and
    // bringForward dereference it without a check, so they must only run after this call.
    settingsFeature_.reset(new SettingsFeature(*this));
    // A value set in services_.trayAvailable takes precedence over detecting the notification
    // area.
    if (services_.trayAvailable.value_or(TTrayIcon::available())) {
        TrayCommands commands;
        commands.captureOn = mnuCapOn;
        commands.magicPaste = mnuMagicPaste;
        commands.captureScreen = mnuCaptureScreen;
        commands.captureArea = mnuCaptureArea;
        commands.exit = mnuExit;
        commands.options = [this] { Options2Click(); };
        commands.setDefaultCategory = [this] {
            // The chooser comes back null while another chooser is already open, and in that case
            // nothing is shown.
            if (TfrmMoveClip* chooser = SetDefaultCategory1Click())
                chooser->show();
        };
        commands.moveLastClip = [this] {
            if (TfrmMoveClip* chooser = MoveClip1Click())
                chooser->show();
        };
        // Name and key pairs of the recent clips, Trash included. The list is empty while the
        // stores are not open.
        commands.recentClips = [this] {
            std::vector<std::pair<QString, QString>> clips;
            if (stores_)
                for (const PickerRow& row : pickerRows(stores_->Details, settings_.numClips, true))
                    clips.emplace_back(row.name, row.clipKey);
            return clips;
        };
        commands.copyClip = [this](const QString& clipKey) { CopyClipToClipboard(clipKey); };
        // Falls back to a theme icon, then to a style icon, when the application has no window
        // icon.
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = QIcon::fromTheme(QStringLiteral("edit-paste"),
                                    style()->standardIcon(QStyle::SP_FileDialogContentsView));
        settingsFeature_->tray =
            std::make_unique<TTrayIcon>(settingsFeature_->behaviour, std::move(commands), icon);
        // Message boxes shown while the window is in the tray must not end the application
        // when they close: only closing the main window does (closeEvent).
        QApplication::setQuitOnLastWindowClosed(false);
    }
    mnuHide->setEnabled(true);
    connect(mnuHide, &QAction::triggered, this, [this] { mnuHideClick(); });
    mnuOptions->setEnabled(true);
    connect(mnuOptions, &QAction::triggered, this, [this] { Options2Click(); });
}

// False before connectSettingsCommands has run.
bool TfrmMain::HiddenToTray() const {
    return settingsFeature_ && settingsFeature_->behaviour.HiddenToTray();
}

TTrayIcon* TfrmMain::trayIcon() const {
    return settingsFeature_ ? settingsFeature_->tray.get() : nullptr;
}

TrayBehaviour& TfrmMain::trayBehaviour() {
    return settingsFeature_->behaviour;
}

TfrmSettings* TfrmMain::settingsDialog() const {
    return settingsFeature_ ? settingsFeature_->dialog.data() : nullptr;
}

void TfrmMain::mnuHideClick() {
    settingsFeature_->behaviour.mnuHideClick();
}

// The close button never hides the window once it is closed or after the database failed.
// Otherwise TrayBehaviour decides, using the closeButton setting.
bool TfrmMain::closeButtonHides() {
    return !closed() && !DatabaseFailed &&
           settingsFeature_->behaviour.closeButton(settings_.closeButton);
}

void TfrmMain::activateTray() {
    if (TTrayIcon* tray = trayIcon())
        tray->setActive(true);
}

// With StartMin 1 and a tray icon, nothing is shown. shownOnce_ is set, and FormShow and
// firstActivation are called directly.
void TfrmMain::showAtStart() {
    if (settings_.startMin == 1 && trayIcon()) {
        // Straight into the tray: the window is never mapped.
        shownOnce_ = true;
        FormShow();
        firstActivation();
        return;
    }
    // With StartMin 1 but no tray, the window starts minimized to the taskbar instead.
    if (settings_.startMin == 1)
        setWindowState(windowState() | Qt::WindowMinimized);
    show();
}

void TfrmMain::bringForward() {
    if (closed())
        return;
    settingsFeature_->showWindow();
    // Tells TrayBehaviour that the window is visible again.
    settingsFeature_->behaviour.shown();
}

// Only one Options dialog at a time, and only while the stores are open.
void TfrmMain::Options2Click() {
    if (settingsDialog() || !stores_)
        return;
    SettingsFeature& feature = *settingsFeature_;
    qdb::TQDB& categories = stores_->Categories;
    // A purge code that cannot be read leaves the no-purge code in place.
    QString defaultCode = kNoPurgeCode;
    QString trashCode = kNoPurgeCode;
    try {
        if (!DefaultCategoryKey.isEmpty())
            defaultCode = PurgeCodeOf(categories, DefaultCategoryKey);
        trashCode = PurgeCodeOf(categories, kTrashCategoryKey);
    } catch (const qdb::EQDBError&) {
    }
    PurgeChoice defaultChoice = purgeChoiceOf(defaultCode);
    PurgeChoice trashChoice = purgeChoiceOf(trashCode);

    OptionsSources sources;
    sources.loaded = settings_;
    sources.pickerHotkey = services_.settings.readString(QStringLiteral("PPickerHK"));
    sources.treeAutoExpand = AutoExpand;
    sources.expandedOnStart = ExpandedOnStart;
    const QColor link = clipList->linkColour();
    // Packs the colour with red in the low byte. For example, red 0x12, green 0x34 and blue 0x56
    // give 0x563412.
    sources.linkColour = link.red() | (link.green() << 8) | (link.blue() << 16);
    sources.imageScale = ImageScale;
    sources.spellLanguage = SpellLanguage;
    sources.defaultPurge = defaultChoice;
    sources.trashPurge = trashChoice;
    sources.startAtLogin = startsAtLogin();

    SettingsDialogServices services{services_.messages};
    services.sound = &desktop().sound;
    services.fonts = QFontDatabase::families();
    services.languages = installedLanguages(SpellDictionaryFolders);
    services.webBrowserAvailable = WebBrowserAvailable;
    services.dataDir = dataDir();
    services.webHistoryDeleted = [this] {
        if (TWebPane* pane = webPane())
            pane->deleteHistory();
    };
    // Captures locals by reference, so it is only valid during dialog.exec below. It updates the
    // two purge choices that are applied after the dialog closes.
    services.accept = [&](const OptionsForm& form) {
        writeOptionsForm(services_.settings, form, false);
        defaultChoice = chosenDefaultPurge(form);
        trashChoice = chosenTrashPurge(form);
        // The login entry is only touched when the choice differs from the current state.
        if (form.startAtLogin != startsAtLogin() &&
            !setStartAtLogin(form.startAtLogin, QCoreApplication::applicationFilePath()))
            services_.messages.showMessage(kAutostartFailedMessage.arg(autostartFile()),
                                           MessageIcon::Error);
        // A successful move saves "DataDir" itself, before the old files go.
        const DataMoveResult moved = moveDataDirectory(*stores_, form.dataDir, services_.settings);
        if (!moved.ok)
            services_.messages.showMessage(moved.error, MessageIcon::Error);
        return true;
    };

    // The hotkey box receives the key combination itself.
    UnregisterPastePickerHotKey();
    // The dialog is built from the loaded settings plus the values gathered in sources.
    TfrmSettings dialog(std::move(services), optionsFormFrom(sources), this);
    feature.dialog = &dialog;
    dialog.exec();
    feature.dialog = nullptr;

    // After a cancel, the two choices are still the ones derived from the old codes.
    try {
        if (!DefaultCategoryKey.isEmpty())
            applyCategoryPurge(categories, services_.settings, DefaultCategoryKey, defaultCode,
                               defaultChoice);
        applyCategoryPurge(categories, services_.settings, kTrashCategoryKey, trashCode,
                           trashChoice);
    } catch (const qdb::EQDBError& e) {
        services_.messages.showMessage(QString::fromLocal8Bit(e.what()), MessageIcon::Error);
    }
    // Whichever button closed the dialog; this registers the Paste Picker hotkey again.
    LoadSettingsOptions options = services_.settingsOptions;
    // A copy of the options, so the stored services_.settingsOptions stays unchanged.
    options.webBrowserAvailable = WebBrowserAvailable;
    settings_ = LoadSettings(services_.settings, this, options);
}

} // namespace scrapwell
