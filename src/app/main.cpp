// Scrapwell: one copy per user, an optional splash while the main window starts, then the
// message loop until the user exits, a termination signal arrives or the session ends.

#include "ui/main.h"

#include "app/application.h"
#include "app/instancecommand.h"
#include "app/sessionmessages.h"
#include "app/splash.h"
#include "app/startup.h"
#include "common/appfiles.h"
#include "common/appicons.h"
#include "platform/instancechannel.h"
#include "platform/instancelock.h"
#include "platform/platformfactory.h"
#include "platform/portal/portalshortcuts.h"
#include "platform/signalwatcher.h"
#include "settings/settingsbackend.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>
#include <memory>

using namespace scrapwell;

int main(int argc, char** argv) {
    // Termination signals from now on wait for the message loop instead of killing the
    // process half-way through the start.
    SignalWatcher::installHandlers();

    // The lock file names the executable, by which a later start tells a live holder from a
    // dead one; it is taken before anything needs a display, so a second copy ends at once.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QCoreApplication::setApplicationName(
        QFileInfo(executable.isEmpty() ? QString::fromLocal8Bit(argv[0]) : executable).fileName());
    // A command for the running copy, bound to a key in the desktop where hotkeys cannot be
    // grabbed.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString commandError;
    const std::optional<InstanceCommand> command = instanceCommandOf(arguments, &commandError);
    if (!commandError.isEmpty()) {
        fprintf(stderr, "%s\n", qPrintable(commandError));
        return 2;
    }
    // Only a copy that is running keeps this one out; a lock that cannot be made at all must
    // not keep the user from ever starting.
    InstanceLock lock;
    if (lock.tryAcquire() == InstanceLock::Result::HeldByAnother) {
        QCoreApplication core(argc, argv);
        if (command)
            return InstanceChannel().askRunningCopyToRun(command->name, command->argument) ? 0 : 1;
        // The running copy comes forward, also from the tray or with no tray at all.
        InstanceChannel().askRunningCopyToShow();
        return 0;
    }

    // No Qt::AA_ShareOpenGLContexts: it makes the application create an OpenGL context at
    // once, loading the driver (software rendering: LLVM) into every start. The web pane's
    // engine, loaded on first use, renders without a context shared with the widgets.

    PlatformFactory::chooseQtPlatform();

    TApplication app(argc, argv);
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setWindowIcon(applicationIcon());
    // Desktops match the windows to the menu entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("scrapwell"));
    SignalWatcher watcher;

    QSettingsBackend settings;
    setSettingsBackend(&settings);
    const std::unique_ptr<UserMessages> desktopMessages = PlatformFactory().createUserMessages();
    SessionMessages messages(*desktopMessages);
    app.setErrorMessages(&messages);

    auto frmMain = createMainWindow(MainWindowServices{settings, messages, {}, {}, nullptr},
                                    findApplicationFile(kSplashFileName));

    int status = 0;
    if (frmMain->startupFailed()) {
        status = 1;
    } else {
        // Nobody waits to answer a box at the session's end or for a service manager: from
        // such a close on, messages go to the standard error output.
        const auto closeAndQuit = [&frmMain, &messages] {
            messages.endUnattended();
            frmMain->closeOrderly();
            QCoreApplication::quit();
        };
        QObject::connect(&watcher, &SignalWatcher::terminationRequested, &app, closeAndQuit);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                         [&frmMain, &messages](QSessionManager&) {
                             messages.endUnattended();
                             frmMain->closeOrderly();
                         });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
                         [&frmMain] { frmMain->closeOrderly(); });
        watcher.start();
        InstanceChannel channel;
        if (lock.held())
            channel.listen();
        QObject::connect(&channel, &InstanceChannel::showRequested, frmMain.get(),
                         [&frmMain] { frmMain->bringForward(); });
        QObject::connect(&channel, &InstanceChannel::commandRequested, frmMain.get(),
                         [&frmMain](const QString& name, const QString& argument) {
                             frmMain->runInstanceCommand(name, argument);
                         });
        // Where the desktop portal offers global shortcuts (Wayland), the same commands are
        // bound there too; the user picks the keys in the desktop's dialog.
        PortalGlobalShortcuts portal;
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            QObject::connect(
                &portal, &PortalGlobalShortcuts::activated, frmMain.get(),
                [&frmMain](const QString& id) { frmMain->runInstanceCommand(id, {}); });
            portal.bind(
                {{QStringLiteral("paste-picker"), QStringLiteral("Show the Paste Picker")},
                 {QStringLiteral("magic-paste"), QStringLiteral("Switch Magic Paste on or off")},
                 {QStringLiteral("toggle"), QStringLiteral("Show or hide Scrapwell")}});
        }
        frmMain->showAtStart();
        // A command that found no running copy runs once this one is up; the start itself
        // shows the window the toggle would.
        if (command && command->name != QLatin1String("toggle"))
            QTimer::singleShot(0, frmMain.get(), [&frmMain, &command] {
                frmMain->runInstanceCommand(command->name, command->argument);
            });
        status = app.exec();
    }
    // The stores write their files as the window goes.
    frmMain.reset();
    setSettingsBackend(nullptr);
    return status;
}
