// Clipboard capture in the main window: the session's clipboard and windows, the rules of the
// data directory, Timer1 and the handlers of the capture menu items.

#include "model/storecache.h"
#include "platform/clipboardnotifier.h"
#include "platform/clipboardwriter.h"
#include "platform/globalhotkeys.h"
#include "platform/platformfactory.h"
#include "rules/rules.h"
#include "ui/main.h"

#include <QTimer>
#include <array>

namespace scrapwell {

// The session's desktop services, owned by the main window when no others were given.
struct CaptureDesktop {
    // Creates every desktop service from the given factory, in the order of the member
    // declarations below.
    explicit CaptureDesktop(const PlatformFactory& platform)
        : notifier(platform.createClipboardNotifier()), clipboard(platform.createClipboardReader()),
          chain(platform.createClipboardViewerChain()), windows(platform.createDesktopWindows()),
          browser(platform.createBrowserInquiry()), sound(platform.createSoundPlayer()),
          input(platform.createDesktopInput()), clipboardWriter(platform.createClipboardWriter()),
          hotkeys(platform.createGlobalHotkeys()) {}
    std::unique_ptr<ClipboardNotifier> notifier;
    std::unique_ptr<ClipboardReader> clipboard;
    std::unique_ptr<ClipboardViewerChain> chain;
    std::unique_ptr<DesktopWindows> windows;
    std::unique_ptr<BrowserInquiry> browser;
    std::unique_ptr<SoundPlayer> sound;
    std::unique_ptr<DesktopInput> input;
    std::unique_ptr<ClipboardWriter> clipboardWriter;
    std::unique_ptr<GlobalHotkeys> hotkeys;
    // Members are initialised in declaration order, so this is built after all the pointers above
    // are set. The first six are dereferenced, so the factory must return non-null objects for
    // them. Input, hotkeys and the writer are passed as pointers and may be null.
    CaptureServicesOverride services{*notifier,   *clipboard,    *chain,
                                     *windows,    *browser,      *sound,
                                     input.get(), hotkeys.get(), clipboardWriter.get()};
};

// The context holds pointers into the stores, settings and switch, so it is valid only while they
// live. The data directory is taken as it is at the time of the call.
RuleContext ruleContextOf(DataStores& stores, SettingsBackend& settings,
                          const RulesSwitch& rulesSwitch) {
    RuleContext context;
    context.rules = &stores.Rules;
    context.categories = &stores.Categories;
    context.dataDir = stores.dataDir();
    context.settings = &settings;
    context.rulesSwitch = &rulesSwitch;
    return context;
}

namespace {

// The rules of the open stores; a search list that cannot be applied is shown to the user.
class StoreCaptureRules : public CaptureRules {
public:
    StoreCaptureRules(DataStores& stores, SettingsBackend& settings, UserMessages& messages,
                      const RulesSwitch& rulesSwitch)
        : stores_(stores), settings_(settings), messages_(messages), rulesSwitch_(rulesSwitch) {}

    // Builds a fresh context on each call, so rules see the current data directory and the
    // switch's current state.
    RuleOutcome ApplyRules(const QString& name, const QString& window, int typeCode,
                           const QString& text, const QString& url) override {
        return scrapwell::ApplyRules(ruleContextOf(stores_, settings_, rulesSwitch_), name, window,
                                     typeCode, text, url);
    }

    std::optional<QString> ReplaceByList(const QString& text, const QString& searchList,
                                         const QString& replaceList) override {
        try {
            return scrapwell::ReplaceByList(text, searchList, replaceList);
        } catch (const RuleExpressionError& e) {
            messages_.showMessage(e.message(), MessageIcon::Error);
            return std::nullopt;
        }
    }

private:
    DataStores& stores_;
    SettingsBackend& settings_;
    UserMessages& messages_;
    const RulesSwitch& rulesSwitch_;
};

} // namespace

// The timer is parented to the window, so Qt deletes it with the window. It ticks every 500 ms but
// is started only by startCapture or setTimerEnabled.
void TfrmMain::createTimer1() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Nothing of the capture runs once the close has begun.
        if (closed()) {
            Timer1->stop();
            return;
        }
        // Runs on every tick, even before startCapture has created the pipeline.
        trackMagicPasteTarget();
        if (capture_)
            capture_->Timer1Timer();
    });
}

