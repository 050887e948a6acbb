#pragma once
// The clipboard capture: the viewer hook, CaptureClipboard with its gate, the branch per
// clipboard format, the duplicate and size tests, the rules and the clip creation, and the
// source detection of the main timer (Timer1Timer and the browser's answer).

#include "paste/pasteact.h"
#include "platform/browserinquiry.h"
#include "platform/clipboardchain.h"
#include "platform/clipboardreader.h"
#include "platform/clipboardwriter.h"
#include "platform/desktopinput.h"
#include "platform/desktopwindows.h"
#include "platform/messages.h"
#include "platform/soundplayer.h"
#include "platform/windowhandle.h"
#include "rules/rules.h"

#include <QString>
#include <optional>

namespace scrapwell {

class ClipCreator;
class EditCache;
class ImageCache;
class SettingsBackend;
struct LoadedSettings;

// The two chain messages of the hidden window.
inline constexpr quint32 WM_DRAWCLIPBOARD = 0x0308;
inline constexpr quint32 WM_CHANGECBCHAIN = 0x030D;

struct ViewerMessage {
    quint32 msg = WM_DRAWCLIPBOARD;
    WindowHandle wParam = kNoWindow; // WM_CHANGECBCHAIN: the window leaving the chain
    WindowHandle lParam = kNoWindow; // WM_CHANGECBCHAIN: the window after it
};

inline const QString kCaptureOnCaption = QStringLiteral("Capture O&n");
inline const QString kCaptureOnHint = QStringLiteral("Switch clip capture on and off");
inline const QString kReconnectCaption = QStringLiteral("&Reconnect to Clipboard Chain");
inline const QString kReconnectHint = QStringLiteral("Re-establish link in Clipboard Chain");
inline const QString kDefaultIETitle = QStringLiteral("Microsoft Internet Explorer");
inline const QString kBrowserInquiryTopic = QStringLiteral("WWW_GetWindowInfo");
inline const QString kBrowserInquiryItem = QStringLiteral("0xFFFFFFFF");

// What the capture needs from the main window; it also holds the Paste Picker's hotkey, which
// a rule's paste releases around its keys.
class CaptureHost : public PasteHotkeyHolder {
public:
    virtual ~CaptureHost() = default;
    // Timer1 on or off.
    virtual void setTimerEnabled(bool on) = 0;
    // The main window, whose own copies are not captured.
    virtual WindowHandle mainWindow() = 0;
    // CopyingClip: the application is writing the clipboard itself.
    virtual bool copyingClip() = 0;
    // The category of clips no rule files elsewhere (used when no rules are connected).
    virtual QString defaultCategoryKey() = 0;
    virtual void processPendingEvents() = 0;
    // tbSaveClick as "SaveWhen" says.
    virtual void saveStores() = 0;
    // ShownItemIndex := -1.
    virtual void resetShownItem() = 0;
    // The cache tuning step of every timer tick.
    virtual void tuneStoreCaches() = 0;
};

// ApplyRules and ReplaceByList as the capture calls them.
class CaptureRules {
public:
    virtual ~CaptureRules() = default;
    virtual RuleOutcome ApplyRules(const QString& name, const QString& window, int typeCode,
                                   const QString& text, const QString& url) = 0;
    // Nothing when the search list cannot be applied; the clip is then not stored.
    virtual std::optional<QString> ReplaceByList(const QString& text, const QString& searchList,
                                                 const QString& replaceList) = 0;
};

struct CaptureServices {
    ClipboardReader& clipboard;
    ClipboardViewerChain& chain;
    DesktopWindows& windows;
    BrowserInquiry& browser;
    SoundPlayer& sound;
    ClipCreator& creator;
    EditCache& editCache;
    ImageCache& imageCache;
    CaptureHost& host;
    UserMessages& messages;
    // The settings as loaded; reloading them changes what the next capture does.
    const LoadedSettings& settings;
    // Where "CaptureOff" is written.
    SettingsBackend& settingsBackend;
    // Activation and typing of the rules' paste into a window; no paste when null.
    DesktopInput* input = nullptr;
    // Lends a terminal the copied text as its primary selection during that paste.
    ClipboardWriter* clipboardWriter = nullptr;
};

// What one notification did, for the status of the application and for tests.
enum class CaptureResult {
    Stored,        // AddClip ran
    CaptureOff,    // the switch is off
    OwnWrite,      // CopyingClip, or the clipboard is this process's own
    OwnWindow,     // copied inside the main window
    Password,      // offered as a password
    NotReadable,   // the clipboard could not be opened or a format could not be fetched
    NoFormat,      // none of the formats captured (or only a file list with "IgnoreHDROPS")
    Duplicate,     // the same text as LastCapturedText
    TooLarge,      // over "TextSize" / "ImageSize"
    IgnoredByRule, // a rule ignores it
    RuleFailed,    // the rule's search list could not be applied
    Failed,        // an unexpected error, shown to the user
};

class CapturePipeline {
public:
    explicit CapturePipeline(CaptureServices services);
    ~CapturePipeline();
    CapturePipeline(const CapturePipeline&) = delete;
    CapturePipeline& operator=(const CapturePipeline&) = delete;

    // May be null: every clip then goes to the host's default category.
    void setRules(CaptureRules* rules) { rules_ = rules; }

    // ---- Chain ----
    // Start-up: NextViewer := join().
    void joinChain();
    // Shutdown: leaves the chain and stops Timer1.
    void leaveChain();
    void ReconnecttoClipboardChain1Click();
    // Handles WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN; false always, so the message also takes
    // its normal course.
    bool ClipboardHook(const ViewerMessage& message);
    // WM_DRAWCLIPBOARD. Unexpected errors are shown and end the capture; the notification is
    // passed on and Timer1 enabled on every path.
    CaptureResult CaptureClipboard();

    // ---- Capture switch (mnuCapOn / popCapOn, setting "CaptureOff") ----
    bool captureOn() const { return captureOn_; }
    // As LoadSettings found it; writes nothing.
    void setCaptureOn(bool on) { captureOn_ = on; }
    // Turns the switch over and writes "CaptureOff"; returns the new state.
    bool mnuCapOnClick();
    // The screen captures put their picture on the clipboard to be stored like any copied
    // bitmap: the next notification of this process's own clipboard is captured once, from
    // whatever window. Writes under CopyingClip stay uncaptured.
    void admitOwnWrite() { ownWriteAdmitted_ = true; }

    // ---- Source detection ----
    void Timer1Timer();
    void DDERequestResponse(const QString& reply);

    // A rule's paste: the clipboard is pasted into target (Shift+Insert for a terminal,
    // Ctrl+V otherwise) and the window that was in front is activated again.
    void PasteIntoWindow(WindowHandle target);

    WindowHandle NextViewer = kNoWindow;
    qint32 CopyCount = 0;
    QString LastCapturedText;
    QString BrowserURL;
    bool AddressBarBusy = false;
    // The title fragment of Internet Explorer windows.
    QString IETitle = kDefaultIETitle;

private:
    struct Capture;
    CaptureResult capture(Capture& c);
    CaptureResult readBranch(Capture& c);
    CaptureResult store(Capture& c);
    void settleUrl(Capture& c);
    bool isOpera(WindowHandle window);
    void passOn(Capture& c);
    // Puts back what the text buffer held before a duplicate came in.
    void restoreEditCache(Capture& c);

    CaptureServices s_;
    CaptureRules* rules_ = nullptr;
    bool captureOn_ = true;
    bool ownWriteAdmitted_ = false;
    // Captures under way (a nested one runs while an outer one processes events).
    int captureDepth_ = 0;
};

} // namespace scrapwell
