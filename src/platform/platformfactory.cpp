#include "platform/platformfactory.h"

#include "platform/browserinquiry.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtclipboardwriter.h"
#include "platform/qt/qtmessages.h"
#include "platform/qt/qtsoundplayer.h"
#include "platform/qt/qturllauncher.h"
#include "platform/secret/libsecretstore.h"
#include "platform/wayland/waylandsession.h"
#include "platform/x11/x11clipboardchain.h"
#include "platform/x11/x11desktopinput.h"
#include "platform/x11/x11desktopwindows.h"
#include "platform/x11/x11globalhotkeys.h"

#include <QtGlobal>

namespace scrapwell {

void PlatformFactory::chooseQtPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

std::unique_ptr<ClipboardNotifier> PlatformFactory::createClipboardNotifier() const {
    if (auto session = waylandSession())
        return std::make_unique<WaylandSessionNotifier>(std::move(session));
    return std::make_unique<QtClipboardNotifier>();
}

std::unique_ptr<ClipboardReader> PlatformFactory::createClipboardReader() const {
    if (auto session = waylandSession())
        return std::make_unique<WaylandSessionReader>(std::move(session));
    return std::make_unique<QtClipboardReader>();
}

std::unique_ptr<ClipboardViewerChain> PlatformFactory::createClipboardViewerChain() const {
    return std::make_unique<X11ClipboardViewerChain>();
}

std::unique_ptr<ClipboardWriter> PlatformFactory::createClipboardWriter() const {
    if (auto session = waylandSession())
        return std::make_unique<WaylandSessionWriter>(std::move(session));
    return std::make_unique<QtClipboardWriter>();
}

std::unique_ptr<DesktopWindows> PlatformFactory::createDesktopWindows() const {
    // Without the compositor's list the X11 windows are what can be known.
    if (auto session = waylandSession(); session && session->toplevels.available())
        return std::make_unique<WaylandDesktopWindows>(std::move(session));
    return std::make_unique<X11DesktopWindows>();
}

std::unique_ptr<DesktopInput> PlatformFactory::createDesktopInput() const {
    // Without a virtual keyboard XTest still reaches the X11 windows.
    if (auto session = waylandSession(); session && (session->connection.virtualKeyboardManager() ||
                                                     session->connection.fakeInput()))
        return std::make_unique<WaylandDesktopInput>(std::move(session));
    return std::make_unique<X11DesktopInput>();
}

std::unique_ptr<GlobalHotkeys> PlatformFactory::createGlobalHotkeys() const {
    return std::make_unique<X11GlobalHotkeys>();
}

std::unique_ptr<BrowserInquiry> PlatformFactory::createBrowserInquiry() const {
    return std::make_unique<EmptyBrowserInquiry>();
}

std::unique_ptr<SoundPlayer> PlatformFactory::createSoundPlayer() const {
    return std::make_unique<QtSoundPlayer>();
}

std::unique_ptr<UrlLauncher> PlatformFactory::createUrlLauncher() const {
    return std::make_unique<QtUrlLauncher>();
}

std::unique_ptr<SecretStore> PlatformFactory::createSecretStore() const {
    return std::make_unique<LibSecretStore>();
}

std::unique_ptr<UserMessages> PlatformFactory::createUserMessages(QWidget* parent) const {
    return std::make_unique<QtUserMessages>(parent);
}

} // namespace scrapwell