// Resolves the services once: an injected set from services_ wins. Otherwise a CaptureDesktop is
// built from a default factory and kept in captureDesktop_, so the references in its services stay
// valid. Later calls return the same object.
CaptureServicesOverride& TfrmMain::desktop() {
    if (!desktop_) {
        desktop_ = services_.captureDesktop;
        if (!desktop_) {
            captureDesktop_ = std::make_shared<CaptureDesktop>(PlatformFactory());
            desktop_ = &captureDesktop_->services;
        }
    }
    return *desktop_;
}

void TfrmMain::startCapture() {
    // This may create the desktop services, so it must run before anything below reads them.
    CaptureServicesOverride* desktop = &this->desktop();
    captureRules_ = std::make_unique<StoreCaptureRules>(*stores_, services_.settings,
                                                        services_.messages, rulesSwitch_);
    capture_ = std::make_unique<CapturePipeline>(CaptureServices{
        desktop->clipboard, desktop->chain, desktop->windows, desktop->browser, desktop->sound,
        *clipCreator_, EditCache, ImageCache, *this, services_.messages, settings_,
        services_.settings, desktop->input, desktop->clipboardWriter});
    // The rules object is owned by the window and outlives the pipeline's use of it only while
    // captureRules_ is not replaced.
    capture_->setRules(captureRules_.get());
    commentsPrompt_.input = desktop->input;
    // The pipeline starts in whatever state the menu check shows.
    capture_->setCaptureOn(mnuCapOn->isChecked());
    capture_->joinChain();
    // Each change notice is passed to the pipeline as a WM_DRAWCLIPBOARD hook call. It is dropped
    // once the close has begun or when there is no pipeline.
    connect(&desktop->notifier, &ClipboardNotifier::clipboardChanged, this, [this] {
        if (capture_ && !closed())
            capture_->ClipboardHook({WM_DRAWCLIPBOARD});
    });
    // Started last, so the first tick already finds the pipeline and its rules in place.
    Timer1->start();
}

// The check mark is set from the state the pipeline returns. Without a pipeline, the check is left
// as it is.
void TfrmMain::mnuCapOnClick() {
    if (capture_)
        mnuCapOn->setChecked(capture_->mnuCapOnClick());
}

void TfrmMain::mnuRulesOnClick() {
    mnuRulesOn->setChecked(rulesSwitch_.toggle());
}

void TfrmMain::ReconnecttoClipboardChain1Click() {
    if (capture_)
        capture_->ReconnecttoClipboardChain1Click();
}

// Once closing has begun, a request to start only stops the timer.
void TfrmMain::setTimerEnabled(bool on) {
    if (on && !closed())
        Timer1->start();
    else
        Timer1->stop();
}

WindowHandle TfrmMain::mainWindow() {
    return WindowHandle(internalWinId());
}

void TfrmMain::saveStores() {
    maintenance_->tbSaveClick(settings_.saveWhen);
}

void TfrmMain::setPastePickerHotKeyActive(bool active) {
    if (active)
        registerPastePickerHotkey();
    else
        UnregisterPastePickerHotKey();
}

void TfrmMain::tuneStoreCaches() {
    // Every store but the rules.
    TQDBCache categories(stores_->Categories), details(stores_->Details),
        clipData(stores_->ClipData), notes(stores_->NoteData), hotKeys(stores_->HotKeys);
    // The cache wrappers are locals, so they exist only for the duration of this tuning call.
    const std::array<CacheTunable*, 5> tuned{&categories, &details, &clipData, &notes, &hotKeys};
    scrapwell::tuneStoreCaches(settings_.cacheSize, tuned);
}

} // namespace scrapwell
