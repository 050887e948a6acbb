#pragma once
// The one place that knows which backends serve the running desktop session. Everything above
// src/platform asks here and sees only the interfaces, so another session's backends plug in
// below this line and nothing above it changes.

#include <memory>

class QWidget;

namespace scrapwell {

class BrowserInquiry;
class ClipboardNotifier;
class ClipboardReader;
class ClipboardViewerChain;
class ClipboardWriter;
class DesktopInput;
class DesktopWindows;
class GlobalHotkeys;
class SecretStore;
class SoundPlayer;
class UrlLauncher;
class UserMessages;

class PlatformFactory {
public:
    // Before the application object exists: asks Qt for the platform plugin the session's
    // backends work with. X11's are the ones there are, so a Wayland session runs through
    // XWayland unless the user chose a platform (QT_QPA_PLATFORM).
    static void chooseQtPlatform();

    // The backends are made while the Qt GUI application runs and must not outlive it. Where
    // the session lacks a service (no X server, the offscreen platform) its backend answers
    // "none" instead of failing.
    std::unique_ptr<ClipboardNotifier> createClipboardNotifier() const;
    std::unique_ptr<ClipboardReader> createClipboardReader() const;
    std::unique_ptr<ClipboardViewerChain> createClipboardViewerChain() const;
    std::unique_ptr<ClipboardWriter> createClipboardWriter() const;
    std::unique_ptr<DesktopWindows> createDesktopWindows() const;
    // Activating windows, the caret of the one in front, typing keys.
    std::unique_ptr<DesktopInput> createDesktopInput() const;
    std::unique_ptr<GlobalHotkeys> createGlobalHotkeys() const;
    std::unique_ptr<BrowserInquiry> createBrowserInquiry() const;
    std::unique_ptr<SoundPlayer> createSoundPlayer() const;
    std::unique_ptr<UrlLauncher> createUrlLauncher() const;
    std::unique_ptr<SecretStore> createSecretStore() const;
    // Boxes modal to parent (may be null) and centred over it.
    std::unique_ptr<UserMessages> createUserMessages(QWidget* parent = nullptr) const;
};

} // namespace scrapwell
