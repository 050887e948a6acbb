#pragma once
// TTrayIcon: the icon in the notification area with its menu pop1 and the recent-clips menu
// popClips. It shows the menus and reports the user's choices; TrayBehaviour decides.

#include "settings/traybehaviour.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace scrapwell {

// The main window's commands the tray menu mirrors or triggers.
struct TrayCommands {
    QAction* captureOn = nullptr;  // "Capture O&n"
    QAction* magicPaste = nullptr; // "&MagicPaste On"
    QAction* captureScreen = nullptr;
    QAction* captureArea = nullptr;
    QAction* exit = nullptr;       // "E&xit"
    std::function<void()> options; // "Options ..."
    std::function<void()> setDefaultCategory;
    std::function<void()> moveLastClip;
    // The recent clips, newest first, as (name, clip key).
    std::function<std::vector<std::pair<QString, QString>>()> recentClips;
    std::function<void(const QString& clipKey)> copyClip;
};

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    TTrayIcon(TrayBehaviour& behaviour, TrayCommands commands, const QIcon& icon,
              QObject* parent = nullptr);
    ~TTrayIcon() override;

    // A notification area exists on this desktop.
    static bool available();
    // The icon appears (the first activation of the main window) or goes.
    void setActive(bool on);
    bool active() const;

    // systrayShowMenu: the first item's caption, then the menu.
    void systrayShowMenu();
    // RecentClips1Click: rebuilds popClips.
    void RecentClips1Click();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* pop1 = nullptr;
    QMenu* popClips = nullptr;
    QAction* ShowScrapwell1 = nullptr;
    QAction* popCapOn = nullptr;
    QAction* popMagicPaste = nullptr;
    QAction* Options1 = nullptr;
    QAction* mnuDefCat = nullptr;
    QAction* CaptureScreen1 = nullptr;
    QAction* CaptureScreenArea1 = nullptr;
    QAction* ExitScrapwell1 = nullptr;
    QAction* MoveClip1 = nullptr;
    QAction* RecentClips1 = nullptr;

private:
    TrayBehaviour& behaviour_;
    TrayCommands commands_;
    // The menus outlive the icon that shows them.
    std::unique_ptr<QMenu> pop1Owner_;
    std::unique_ptr<QMenu> popClipsOwner_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace scrapwell
