#pragma once
// The main window's life in the notification area, without a display: hiding and showing,
// the tray icon's clicks, the close button, the first item of the tray menu and the
// recent-clips menu.

#include <QString>
#include <QStringList>
#include <vector>

namespace scrapwell {

inline const QString kTrayToolTip = QStringLiteral("Scrapwell");
inline const QString kShowCaption = QStringLiteral("Show Scrapwell");
inline const QString kHideCaption = QStringLiteral("Hide Scrapwell");
// The recent-clips menu: captions cut to this many characters; the first column holds 20
// items, every further one 21.
inline constexpr int kRecentCaptionLength = 70;
inline constexpr int kRecentFirstColumn = 20;
inline constexpr int kRecentColumn = 21;
// A window left further right than the screen is brought back to this left edge.
inline constexpr int kRecoveredLeft = 200;

// What the behaviour does to the main window.
class TrayWindow {
public:
    virtual ~TrayWindow() = default;
    // Out of sight: hidden when there is a notification area, else minimised.
    virtual void hideWindow() = 0;
    // Back on the screen, restored and in front.
    virtual void showWindow() = 0;
    // In front, as it is.
    virtual void raiseWindow() = 0;
    // The window's left edge and the screen's width, for the off-screen recovery.
    virtual int windowLeft() const = 0;
    virtual int screenWidth() const = 0;
    virtual void moveLeftEdge(int left) = 0;
    // The About box or the Options dialog is open.
    virtual bool modalDialogOpen() const = 0;
};

class TrayBehaviour {
public:
    explicit TrayBehaviour(TrayWindow& window) : window_(window) {}

    bool HiddenToTray() const { return hidden_; }

    // "&Hide Scrapwell", minimising, the close button with "CloseButton" = 1, the Paste Picker.
    void mnuHideClick();
    // The tray's first item: shows a hidden window, hides a shown one; nothing while a modal
    // dialog is open.
    void ShowScrapwell1Click();
    // The tray's first item as the menu opens.
    QString showHideCaption() const { return hidden_ ? kShowCaption : kHideCaption; }
    // Single click on the icon: the shown window comes in front.
    void systraySimpelFunction();
    // Double click: the window comes back, also from off the screen.
    void systrayDefaultFunction();
    // The window's close button: true when it hid the window ("CloseButton" = 1), false when
    // the window is to close and the application to end.
    bool closeButton(int closeButtonSetting);
    // The window was brought back by other means (a second start).
    void shown() { hidden_ = false; }

private:
    TrayWindow& window_;
    bool hidden_ = false;
};

struct RecentClipItem {
    QString caption;
    int tag = 0;            // position from the newest clip, from 1
    bool newColumn = false; // a column break (with its bar) comes before it
};

// The items of the recent-clips menu for the clip names, newest first.
std::vector<RecentClipItem> recentClipItems(const QStringList& names);

} // namespace scrapwell
